// Path search: our A* over path cells (the game world's cells, or floor cells linked to their
// neighbours; evaluators, search nodes, a way path per answer) against a plain A* over a flat
// grid with std::priority_queue, on the same maps and the same start and goal pairs, with the
// same step costs, estimate and neighbour rules. The reference keeps its state in arrays
// stamped per search (nothing to clear between searches) and answers its path as a vector of
// cell indexes.
//
// Before timing, every answer is checked: both sides find the same goals, our paths are valid
// (start to goal, neighbour to neighbour, only passable cells between) and no longer than 1.2×
// the shortest path (Dijkstra over the same grid).
//
// Paired rounds: each side runs every search of a map in a child process forked for that one
// timing, first once alone (cold: the first touches of its nodes, arrays and caches included),
// then again several times (warm); the ratios' median and spread are printed for both.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstdio>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "tests/world/grid/FlatWorld.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/path/AStar.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"

namespace {

// How the reference estimates the rest of the way (1.2 × the distance of that kind).
enum class TPathBenchEstimate { Euclid, Octile, Manhattan };

struct TPathBenchMap {
    std::string Name;
    int W = 0, H = 0;
    std::vector<uint8_t> Sea;  // [y * W + x]
    std::vector<std::pair<int, int>> Pairs;  // start and goal indexes
    // Foot soldiers step diagonally between world cells, vehicles only along the sides.
    bool Diagonals = true;
    // Floor cells 100 units apart linked to their 8 neighbours, instead of the world's cells.
    bool FloorCells = false;
    float Cell = TGameWorld::kSizeCase;

    const char* EvaluatorName() const { return Diagonals ? "Soldat" : "Vehicule"; }
    // Ours follows the neighbour rule over world cells (the checks make sure it does).
    TPathBenchEstimate Estimate() const {
        if (FloorCells) return TPathBenchEstimate::Euclid;
        return Diagonals ? TPathBenchEstimate::Octile : TPathBenchEstimate::Manhattan;
    }
};

std::pair<int, int> RandomPathBenchPair(const TPathBenchMap& m, std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, m.W * m.H - 1);
    for (;;) {
        const int a = pick(rng), b = pick(rng);
        if (!m.Sea[size_t(a)] && !m.Sea[size_t(b)] && a != b) return {a, b};
    }
}

TPathBenchMap MakePathBenchMap(const std::string& name, int size, double seaShare, bool diagonals, int pairs,
                               unsigned seed) {
    TPathBenchMap m;
    m.Name = name;
    m.W = m.H = size;
    m.Diagonals = diagonals;
    m.Sea.assign(size_t(size) * size_t(size), 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    if (seaShare > 0)
        for (auto& s : m.Sea) s = u(rng) < seaShare;
    while (int(m.Pairs.size()) < pairs) m.Pairs.push_back(RandomPathBenchPair(m, rng));
    return m;
}

// Short searches, as most of a match's orders ask: start and goal at most `reach` cells apart
// on each axis of an open map, so that the fixed cost of a search weighs beside its few
// expansions.
TPathBenchMap MakePathBenchShort(const std::string& name, int size, bool diagonals, int pairs, int reach,
                                 unsigned seed) {
    TPathBenchMap m = MakePathBenchMap(name, size, 0.0, diagonals, 0, seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(reach, size - 1 - reach), off(-reach, reach);
    while (int(m.Pairs.size()) < pairs) {
        const int x = pick(rng), y = pick(rng);
        const int dx = off(rng);
        const int dy = off(rng);
        if (dx || dy) m.Pairs.push_back({y * size + x, (y + dy) * size + x + dx});
    }
    return m;
}

// A maze of corridors one cell wide (cells at odd coordinates, walls of sea between), carved
// depth first: every route winds, and a diagonal step never slips through a wall's corner.
TPathBenchMap MakePathBenchMaze(const std::string& name, int size, int pairs, unsigned seed) {
    TPathBenchMap m;
    m.Name = name;
    m.W = m.H = size;
    m.Sea.assign(size_t(size) * size_t(size), 1);
    std::mt19937 rng(seed);
    const int n = (size - 1) / 2;  // maze cells per side
    std::vector<uint8_t> seen(size_t(n) * size_t(n), 0);
    std::vector<int> stack = {0};
    seen[0] = 1;
    m.Sea[size_t(1 * size + 1)] = 0;
    while (!stack.empty()) {
        const int c = stack.back(), cx = c % n, cy = c / n;
        int options[4], k = 0;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d) {
            const int x = cx + dx[d], y = cy + dy[d];
            if (x >= 0 && y >= 0 && x < n && y < n && !seen[size_t(y * n + x)]) options[k++] = d;
        }
        if (k == 0) {
            stack.pop_back();
            continue;
        }
        const int d = options[rng() % unsigned(k)];
        const int x = cx + dx[d], y = cy + dy[d];
        seen[size_t(y * n + x)] = 1;
        m.Sea[size_t((2 * cy + 1 + dy[d]) * size + 2 * cx + 1 + dx[d])] = 0;
        m.Sea[size_t((2 * y + 1) * size + 2 * x + 1)] = 0;
        stack.push_back(y * n + x);
    }
    while (int(m.Pairs.size()) < pairs) m.Pairs.push_back(RandomPathBenchPair(m, rng));
    return m;
}

// Scattered sea, and every goal walled in by a ring of sea: each search exhausts what the
// start can reach before it fails.
TPathBenchMap MakePathBenchUnreachable(const std::string& name, int size, int pairs, unsigned seed) {
    TPathBenchMap m = MakePathBenchMap(name, size, 0.10, true, 0, seed);
    std::mt19937 rng(seed + 1);
    std::uniform_int_distribution<int> pick(2, size - 3);
    while (int(m.Pairs.size()) < pairs) {
        const int gx = pick(rng), gy = pick(rng);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) m.Sea[size_t((gy + dy) * size + gx + dx)] = dx || dy;
        int start = 0;
        do start = std::uniform_int_distribution<int>(0, size * size - 1)(rng);
        while (m.Sea[size_t(start)] || (std::abs(start % size - gx) <= 1 && std::abs(start / size - gy) <= 1));
        m.Pairs.push_back({start, gy * size + gx});
    }
    return m;
}

const std::vector<TPathBenchMap>& PathBenchMaps() {
    static const std::vector<TPathBenchMap> maps = [] {
        std::vector<TPathBenchMap> v;
        v.push_back(MakePathBenchMap("open 256 soldiers", 256, 0.0, true, 40, 1));
        v.push_back(MakePathBenchMap("30% sea 512 soldiers", 512, 0.30, true, 40, 2));
        v.push_back(MakePathBenchMaze("maze 255 soldiers", 255, 40, 3));
        v.push_back(MakePathBenchUnreachable("unreachable 512 soldiers", 512, 8, 4));
        v.push_back(MakePathBenchMap("open 1024 vehicles", 1024, 0.0, false, 40, 5));
        v.push_back(MakePathBenchMap("20% sea 2048 vehicles", 2048, 0.20, false, 24, 6));
        TPathBenchMap floors = MakePathBenchMap("floor cells 25% sea 256", 256, 0.25, true, 40, 7);
        floors.FloorCells = true;
        floors.Cell = 100;
        v.push_back(std::move(floors));
        v.push_back(MakePathBenchShort("short open 256 soldiers", 256, true, 400, 6, 8));
        v.push_back(MakePathBenchShort("short open 1024 vehicles", 1024, false, 400, 6, 9));
        return v;
    }();
    return maps;
}

// ---- ours ----
// One map's cells; only one game world exists at a time.
struct TPathBenchCells {
    const TPathBenchMap& M;
    std::vector<TPathControlerCase*> Cells;  // [y * W + x]
    TMapInfo* Map = nullptr;
    TPathControlerCaseEvaluator* Evaluator = nullptr;

    explicit TPathBenchCells(const TPathBenchMap& m) : M(m) {
        EnsurePathCaseTypes();
        RegisterGameWorldPathCells();
        Evaluator = FindPathCaseEvaluator(m.EvaluatorName());
        TPathControlerCaseTopology* plaine = FindPathCaseTopology("Plaine");
        TPathControlerCaseTopology* mer = FindPathCaseTopology("Mer");
        Cells.reserve(size_t(m.W) * size_t(m.H));
        if (!m.FloorCells) {
            Map = XalNew<TMapInfo>();
            auto* field = XalNew<THighFieldCaracConstant>();
            field->Width = field->Height = 129;
            field->Value = 600;
            Map->HighField = field;
            Map->NbCaseX = m.W;
            Map->NbCaseY = m.H;
            Map->HauteurMer = 500;
            Map->DifferenceAltitudePourPenteFaible = 50;
            Map->DifferenceAltitudePourPenteForte = 200;
            TGameWorld* w = TGameWorld::Create(Map);
            w->BuildGrids();
            w->BuildCases();
            w->BuildPathCases();
            for (int y = 0; y < m.H; ++y)
                for (int x = 0; x < m.W; ++x) {
                    TPathControlerCase* c = w->GetPlancher()->GetCase(x, y);
                    TPathControlerCase::SetTopology(c, m.Sea[size_t(y * m.W + x)] ? mer : plaine);
                    Cells.push_back(c);
                }
            return;
        }
        for (int y = 0; y < m.H; ++y)
            for (int x = 0; x < m.W; ++x)
                Cells.push_back(TPathControlerCasePlancher::CreateAt(m.Sea[size_t(y * m.W + x)] ? mer : plaine,
                                                                      m.Cell * x + m.Cell / 2, m.Cell * y + m.Cell / 2,
                                                                      x, y, nullptr));
        for (int y = 0; y < m.H; ++y)
            for (int x = 0; x < m.W; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && x + dx >= 0 && y + dy >= 0 && x + dx < m.W && y + dy < m.H)
                            Cells[size_t(y * m.W + x)]->AddVoisin(Cells[size_t((y + dy) * m.W + x + dx)]);
    }
    ~TPathBenchCells() {
        if (Map) {
            XalFree(CurrentGameWorld());
            XalFree(Map);
            Cells.clear();
        }
        for (TPathControlerCase* c : Cells) c->Kill();
        for (int i = 0; i < TXalGC_ForKillObject::kDefaultDelay + 2; ++i) XalGC_ForKillObjectInstance()->Step();
    }
    int IndexOf(const TPathControlerCase* c) const { return c->GetCaseY() * M.W + c->GetCaseX(); }
};

// The cells of the map asked last; building a large world once serves all its benchmarks.
struct TPathBenchBuilt {
    std::unique_ptr<TPathBenchCells> Cells;
    size_t For = size_t(-1);
};
TPathBenchBuilt& PathBenchBuilt() {
    static TPathBenchBuilt built;
    return built;
}
TPathBenchCells& PathBenchCellsFor(size_t map) {
    TPathBenchBuilt& b = PathBenchBuilt();
    if (b.For != map) {
        b.Cells.reset();
        b.Cells = std::make_unique<TPathBenchCells>(PathBenchMaps()[map]);
        b.For = map;
    }
    return *b.Cells;
}

// One search; the path as cell indexes (empty without one).
std::vector<int> OursSearch(TPathBenchCells& cells, TXalStarGraphKardun* graph, int a, int b) {
    std::vector<int> cellsOnPath;
    TPathControlerWayPath* path = nullptr;
    if (graph->Search(cells.Cells[size_t(a)], cells.Cells[size_t(b)], 1 << 30, path, cells.Evaluator, nullptr)) {
        for (int i = 0; i < path->Count(); ++i) cellsOnPath.push_back(cells.IndexOf(path->Get(i)));
        XalFree(path);
    }
    return cellsOnPath;
}

// Every search of the map; answers the count of cells on the paths found.
size_t OursSearchAll(TPathBenchCells& cells, TXalStarGraphKardun* graph) {
    size_t total = 0;
    for (const auto& [a, b] : cells.M.Pairs) {
        TPathControlerWayPath* path = nullptr;
        if (graph->Search(cells.Cells[size_t(a)], cells.Cells[size_t(b)], 1 << 30, path, cells.Evaluator, nullptr)) {
            total += size_t(path->Count());
            XalFree(path);
        }
    }
    return total;
}

// ---- the reference: plain A* over a flat grid ----
struct TPathBenchReference {
    const TPathBenchMap& M;
    float Weight;  // of the estimate: 1.2, or 0 for Dijkstra
    TPathBenchEstimate Kind;
    std::vector<float> G;
    std::vector<int> Parent;
    // 2 × the search's number while open, one more once closed; anything else is new.
    std::vector<uint32_t> Mark;
    uint32_t Search = 0;
    std::vector<int> Path;
    // Nodes expanded by the searches run so far.
    uint64_t Expanded = 0;
    using TEntry = std::pair<float, int>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> Open;

    TPathBenchReference(const TPathBenchMap& m, float weight)
        : M(m), Weight(weight), Kind(m.Estimate()), G(size_t(m.W * m.H)), Parent(size_t(m.W * m.H)), Mark(size_t(m.W * m.H), 0) {}

    float Estimate(int a, int goal) const {
        const float dx = M.Cell * std::fabs(float(a % M.W - goal % M.W));
        const float dy = M.Cell * std::fabs(float(a / M.W - goal / M.W));
        switch (Kind) {
            case TPathBenchEstimate::Octile:
                return Weight * (std::max(dx, dy) + (std::sqrt(2.0f) - 1) * std::min(dx, dy));
            case TPathBenchEstimate::Manhattan: return Weight * (dx + dy);
            default: return Weight * std::sqrt(dx * dx + dy * dy);
        }
    }
    // The path from start to goal as cell indexes in Path; false without one.
    bool Run(int start, int goal) {
        Path.clear();
        ++Search;
        const uint32_t open = 2 * Search, closed = open + 1;
        while (!Open.empty()) Open.pop();
        G[size_t(start)] = 0;
        Parent[size_t(start)] = -1;
        Mark[size_t(start)] = open;
        Open.push({Estimate(start, goal), start});
        // The world cells' order: the X − 1, Y + 1, X + 1 and Y − 1 sides, then the diagonals.
        static constexpr int kDX[8] = {-1, 0, 1, 0, -1, 1, -1, 1}, kDY[8] = {0, 1, 0, -1, -1, -1, 1, 1};
        const int steps = M.Diagonals ? 8 : 4;
        const float diagonal = std::sqrt(2.0f) * M.Cell;
        while (!Open.empty()) {
            const int n = Open.top().second;
            Open.pop();
            if (Mark[size_t(n)] != open) continue;
            Mark[size_t(n)] = closed;
            ++Expanded;
            if (n == goal) {
                for (int c = goal; c >= 0; c = Parent[size_t(c)]) Path.push_back(c);
                std::reverse(Path.begin(), Path.end());
                return true;
            }
            const int x = n % M.W, y = n / M.W;
            for (int k = 0; k < steps; ++k) {
                const int mx = x + kDX[k], my = y + kDY[k];
                if (mx < 0 || my < 0 || mx >= M.W || my >= M.H) continue;
                const int m = my * M.W + mx;
                if (Mark[size_t(m)] == closed || (M.Sea[size_t(m)] && m != goal)) continue;
                // The same step cost as ours: the distance times the cell's cost (1 on plain
                // ground, -1 for the refused goal).
                const float g = G[size_t(n)] + (k < 4 ? M.Cell : diagonal) * (M.Sea[size_t(m)] ? -1.0f : 1.0f);
                if (Mark[size_t(m)] != open || g < G[size_t(m)]) {
                    G[size_t(m)] = g;
                    Parent[size_t(m)] = n;
                    Mark[size_t(m)] = open;
                    Open.push({g + Estimate(m, goal), m});
                }
            }
        }
        return false;
    }
};

size_t ReferenceSearchAll(TPathBenchReference& r) {
    size_t total = 0;
    for (const auto& [a, b] : r.M.Pairs)
        if (r.Run(a, b)) total += r.Path.size();
    return total;
}

// ---- checks ----
double PathBenchLength(const TPathBenchMap& m, const std::vector<int>& path) {
    double len = 0;
    for (size_t i = 1; i < path.size(); ++i)
        len += m.Cell * std::hypot(double(path[i] % m.W - path[i - 1] % m.W), double(path[i] / m.W - path[i - 1] / m.W));
    return len;
}

// "" when our path is a valid one from a to b, else what is wrong.
std::string PathBenchFault(const TPathBenchMap& m, int a, int b, const std::vector<int>& path) {
    if (path.empty() || path.front() != a || path.back() != b) return "ends";
    for (size_t i = 1; i < path.size(); ++i) {
        const int dx = std::abs(path[i] % m.W - path[i - 1] % m.W), dy = std::abs(path[i] / m.W - path[i - 1] / m.W);
        if (dx > 1 || dy > 1 || dx + dy == 0 || (dx + dy == 2 && !m.Diagonals)) return "step";
        if (m.Sea[size_t(path[i])] && i + 1 < path.size()) return "sea";
    }
    return "";
}

// Both sides find the same goals; our paths are valid and within 1.2× the shortest. Answers a
// line for the table.
std::string CheckPathBenchMap(TPathBenchCells& cells, TXalStarGraphKardun* graph) {
    const TPathBenchMap& m = cells.M;
    TPathBenchReference ref(m, 1.2f), dijkstra(m, 0);
    int faults = 0, found = 0;
    double worst = 0;
    static constexpr uint8_t kOurs[3] = {TAStar::kEstimateEuclid, TAStar::kEstimateOctile, TAStar::kEstimateManhattan};
    for (const auto& [a, b] : m.Pairs) {
        if (TAStar::EstimateFor(cells.Cells[size_t(a)], cells.Cells[size_t(b)], cells.Evaluator) !=
            kOurs[int(m.Estimate())]) {
            ++faults;
            continue;
        }
        const std::vector<int> ours = OursSearch(cells, graph, a, b);
        const bool refFound = ref.Run(a, b);
        if (!ours.empty() != refFound) {
            ++faults;
            continue;
        }
        if (ours.empty()) continue;
        ++found;
        if (!PathBenchFault(m, a, b, ours).empty()) {
            ++faults;
            continue;
        }
        dijkstra.Run(a, b);
        const double best = PathBenchLength(m, dijkstra.Path);
        const double ratio = PathBenchLength(m, ours) / std::max(1e-9, best);
        worst = std::max(worst, ratio);
        if (ratio > 1.2 + 1e-4) ++faults;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d/%zu found, worst %.3f of shortest%s", found, m.Pairs.size(), worst,
                  faults ? (", " + std::to_string(faults) + " FAULTS").c_str() : "");
    return buf;
}

// What the estimate fitted to the neighbour rule costs and buys against 1.2 × the straight
// line, on the same searches (the plain A*, whose paths are ours cell for cell): how many paths
// came out longer, the worst and the total length ratio, and the nodes each expanded.
struct TPathBenchEstimateCost {
    int Paths = 0, Longer = 0;
    double Worst = 1, LengthFitted = 0, LengthStraight = 0;
    uint64_t ExpandedFitted = 0, ExpandedStraight = 0;
};

TPathBenchEstimateCost MeasurePathBenchEstimate(const TPathBenchMap& m) {
    TPathBenchEstimateCost c;
    TPathBenchReference fitted(m, 1.2f), straight(m, 1.2f);
    straight.Kind = TPathBenchEstimate::Euclid;
    for (const auto& [a, b] : m.Pairs) {
        const bool f = fitted.Run(a, b), e = straight.Run(a, b);
        if (!f || !e) continue;
        const double lf = PathBenchLength(m, fitted.Path), le = PathBenchLength(m, straight.Path);
        ++c.Paths;
        c.LengthFitted += lf;
        c.LengthStraight += le;
        if (lf > le + 1e-3) ++c.Longer;
        c.Worst = std::max(c.Worst, lf / std::max(1e-9, le));
    }
    c.ExpandedFitted = fitted.Expanded;
    c.ExpandedStraight = straight.Expanded;
    return c;
}

void PathEstimateCostTable(const std::string& only) {
    std::printf("\nThe estimate over world cells, 1.2 × octile (diagonal steps) or Manhattan (side steps) against "
                "1.2 × the straight line, same searches: paths made longer, length ratio, nodes expanded.\n");
    std::printf("%-26s %8s %8s %10s %10s %14s %14s %10s\n", "map", "paths", "longer", "worst", "total",
                "expanded", "straight line", "ratio");
    TPathBenchEstimateCost all;
    for (const TPathBenchMap& m : PathBenchMaps()) {
        if (m.Name.find(only) == std::string::npos || m.Estimate() == TPathBenchEstimate::Euclid) continue;
        const TPathBenchEstimateCost c = MeasurePathBenchEstimate(m);
        std::printf("%-26s %8d %8d %10.3f %10.4f %14llu %14llu %10.2f\n", m.Name.c_str(), c.Paths, c.Longer, c.Worst,
                    c.LengthFitted / std::max(1e-9, c.LengthStraight), (unsigned long long)c.ExpandedFitted,
                    (unsigned long long)c.ExpandedStraight,
                    double(c.ExpandedFitted) / double(std::max<uint64_t>(1, c.ExpandedStraight)));
        all.Paths += c.Paths;
        all.Longer += c.Longer;
        all.Worst = std::max(all.Worst, c.Worst);
        all.LengthFitted += c.LengthFitted;
        all.LengthStraight += c.LengthStraight;
        all.ExpandedFitted += c.ExpandedFitted;
        all.ExpandedStraight += c.ExpandedStraight;
    }
    std::printf("%-26s %8d %8d %10.3f %10.4f %14llu %14llu %10.2f\n", "all", all.Paths, all.Longer, all.Worst,
                all.LengthFitted / std::max(1e-9, all.LengthStraight), (unsigned long long)all.ExpandedFitted,
                (unsigned long long)all.ExpandedStraight,
                double(all.ExpandedFitted) / double(std::max<uint64_t>(1, all.ExpandedStraight)));
    std::fflush(stdout);
}

// ---- Google Benchmark figures (in process, warm) ----
void BM_PathOurs(benchmark::State& state) {
    TPathBenchCells& cells = PathBenchCellsFor(size_t(state.range(0)));
    auto* graph = XalNew<TXalStarGraphKardun>();
    for (auto _ : state) benchmark::DoNotOptimize(OursSearchAll(cells, graph));
    XalFree(graph);
    state.SetLabel(cells.M.Name);
    state.counters["searches/s"] =
        benchmark::Counter(double(cells.M.Pairs.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PathReference(benchmark::State& state) {
    TPathBenchReference r(PathBenchMaps()[size_t(state.range(0))], 1.2f);
    for (auto _ : state) benchmark::DoNotOptimize(ReferenceSearchAll(r));
    state.SetLabel(r.M.Name);
    state.counters["searches/s"] = benchmark::Counter(double(r.M.Pairs.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Ours then the reference on each map, so that each world is built once.
void RegisterPathBenchmarks() {
    for (size_t i = 0; i < PathBenchMaps().size(); ++i) {
        benchmark::RegisterBenchmark("BM_PathOurs", BM_PathOurs)->Arg(int(i))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PathReference", BM_PathReference)->Arg(int(i))->Unit(benchmark::kMillisecond);
    }
}

// ---- paired rounds ----
// Only the maps whose name holds `only` (all when empty).
void PathPairedRounds(const std::string& only) {
    std::printf("\nPaired rounds (9 rounds, each side in a fresh process, CPU time, releases included): ours/reference "
                "time, median (min-max), below 1: ours faster. Cold: the first pass over the map's searches; warm: "
                "the passes after it.\n");
    std::printf("%-26s %8s %12s %12s %20s %20s  %s\n", "map", "searches", "ours/s", "reference/s", "cold ratio",
                "warm ratio", "checks");
    const int maps = int(PathBenchMaps().size());
    std::vector<std::string> goals;
    for (int i = 0; i < maps; ++i) {
        if (PathBenchMaps()[size_t(i)].Name.find(only) == std::string::npos) continue;
        TPathBenchCells& cells = PathBenchCellsFor(size_t(i));
        const TPathBenchMap& m = cells.M;
        auto* graph = XalNew<TXalStarGraphKardun>();
        const std::string checks = CheckPathBenchMap(cells, graph);
        // Enough passes for about a quarter of a second of ours.
        const double t0 = CpuSeconds();
        OursSearchAll(cells, graph);
        const int repeat = std::clamp(int(0.25 / std::max(1e-6, CpuSeconds() - t0)), 1, 1000);
        XalFree(graph);

        auto oursSide = [&](int passes) {
            return [&cells, passes] {
                // The child shares the parent's pages until it writes them: the first search
                // to note a node on a cell would pay for copying its page, which a game that
                // built its own world never does. Each cell is written once beforehand.
                const size_t size =
                    cells.M.FloorCells ? sizeof(TPathControlerCasePlancher) : sizeof(TPathControlerCaseGameWorld);
                for (TPathControlerCase* c : cells.Cells) {
                    auto* bytes = reinterpret_cast<volatile char*>(c);
                    bytes[0] = bytes[0];
                    bytes[size - 1] = bytes[size - 1];
                }
                auto* g = XalNew<TXalStarGraphKardun>();
                if (passes > 1) benchmark::DoNotOptimize(OursSearchAll(cells, g));
                const double a = CpuSeconds();
                for (int k = 0; k < passes; ++k) benchmark::DoNotOptimize(OursSearchAll(cells, g));
                const double t = CpuSeconds() - a;
                XalFree(g);
                return t;
            };
        };
        auto referenceSide = [&](int passes) {
            return [&m, passes] {
                TPathBenchReference r(m, 1.2f);
                if (passes > 1) benchmark::DoNotOptimize(ReferenceSearchAll(r));
                const double a = CpuSeconds();
                for (int k = 0; k < passes; ++k) benchmark::DoNotOptimize(ReferenceSearchAll(r));
                return CpuSeconds() - a;
            };
        };
        const TPairedTimes cold = RunPairedRounds({{"ours", oursSide(1)}, {"reference", referenceSide(1)}}, 9);
        const TPairedTimes warm =
            RunPairedRounds({{"ours", oursSide(repeat + 1)}, {"reference", referenceSide(repeat + 1)}}, 9);
        const double n = double(m.Pairs.size()) * (repeat + 1);
        std::printf("%-26s %8zu %12.0f %12.0f %20s %20s  %s\n", m.Name.c_str(), m.Pairs.size(), n / warm.Median("ours"),
                    n / warm.Median("reference"), RatioText(cold, "ours", "reference").c_str(),
                    RatioText(warm, "ours", "reference").c_str(), checks.c_str());
        std::fflush(stdout);
        if (m.Name.rfind("short", 0) == 0)
            for (const auto& [kind, t] : {std::pair<const char*, const TPairedTimes*>{"cold", &cold}, {"warm", &warm}}) {
                const double r = MedianOf(t->Ratios("ours", "reference"));
                char line[200];
                std::snprintf(line, sizeof line, "%s, %s: ours <= plain A* | %.2f us | %.2f us | %.2f | %s",
                              m.Name.c_str(), kind, t->Median("ours") / n * (kind[0] == 'c' ? repeat + 1 : 1) * 1e6,
                              t->Median("reference") / n * (kind[0] == 'c' ? repeat + 1 : 1) * 1e6, r,
                              r <= 1.0 ? "met" : "missed");
                goals.emplace_back(line);
            }
    }
    if (goals.empty()) return;
    std::printf("\ngoal (per search) | ours | plain A* | ours/plain | met\n");
    for (const std::string& g : goals) std::printf("%s\n", g.c_str());
    std::fflush(stdout);
}

// ---- memory: per cell, and over a long match ----
// Bytes the heap holds for the program (the arenas' blocks in use and the mapped ones), and the
// resident set.
double PathBenchLiveBytes() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks) + double(mi.hblkhd);
}
double PathBenchResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Runs `work` in a child forked for it (a fresh heap from the parent's) and answers the values
// it wrote; all negative when the child died.
template <size_t N> std::array<double, N> PathBenchInChild(const std::function<void(std::array<double, N>&)>& work) {
    std::array<double, N> out;
    out.fill(-1);
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return out;
    if (pid == 0) {
        close(fds[0]);
        std::array<double, N> v;
        v.fill(-1);
        work(v);
        (void)!write(fds[1], v.data(), sizeof v);
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], out.data(), sizeof out) != ssize_t(sizeof out)) out.fill(-1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.fill(-1);
    return out;
}

// A world of size × size cases as the game makes it: the path controller first, then the
// world, its cases and their path cells; `sea` of the cases turned to sea.
struct TPathBenchGameWorld {
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TPathControlerKardun* Controler = nullptr;

    // Heap in use after the world's cases, and after their path cells.
    double LiveAfterCases = 0, LiveAfterCells = 0;

    TPathBenchGameWorld(int size, double sea, unsigned seed) {
        EnsurePathCaseTypes();
        RegisterGameWorldPathCells();
        WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
        Controler = XalNew<TPathControlerKardun>();
        Map = CreateFlatTestMap(size);
        World = TGameWorld::Create(Map);
        World->BuildGrids();
        World->BuildCases();
        LiveAfterCases = PathBenchLiveBytes();
        World->BuildPathCases();
        LiveAfterCells = PathBenchLiveBytes();
        if (sea > 0) {
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> u(0, 1);
            TPathControlerCaseTopology* mer = FindPathCaseTopology("Mer");
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (u(rng) < sea) TPathControlerCase::SetTopology(World->GetPlancher()->GetCase(x, y), mer);
        }
    }
    ~TPathBenchGameWorld() {
        XalFree(Controler);
        XalFree(World);
        XalFree(Map);
        for (int i = 0; i < TXalGC_ForKillObject::kDefaultDelay + 2; ++i) XalGC_ForKillObjectInstance()->Step();
    }
    TD3DVector CentreOf(int x, int y) const {
        return {TGameWorld::kSizeCase * (float(x) + 0.5f), TGameWorld::kSizeCase * (float(y) + 0.5f), 0};
    }
};

// What a world of size² cases costs once built and searched across (the searches' tables are
// taken as the searches reach the cells): heap bytes in use and resident bytes, each above the
// program's before the world.
std::array<double, 4> PathBenchWorldMemory(int size) {
    return PathBenchInChild<4>([size](std::array<double, 4>& out) {
        const double live0 = PathBenchLiveBytes(), rss0 = PathBenchResidentBytes();
        auto* w = new TPathBenchGameWorld(size, 0, 0);
        // Corner to corner over the open map, as a unit's order asks: the diagonal and what the
        // estimate spreads to. (The graph's other state serves the macro-block searches only, over
        // the few macro cells: a world without macro blocks never runs it.)
        TPlancher* floor = w->World->GetPlancher();
        TPathControlerTicket* t = w->Controler->RequestPath(nullptr, w->CentreOf(0, 0), floor,
                                                            w->CentreOf(size - 1, size - 1), floor,
                                                            FindPathCaseEvaluator("Soldat"), nullptr);
        bool done = false;
        t->OnCompleted = [&done](TWorkerAsynchroneTicket*) { done = true; };
        t->Submit(false);
        while (!done) w->Controler->DoWork();
        out[0] = PathBenchLiveBytes() - live0;
        out[1] = PathBenchResidentBytes() - rss0;
        out[2] = w->LiveAfterCells - w->LiveAfterCases;
        out[3] = out[0] - (w->LiveAfterCells - live0);
        delete w;
    });
}

void PathMemoryRounds(const std::vector<int>& sizes) {
    std::printf("\nMemory of a world with its path cells and controller, searched corner to corner (fresh process "
                "each): resident MB and bytes per case, the measure of the goal; the heap's blocks in use beside it "
                "(mapped room never touched included, so that it moves with the allocator's choices), the path cells' "
                "and the search's parts of it per case.\n");
    std::printf("%-10s %12s %12s %12s %12s %12s %12s %12s %6s\n", "cases", "goal MB", "resident MB", "res B/case",
                "heap MB", "heap B/case", "cells B/case", "search B/c", "met");
    std::printf("(a world case's path cell: %zu bytes)\n", sizeof(TPathControlerCaseGameWorld));
    for (const int size : sizes) {
        // The figures before the search tables grew per cell.
        const double goal = size == 1024 ? 190 : size == 2048 ? 696 : size == 4096 ? 2740 : 0;
        const std::array<double, 4> m = PathBenchWorldMemory(size);
        const double cases = double(size) * double(size), mb = 1024.0 * 1024.0;
        std::printf("%-10s %12.0f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f %6s\n", (std::to_string(size) + "²").c_str(),
                    goal, m[1] / mb, m[1] / cases, m[0] / mb, m[0] / cases, m[2] / cases, m[3] / cases,
                    m[0] < 0 ? "FAIL" : goal <= 0 ? "-" : m[1] / mb <= goal ? "yes" : "no");
        std::fflush(stdout);
    }
}

// A long match's path traffic on a 128² world with 15% sea: 16 units each asking for a path
// across the map every 16 turns when it has none pending (a quarter of them urgent, 5,000 expansions at
// most), each keeping an occupation mark on a cell that moves every 8 turns; every 50 turns one
// unit dies with its tickets and a new one takes its place. The controller works its budget
// every turn. Answers the heap in use after `early`, `middle` and `late` turns, the paths found
// and the searches counted.
std::array<double, 5> PathBenchChurn(int early, int middle, int late) {
    return PathBenchInChild<5>([early, middle, late](std::array<double, 5>& out) {
        constexpr int kSize = 128, kUnits = 16;
        TPathBenchGameWorld w(kSize, 0.15, 11);
        TPathControlerCaseEvaluator* evaluator = FindPathCaseEvaluator("Soldat");
        std::mt19937 rng(12);
        std::uniform_int_distribution<int> cell(0, kSize - 1);
        struct TUnit {
            TKillableXalObject* Unit = nullptr;
            TAsynchroneWorkPlugIn* PlugIn = nullptr;
            TPathControlerCaseModificator* Mark = nullptr;
            TPathControlerCase* MarkCell = nullptr;
        };
        auto unmark = [](TUnit& u) {
            if (u.MarkCell) TPathControlerCase::RemoveModificator(u.MarkCell, u.Mark);
            u.MarkCell = nullptr;
        };
        auto make = [&](TUnit& u) {
            u.Unit = XalNew<TKillableXalObject>();
            u.PlugIn = XalNew<TAsynchroneWorkPlugIn>(0);
            u.Mark = XalNew<TPathControlerCaseModificator>(uint16_t(10), 5.0f, 0.0f, false, nullptr, u.Unit);
        };
        auto drop = [&](TUnit& u) {
            unmark(u);
            XalFree(u.Mark);
            XalFree(u.PlugIn);
            u.Unit->Kill();
        };
        std::vector<TUnit> units(kUnits);
        for (TUnit& u : units) make(u);
        uint64_t found = 0;
        for (int turn = 1; turn <= late; ++turn) {
            for (TUnit& u : units) {
                if (turn % 8 == 0) {
                    unmark(u);
                    u.MarkCell = w.World->GetPlancher()->GetCase(cell(rng), cell(rng));
                    TPathControlerCase::AddModificator(u.MarkCell, u.Mark);
                }
                // A new order every 16 turns, the units' turns spread.
                if (u.PlugIn->TicketCount() > 0 || (turn + int(&u - units.data())) % 16 != 0) continue;
                const int x0 = cell(rng), y0 = cell(rng), x1 = cell(rng), y1 = cell(rng);
                const bool urgent = rng() % 4 == 0;
                TPathControlerTicket* t = w.Controler->RequestPath(u.PlugIn, w.CentreOf(x0, y0), w.World->GetPlancher(),
                                                                   w.CentreOf(x1, y1), w.World->GetPlancher(),
                                                                   evaluator, u.Unit);
                t->Limit = 5000;
                t->OnCompleted = [&found](TWorkerAsynchroneTicket* done) {
                    found += done->Failed ? 0 : 1;
                };
                t->Submit(urgent);
            }
            if (turn % 50 == 0) {
                TUnit& u = units[size_t(rng() % kUnits)];
                drop(u);
                make(u);
            }
            w.Controler->DoWork();
            XalGC_ForKillObjectInstance()->Step();
            if (turn == early) out[0] = PathBenchLiveBytes();
            if (turn == middle) out[1] = PathBenchLiveBytes();
        }
        out[2] = PathBenchLiveBytes();
        out[3] = double(found);
        out[4] = double(WorldContext().Path.SearchDurations.Count);
        for (TUnit& u : units) drop(u);
    });
}

void PathChurnRounds(int turns) {
    const int early = turns / 4, late = turns * 4;
    std::printf("\nA long match's path traffic (16 units on 128², one replaced every 50 turns; fresh process): heap "
                "in use after %d, %d and %d turns. What grows without end shows in both differences; a high-water "
                "mark (the most objects alive at once so far) only in the first.\n",
                early, turns, late);
    const std::array<double, 5> c = PathBenchChurn(early, turns, late);
    const double growth = c[1] - c[0], after = c[2] - c[1];
    std::printf("%-30s %14s %14s %14s %10s %6s\n", "goal", "heap MB", "growth bytes", "then bytes", "paths", "met");
    std::printf("%-30s %14.3f %14.0f %14.0f %10.0f %6s\n", "no growth (< 16 KiB, then 0)", c[0] / 1048576.0, growth,
                after, c[3], c[0] < 0 ? "FAIL" : growth < 16384 && after <= 0 ? "yes" : "no");
    std::fflush(stdout);
}
}  // namespace

// --paired=<text>: the paired rounds of the maps whose name holds the text only (--paired=none:
// no rounds). --memory=<sizes>: the worlds whose memory is measured, comma separated (default
// 1024,2048; none: no measure). --churn=<turns>: the long match's length (default 40000; 0: none).
int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    std::string only;
    std::string memory = "1024,2048";
    int churn = 40000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool ours = true;
        if (a.rfind("--paired=", 0) == 0)
            only = a.substr(9);
        else if (a.rfind("--memory=", 0) == 0)
            memory = a.substr(9);
        else if (a.rfind("--churn=", 0) == 0)
            churn = std::atoi(a.c_str() + 8);
        else
            ours = false;
        if (!ours) continue;
        for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
        --argc;
        --i;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The measures of memory first, while this process's heap is still small: a child forked
    // later would reuse the pages the benchmarks' worlds left, and count none of them.
    std::vector<int> sizes;
    if (memory != "none")
        for (size_t p = 0; p < memory.size();) {
            const size_t q = std::min(memory.find(',', p), memory.size());
            if (const int n = std::atoi(memory.substr(p, q - p).c_str()); n > 0) sizes.push_back(n);
            p = q + 1;
        }
    if (!sizes.empty()) PathMemoryRounds(sizes);
    if (churn > 0) PathChurnRounds(churn);
    RegisterPathBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    PathPairedRounds(only);
    PathBenchBuilt().Cells.reset();
    if (only != "none") PathEstimateCostTable(only);
    benchmark::Shutdown();
    return 0;
}

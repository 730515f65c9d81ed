// Path search: our A* over a map of path cells (linked cells, evaluator, search nodes on the
// cells, a way path per answer) against a plain A* over a flat grid with std::priority_queue,
// on the same maps and the same start and goal pairs, with the same step costs, heuristic and
// neighbour rules. Paired rounds: each side runs every search of a map in a child process that
// starts from the parent's heap, its releases timed; the ratios' median and spread are printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/path/AStar.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"

namespace {

struct TPathBenchMap {
    std::string Name;
    int W = 0, H = 0;
    std::vector<uint8_t> Sea;  // [y * W + x]
    std::vector<std::pair<int, int>> Pairs;  // start and goal indexes
    // Ours over the game world's own cells (680 units, neighbours found through the world
    // floor) rather than over linked floor cells 100 units apart.
    bool WorldCells = false;
    float Cell = 100;
};

TPathBenchMap MakePathBenchMap(const std::string& name, int w, int h, double seaShare, bool walls, unsigned seed) {
    TPathBenchMap m;
    m.Name = name;
    m.W = w;
    m.H = h;
    m.Sea.assign(size_t(w * h), 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (auto& s : m.Sea) s = u(rng) < seaShare;
    if (walls)
        // Long walls every 16 columns with two gaps each: routes must wind.
        for (int x = 8; x < w; x += 16) {
            const int gap1 = int(rng() % unsigned(h)), gap2 = int(rng() % unsigned(h));
            for (int y = 0; y < h; ++y)
                if (std::abs(y - gap1) > 1 && std::abs(y - gap2) > 1) m.Sea[size_t(y * w + x)] = 1;
        }
    std::uniform_int_distribution<int> pick(0, w * h - 1);
    while (m.Pairs.size() < 24) {
        const int a = pick(rng), b = pick(rng);
        if (!m.Sea[size_t(a)] && !m.Sea[size_t(b)] && a != b) m.Pairs.push_back({a, b});
    }
    return m;
}

const std::vector<TPathBenchMap>& PathBenchMaps() {
    static const std::vector<TPathBenchMap> maps = {
        MakePathBenchMap("open 64x64", 64, 64, 0.0, false, 1),
        MakePathBenchMap("scattered sea 128x128", 128, 128, 0.25, false, 2),
        MakePathBenchMap("walls 128x128", 128, 128, 0.10, true, 3),
        [] {
            TPathBenchMap m = MakePathBenchMap("world cells 128x128", 128, 128, 0.25, false, 2);
            m.WorldCells = true;
            m.Cell = 680;
            return m;
        }(),
    };
    return maps;
}

// ---- ours ----
struct TPathBenchCells {
    std::vector<TPathControlerCase*> Cells;
    TMapInfo* Map = nullptr;
    explicit TPathBenchCells(const TPathBenchMap& m) {
        EnsurePathCaseTypes();
        TPathControlerCaseTopology* plaine = FindPathCaseTopology("Plaine");
        TPathControlerCaseTopology* mer = FindPathCaseTopology("Mer");
        if (m.WorldCells) {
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
};

// Runs every search of the map; answers the total path cost (a check that both sides agree).
double OursSearchAll(const TPathBenchMap& m, TPathBenchCells& cells, TXalStarGraphKardun* graph) {
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    double total = 0;
    for (const auto& [a, b] : m.Pairs) {
        TPathControlerWayPath* path = nullptr;
        if (graph->Search(cells.Cells[size_t(a)], cells.Cells[size_t(b)], 1 << 30, path, soldat, nullptr)) {
            for (int i = 1; i < path->Count(); ++i)
                total += std::hypot(path->Get(i)->GetCentreX() - path->Get(i - 1)->GetCentreX(),
                                    path->Get(i)->GetCentreY() - path->Get(i - 1)->GetCentreY());
            XalFree(path);
        }
    }
    return total;
}

// ---- the reference: plain A* over a flat grid ----
struct TPathBenchReference {
    const TPathBenchMap& M;
    std::vector<float> G;
    std::vector<int> Parent;
    std::vector<uint8_t> State;
    explicit TPathBenchReference(const TPathBenchMap& m)
        : M(m), G(size_t(m.W * m.H)), Parent(size_t(m.W * m.H)), State(size_t(m.W * m.H)) {}

    float Heuristic(int a, int goal) const {
        const float dx = M.Cell * float(a % M.W - goal % M.W), dy = M.Cell * float(a / M.W - goal / M.W);
        return 1.2f * std::sqrt(dx * dx + dy * dy);
    }
    // The path's length; -1 without a path.
    double Search(int start, int goal) {
        std::fill(State.begin(), State.end(), uint8_t(0));
        using TEntry = std::pair<float, int>;
        std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> open;
        G[size_t(start)] = 0;
        Parent[size_t(start)] = -1;
        State[size_t(start)] = 1;
        open.push({Heuristic(start, goal), start});
        while (!open.empty()) {
            const int n = open.top().second;
            open.pop();
            if (State[size_t(n)] != 1) continue;
            State[size_t(n)] = 2;
            if (n == goal) {
                double len = 0;
                for (int c = goal; Parent[size_t(c)] >= 0; c = Parent[size_t(c)]) {
                    const int p = Parent[size_t(c)];
                    len += std::hypot(M.Cell * float(c % M.W - p % M.W), M.Cell * float(c / M.W - p / M.W));
                }
                return len;
            }
            const int x = n % M.W, y = n / M.W;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!(dx || dy) || x + dx < 0 || y + dy < 0 || x + dx >= M.W || y + dy >= M.H) continue;
                    const int m = (y + dy) * M.W + x + dx;
                    if (State[size_t(m)] == 2 || (M.Sea[size_t(m)] && m != goal)) continue;
                    // The same step cost as ours: the distance times the cell's cost (1 on plain
                    // ground, -1 for the refused goal).
                    const float step = std::sqrt(float(dx * dx + dy * dy)) * M.Cell * (M.Sea[size_t(m)] ? -1.0f : 1.0f);
                    const float g = G[size_t(n)] + step;
                    if (State[size_t(m)] == 0 || g < G[size_t(m)]) {
                        G[size_t(m)] = g;
                        Parent[size_t(m)] = n;
                        State[size_t(m)] = 1;
                        open.push({g + Heuristic(m, goal), m});
                    }
                }
        }
        return -1;
    }
};

double ReferenceSearchAll(const TPathBenchMap& m) {
    TPathBenchReference r(m);
    double total = 0;
    for (const auto& [a, b] : m.Pairs) {
        const double len = r.Search(a, b);
        if (len >= 0) total += len;
    }
    return total;
}

void BM_PathOurs(benchmark::State& state) {
    const TPathBenchMap& m = PathBenchMaps()[size_t(state.range(0))];
    TPathBenchCells cells(m);
    auto* graph = XalNew<TXalStarGraphKardun>();
    for (auto _ : state) benchmark::DoNotOptimize(OursSearchAll(m, cells, graph));
    XalFree(graph);
    state.SetLabel(m.Name);
    state.counters["searches/s"] = benchmark::Counter(double(m.Pairs.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PathReference(benchmark::State& state) {
    const TPathBenchMap& m = PathBenchMaps()[size_t(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(ReferenceSearchAll(m));
    state.SetLabel(m.Name);
    state.counters["searches/s"] = benchmark::Counter(double(m.Pairs.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_PathOurs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathReference)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void PathPairedRounds() {
    std::printf("\nPaired rounds (9 rounds, each side in a fresh process, CPU time, releases included): "
                "searches per second of each side and ours/reference time (median, min-max; below 1: ours faster)\n");
    std::printf("%-24s %8s %14s %14s %22s %s\n", "map", "searches", "ours/s", "reference/s", "ratio", "path lengths");
    for (const TPathBenchMap& m : PathBenchMaps()) {
        TPathBenchCells cells(m);
        auto* graph = XalNew<TXalStarGraphKardun>();
        const double oursLen = OursSearchAll(m, cells, graph);
        const double refLen = ReferenceSearchAll(m);
        constexpr int kRepeat = 20;
        const TPairedTimes t = RunPairedRounds(
            {{"ours",
              [&] {
                  const double a = CpuSeconds();
                  for (int k = 0; k < kRepeat; ++k) benchmark::DoNotOptimize(OursSearchAll(m, cells, graph));
                  return CpuSeconds() - a;
              }},
             {"reference",
              [&] {
                  const double a = CpuSeconds();
                  for (int k = 0; k < kRepeat; ++k) benchmark::DoNotOptimize(ReferenceSearchAll(m));
                  return CpuSeconds() - a;
              }}},
            9);
        const double n = double(m.Pairs.size()) * kRepeat;
        std::printf("%-24s %8zu %14.0f %14.0f %22s %s\n", m.Name.c_str(), m.Pairs.size(), n / t.Median("ours"),
                    n / t.Median("reference"), RatioText(t, "ours", "reference").c_str(),
                    std::fabs(oursLen - refLen) < 1e-3 * std::max(1.0, refLen) ? "equal" : "DIFFER");
        XalFree(graph);
    }
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PathPairedRounds();
    benchmark::Shutdown();
    return 0;
}

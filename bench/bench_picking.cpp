// Picking: the box tree's nearest hit against a brute-force ray on every triangle, and against
// a uniform grid of the same tiles walked along the ray (the usual structure for a height
// field), over terrain-like height grids of 20k, 200k and 2M triangles.
//
// The grid is cut into tiles of 10 × 10 cells, one pickable per tile that tests its own cells
// with the shared terrain triangle tester, as the terrain's tiles do; the tiles sit under the
// terrain's quadtree. Rays come from a camera's height down onto the grid at random.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"

namespace {

// Cells along one side of a tile. The scene takes cells / kTileCells tiles per side, so a grid
// size has to be a multiple of 10 for the tiles to cover the same cells as the brute force.
constexpr int kTileCells = 10;

// N cells per side need N + 1 heights per side, so 100 cells store 101 × 101 values. H keeps y
// running fastest, and P has to use the same index as the constructor.
struct THeights {
    explicit THeights(int cells) : N(cells), H(size_t(cells + 1) * size_t(cells + 1)) {
        for (int x = 0; x <= N; ++x)
            for (int y = 0; y <= N; ++y)
                H[size_t(x) * size_t(N + 1) + size_t(y)] =
                    8 * std::sin(float(x) * 0.11f) * std::cos(float(y) * 0.07f) + 3 * std::sin(float(x + 2 * y) * 0.5f);
    }
    TD3DVector P(int x, int y) const { return {float(x), float(y), H[size_t(x) * size_t(N + 1) + size_t(y)]}; }
    int N;
    std::vector<float> H;
};

// Nearest hit among the cells [x0, x1) × [y0, y1), two triangles each.
bool PickCells(const THeights& g, TMachineTriangle& tri, const TRay& ray, int x0, int y0, int x1, int y1,
               TD3DVector& point, float& distance) {
    // distance is read only once found is set, so callers may pass in any value; on a miss neither
    // point nor distance is written. The caller sets the tester's rectangle beforehand, since only
    // the triangle is set here.
    bool found = false;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const TD3DVector a = g.P(x, y), b = g.P(x + 1, y), c = g.P(x, y + 1), d = g.P(x + 1, y + 1);
            // Both triangles share the diagonal b-c and wind the same way. In cell (0, 0) they are
            // (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1).
            for (int k = 0; k < 2; ++k) {
                if (k == 0) tri.SetTriangle(a, b, c);
                else tri.SetTriangle(b, d, c);
                TD3DVector p;
                if (!tri.IntersectRay(ray, p)) continue;
                const float dist = VecDistance(ray.Origin, p);
                // The strict comparison keeps the first triangle met when two are equally far, as
                // on a shared edge.
                if (!found || dist < distance) found = true, distance = dist, point = p;
            }
        }
    return found;
}

// One tile in two roles: the pickable that tests its own cells, and the box provider of its leaf
// in the tree. It holds references to the scene's heights and tester, so both must outlive it.
class TBenchTilePick : public TBoxTreePickableObject, public IIBoxTreeBoxProvider {
public:
    TBenchTilePick(TBoxTreeNode* root, const THeights& g, TMachineTriangleTerrain& tri, int x, int y)
        : TBoxTreePickableObject(root, nullptr), FGrid(g), FTri(tri), FX(x), FY(y) {
        FMin = g.P(x, y);
        FMax = FMin;
        // The bounds are inclusive because 10 cells have 11 heights per side; leaving out the last
        // row would make the box too low wherever the peak lies on the border shared with the next
        // tile.
        for (int i = x; i <= x + kTileCells; ++i)
            for (int j = y; j <= y + kTileCells; ++j) {
                const float h = g.P(i, j).z;
                FMin.z = std::min(FMin.z, h);
                FMax.z = std::max(FMax.z, h);
            }
        FMax.x = float(x + kTileCells);
        FMax.y = float(y + kTileCells);
    }
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override {
        // The tester is shared by the scene's tiles and still holds the rectangle of the last one
        // picked, so it is set anew on each call. For the same reason two picks in one scene
        // cannot run at once.
        FTri.SetRectangle(FMin.x, FMax.x, FMin.y, FMax.y);
        return PickCells(FGrid, FTri, ray, FX, FY, FX + kTileCells, FY + kTileCells, point, distance);
    }
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override { a = FMin, b = FMax; }
    TD3DVector FMin{}, FMax{};

private:
    const THeights& FGrid;
    TMachineTriangleTerrain& FTri;
    int FX, FY;
};

// Owns the heights, the tree, the tiles and the rays, and answers one ray in three ways. The tiles
// refer to Grid and Tri inside this object, so a scene has to stay where it was built.
struct TPickScene {
    explicit TPickScene(int cells) : Grid(cells) {
        const int tiles = cells / kTileCells;
        // The smallest power of two that covers the tiles, so that Split can halve evenly: 10
        // tiles give 16, 32 give 32, 100 give 128. It starts at 2 because Split with a size of 1
        // would halve to 0 and attach the same tile four times.
        int s = 2;
        while (s < tiles) s *= 2;
        Head = TBoxTreeHead::CreateWithFactory(nullptr);
        Picks.assign(size_t(tiles) * size_t(tiles), nullptr);
        for (int x = 0; x < tiles; ++x)
            for (int y = 0; y < tiles; ++y)
                Picks[size_t(x) * size_t(tiles) + size_t(y)] =
                    new TBenchTilePick(Head, Grid, Tri, x * kTileCells, y * kTileCells);
        // Split reads both Tiles and Picks, so they are filled before it runs, and the boxes are
        // computed after it because the leaves have no providers until then.
        Tiles = tiles;
        Split(Head, 0, 0, s);
        Head->ComputeBox();
        Head->PropagateHead();
        // Each tile object gets the same box that it hands to its leaf through GetBox.
        for (TBenchTilePick* p : Picks) p->SetBoundingBox(p->FMin, p->FMax);
        // The seed depends on the size alone, so the scenes built for the three contenders at one
        // size hold the same rays.
        std::mt19937 rng{static_cast<uint32_t>(cells)};
        std::uniform_real_distribution<float> u(0, 1);
        for (int i = 0; i < 256; ++i) {
            const float n = float(cells);
            // The heights stay within 8 + 3 = 11 of zero, so an origin at 60 is above the surface.
            // The aim is a point at height 0, where the ground may be lower, so a ray can pass its
            // target and even leave the grid without a hit.
            const TD3DVector o{u(rng) * n, u(rng) * n, 60};
            const TD3DVector t{u(rng) * n, u(rng) * n, 0};
            Rays.emplace_back(o, Vec3Set(t.x - o.x, t.y - o.y, t.z - o.z));
        }
    }
    ~TPickScene() {
        XalFree(Head);
        for (TBenchTilePick* p : Picks) XalFree(p);
    }
    // Builds the quadtree below node for the square of s tiles at (x, y). With s = 16 the quarters
    // are 8 wide, then 4, 2 and 1, where the tile itself is attached. s must be a power of two of
    // at least 2.
    void Split(TBoxTreeNode* node, int x, int y, int s) {
        const int h = s / 2;
        const int off[4][2] = {{0, 0}, {0, h}, {h, 0}, {h, h}};
        for (const auto& o : off) {
            const int cx = x + o[0], cy = y + o[1];
            // Quarters that start beyond the grid get no node. With 10 tiles under a square of 16,
            // the quarter at 8 is kept, but its half at 12 is dropped.
            if (cx >= Tiles || cy >= Tiles) continue;
            TBoxTreeNode* c = TBoxTreeNode::CreateWithFactory(nullptr);
            node->AddChild(c);
            if (h > 1) Split(c, cx, cy, h);
            else c->SetBoxProvider(Picks[size_t(cx) * size_t(Tiles) + size_t(cy)]);
        }
    }
    // Distance to the nearest hit, or -1 for a miss, as in Brute and UniformGrid. Real distances
    // are not negative, so PairedRounds can compare the plain numbers and a hit against a miss
    // shows up as a difference.
    float Tree(const std::pair<TD3DVector, TD3DVector>& r) {
        const TRay ray(r.first, r.second);
        TD3DVector p;
        TBoxTreePickableObject* o = nullptr;
        float d = -1;
        return Head->PickRay(ray, p, o, d) ? d : -1;
    }
    float Brute(const std::pair<TD3DVector, TD3DVector>& r) {
        const TRay ray(r.first, r.second);
        // One rectangle for the whole grid, set once per ray; after that every triangle is tested,
        // 20,000 of them for 100 cells.
        Plain.SetRectangle(0, float(Grid.N), 0, float(Grid.N));
        TD3DVector p;
        float d = -1;
        return PickCells(Grid, Plain, ray, 0, 0, Grid.N, Grid.N, p, d) ? d : -1;
    }
    // The uniform grid: the tiles the ray's ground track crosses, nearest first (a 2D digital
    // differential analyser), each skipped unless the ray's height over it meets the tile's
    // heights; the first tile with a hit holds the nearest one.
    float UniformGrid(const std::pair<TD3DVector, TD3DVector>& r) {
        const TRay ray(r.first, r.second);
        const TD3DVector o = r.first, d = r.second;
        constexpr float kFar = std::numeric_limits<float>::max();
        const float size = float(Tiles * kTileCells), cell = float(kTileCells);
        // The ray is o + d * t, with t = 0 at the origin and t = 1 at the aimed point. [t0, t1] is
        // the part over the grid, cut down axis by axis; starting at 0 drops what lies behind the
        // origin.
        float t0 = 0, t1 = kFar;
        const float os[2] = {o.x, o.y}, ds[2] = {d.x, d.y};
        for (int k = 0; k < 2; ++k) {
            // Nearly parallel to this axis's borders, the ray never crosses them, so it is either
            // within them all along or misses; dividing by such a small number would be useless.
            if (std::fabs(ds[k]) < 1e-12f) {
                if (os[k] < 0 || os[k] > size) return -1;
                continue;
            }
            // Where the ray meets the two borders. With size 100, origin 30 and direction -20, a =
            // 1.5 and b = -3.5; the swap puts the entry first, and t0 stays 0 because the origin
            // is inside.
            float a = -os[k] / ds[k], b = (size - os[k]) / ds[k];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        if (t0 > t1) return -1;
        // A ray entering exactly at the far border computes index Tiles, one too many, and is
        // clamped to the last tile.
        int tx = std::clamp(int((o.x + d.x * t0) / cell), 0, Tiles - 1);
        int ty = std::clamp(int((o.y + d.y * t0) / cell), 0, Tiles - 1);
        const int sx = d.x > 0 ? 1 : -1, sy = d.y > 0 ? 1 : -1;
        // The t at which the ray crosses the next tile border on each axis: the upper border going
        // up, the lower one going down. From 35 with direction 20, tile 3 ends at 40, so nextX =
        // 0.25, and each further tile takes stepX = 10 / 20 = 0.5. An axis without movement gets
        // kFar and is never stepped.
        float nextX = d.x != 0 ? (float(tx + (d.x > 0)) * cell - o.x) / d.x : kFar;
        float nextY = d.y != 0 ? (float(ty + (d.y > 0)) * cell - o.y) / d.y : kFar;
        const float stepX = d.x != 0 ? cell / std::fabs(d.x) : kFar, stepY = d.y != 0 ? cell / std::fabs(d.y) : kFar;
        float tIn = t0;
        for (;;) {
            const float tOut = std::min({nextX, nextY, t1});
            TBenchTilePick* p = Picks[size_t(tx) * size_t(Tiles) + size_t(ty)];
            // Height is linear in t, so the values at entry and exit bound it over the tile. Going
            // from 12 down to 9 over heights -8 to 10.5 overlaps and is tested; from 30 to 25 it
            // is skipped. The 0.01 allows for rounding.
            const float za = o.z + d.z * tIn, zb = o.z + d.z * tOut;
            if (std::max(za, zb) >= p->FMin.z - 0.01f && std::min(za, zb) <= p->FMax.z + 0.01f) {
                TD3DVector hit;
                float dist = -1;
                if (p->PickRay(ray, hit, dist)) return dist;
            }
            // The ray leaves the grid within this tile, so no further one can hold a hit.
            if (tOut >= t1) return -1;
            // The nearer border decides the step. On a tie, through a corner, y moves first and x
            // follows in the next round after a stretch of zero length.
            if (nextX < nextY) {
                tx += sx;
                tIn = nextX;
                nextX += stepX;
            } else {
                ty += sy;
                tIn = nextY;
                nextY += stepY;
            }
            // Rounding in the border times can step past the edge before tOut reaches t1; the
            // index into Picks must not follow.
            if (tx < 0 || ty < 0 || tx >= Tiles || ty >= Tiles) return -1;
        }
    }
    int64_t Triangles() const { return 2LL * Grid.N * Grid.N; }

    THeights Grid;
    TMachineTriangleTerrain Tri;
    // The same tester over the whole grid: both sides judge a triangle alike.
    TMachineTriangleTerrain Plain;
    TBoxTreeHead* Head = nullptr;
    std::vector<TBenchTilePick*> Picks;
    // Origin and direction, not origin and target; the direction is left at the full length to the
    // target.
    std::vector<std::pair<TD3DVector, TD3DVector>> Rays;
    int Tiles = 0;
};

// 100 × 100 cells: 20k triangles; 316 × 316: 200k; 1000 × 1000: 2M.
constexpr int kSizes[] = {100, 320, 1000};

// The scene is built outside the timed loop, and the rays are taken in turn, starting over after
// the 256th.
void BM_PickRayTree(benchmark::State& state) {
    TPickScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Tree(scene.Rays[i++ % scene.Rays.size()]));
    state.counters["triangles"] = double(scene.Triangles());
}

void BM_PickRayBruteForce(benchmark::State& state) {
    TPickScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Brute(scene.Rays[i++ % scene.Rays.size()]));
    state.counters["triangles"] = double(scene.Triangles());
}

void BM_PickRayUniformGrid(benchmark::State& state) {
    TPickScene scene(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.UniformGrid(scene.Rays[i++ % scene.Rays.size()]));
    state.counters["triangles"] = double(scene.Triangles());
}

BENCHMARK(BM_PickRayTree)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("cells")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickRayBruteForce)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("cells")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickRayUniformGrid)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ArgName("cells")
    ->Unit(benchmark::kMicrosecond);

void PairedRounds() {
    std::printf("\nPaired rounds (7 rounds, CPU time, in process): per ray, the tree's PickRay, the brute force, the "
                "uniform grid; ratios brute/tree and grid/tree (median, min-max; above 1: the tree faster); every\n"
                "ray's distance compared with the brute force's (a tile's tester keeps to its rectangle, so a hit within "
                "the edge tolerance across a tile border may be found a\nlittle farther: answers within 0.01 agree)\n");
    std::printf("%-10s %11s %12s %11s %8s %13s %8s %13s %12s\n", "triangles", "tree us", "brute us", "grid us",
                "brute", "spread", "grid", "spread", "mismatches");
    for (int cells : kSizes) {
        TPickScene scene(cells);
        // The brute force visits 2M triangles per ray at the largest size, hence fewer rays there.
        // With 64 rays the seven rounds ask for 448, so rounds 4 to 6 repeat the rays of rounds 0
        // to 2; with 16 none repeats.
        const int rays = cells >= 1000 ? 16 : 64;
        std::vector<double> tree, brute, grid, ratio, gridRatio;
        int mismatches = 0, gridMismatches = 0;
        for (int r = 0; r < 7; ++r) {
            std::vector<float> a(static_cast<size_t>(rays)), b(static_cast<size_t>(rays)), c(static_cast<size_t>(rays));
            // Returns a copy of the pair; all three sides pay for it alike within their times.
            auto ray = [&](int k) { return scene.Rays[size_t(k + r * rays) % scene.Rays.size()]; };
            double t0 = CpuSeconds();
            for (int k = 0; k < rays; ++k) a[size_t(k)] = scene.Tree(ray(k));
            const double t = CpuSeconds() - t0;
            t0 = CpuSeconds();
            for (int k = 0; k < rays; ++k) b[size_t(k)] = scene.Brute(ray(k));
            const double u = CpuSeconds() - t0;
            t0 = CpuSeconds();
            for (int k = 0; k < rays; ++k) c[size_t(k)] = scene.UniformGrid(ray(k));
            const double g = CpuSeconds() - t0;
            for (int k = 0; k < rays; ++k) {
                // Two misses are both -1 and agree. The counts add up over all rounds, so they are
                // out of 448 rays, or 112 at the largest size.
                mismatches += std::fabs(a[size_t(k)] - b[size_t(k)]) > 0.01f;
                gridMismatches += std::fabs(c[size_t(k)] - b[size_t(k)]) > 0.01f;
            }
            tree.push_back(t / rays * 1e6);
            brute.push_back(u / rays * 1e6);
            grid.push_back(g / rays * 1e6);
            // Taken within one round, where the sides ran one after another. The table shows the
            // median of these ratios, which need not equal the quotient of the two median times.
            ratio.push_back(u / t);
            gridRatio.push_back(g / t);
        }
        auto spread = [](const std::vector<double>& v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f-%.2f", *std::min_element(v.begin(), v.end()),
                          *std::max_element(v.begin(), v.end()));
            return std::string(buf);
        };
        char name[32], miss[32];
        std::snprintf(name, sizeof name, "%lld", static_cast<long long>(scene.Triangles()));
        std::snprintf(miss, sizeof miss, "%d / %d", mismatches, gridMismatches);
        std::printf("%-10s %11.2f %12.1f %11.2f %8.1f %13s %8.2f %13s %12s\n", name, MedianOf(tree), MedianOf(brute),
                    MedianOf(grid), MedianOf(ratio), spread(ratio).c_str(), MedianOf(gridRatio),
                    spread(gridRatio).c_str(), miss);
    }
    std::printf("(mismatches: the tree's / the grid's, against the brute force)\n");
    // The same rays with each side in a process of its own per round: the first touches of
    // the pages each side reads after the fork belong to its time.
    std::printf("\nFresh process (5 rounds, each side forked for its timing): ratios brute/tree and grid/tree\n");
    for (int cells : kSizes) {
        TPickScene scene(cells);
        const int rays = cells >= 1000 ? 16 : 64;
        auto side = [&](float (TPickScene::*pick)(const std::pair<TD3DVector, TD3DVector>&)) {
            // The inner lambda outlives the call to side, so pick is captured by value; scene is
            // held by reference and lives until the rounds are done.
            return [&scene, rays, pick] {
                const double t0 = CpuSeconds();
                // Each round uses the same first rays, unlike the paired rounds above, which move
                // on through the list.
                for (int k = 0; k < rays; ++k) benchmark::DoNotOptimize((scene.*pick)(scene.Rays[size_t(k)]));
                return CpuSeconds() - t0;
            };
        };
        // The names given here are the ones RatioText is asked for below, so they have to be
        // changed together.
        const TPairedTimes t = RunPairedRounds(
            {{"tree", side(&TPickScene::Tree)}, {"brute", side(&TPickScene::Brute)}, {"grid", side(&TPickScene::UniformGrid)}},
            5);
        std::printf("%-10lld brute/tree %s   grid/tree %s\n", static_cast<long long>(scene.Triangles()),
                    RatioText(t, "brute", "tree").c_str(), RatioText(t, "grid", "tree").c_str());
    }
}

}  // namespace

// The imports object is created first and lives to the end of main, so it is in place for every
// scene. PairedRounds runs whatever benchmarks the command line selects, but not if an argument is
// left unrecognised.
int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedRounds();
    benchmark::Shutdown();
    return 0;
}

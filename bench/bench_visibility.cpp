// A turn's visibility: the box tree's visit with its proxies, against a brute-force camera test
// of every mobile's box, for 1k, 10k and 100k mobiles, the camera still or moving.
//
// The mobiles stand on a terrain of 32 × 32 tiles (100 units each), the terrain's quadtree over
// them; the camera looks across the terrain from 150 units up, 1500 units deep. A turn advances
// the non-pausable clock by 50 ms, so the proxies' own tests come due as in the game.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/services/CFFlags.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

namespace {

constexpr int kTiles = 32;
constexpr float kTile = 100;

class TBenchTile : public TVirtualVisible, public IIBoxTreeBoxProvider {
public:
    TD3DVector Min{}, Max{};
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override { a = Min, b = Max; }
};

class TBenchListener : public TSuperXalObject, public IIXalSetInViewZone {
public:
    void SetInViewZone(bool inView) override { InView += inView; }
    int64_t InView = 0;
};

struct TScene {
    explicit TScene(int mobiles) {
        Flags = XalNew<TCFFlags>();
        Flags->FNonPausableTime = 1;
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Camera = XalNew<TSuperCameraNavigator>(TD3DVector{-200, 1600, 150}, TD3DVector{1, 0, -0.15f}, kVecZ, 1.0f,
                                               1500.0f, 0.8f, Viewport);
        Head = TBoxTreeHead::CreateWithFactory(&Factory);
        for (int x = 0; x < kTiles; ++x)
            for (int y = 0; y < kTiles; ++y) {
                auto* t = XalNew<TBenchTile>();
                t->Min = {x * kTile, y * kTile, 0};
                t->Max = {x * kTile + kTile, y * kTile + kTile, 20};
                Tiles.push_back(t);
            }
        Split(Head, 0, 0, kTiles);
        Head->ComputeBox();
        Head->PropagateHead();
        std::mt19937 rng{static_cast<uint32_t>(mobiles)};
        std::uniform_real_distribution<float> u(0, 1);
        for (int i = 0; i < mobiles; ++i) {
            const TD3DVector h{u(rng) * 4 + 1, u(rng) * 4 + 1, u(rng) * 4 + 2};
            const TD3DVector c{u(rng) * kTiles * kTile, u(rng) * kTiles * kTile, h.z};
            auto* box = TOrientedBoundingBox::Create({-h.x, -h.y, -h.z}, {h.x, h.y, h.z});
            auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(Head, Camera, box);
            p->SetListener(&Listener);
            TD3DMatrix w = MatrixRotationZ(u(rng) * XAL_2PI);
            w.m[3][0] = c.x, w.m[3][1] = c.y, w.m[3][2] = c.z;
            p->SetMatrix(w);
            Proxies.push_back(p);
            // What the brute force tests: the mobile's box in the world's axes.
            TD3DVector mn = box->GetCorner(0, 0, 0), mx = mn;
            for (int k = 1; k < 8; ++k) {
                const TD3DVector q = box->GetCorner(k & 1, (k >> 1) & 1, (k >> 2) & 1);
                mn = Vec3Set(std::min(mn.x, q.x), std::min(mn.y, q.y), std::min(mn.z, q.z));
                mx = Vec3Set(std::max(mx.x, q.x), std::max(mx.y, q.y), std::max(mx.z, q.z));
            }
            Boxes.push_back({mn, mx});
        }
    }
    ~TScene() {
        for (auto* p : Proxies) XalFree(p);
        XalFree(Head);
        for (auto* t : Tiles) XalFree(t);
        XalFree(Camera);
        XalFree(Viewport);
        XalFree(Flags);
    }
    void Split(TBoxTreeNode* node, int x, int y, int s) {
        const int h = s / 2;
        const int off[4][2] = {{0, 0}, {0, h}, {h, 0}, {h, h}};
        for (const auto& o : off) {
            TBoxTreeNode* c = TBoxTreeNode::CreateWithFactory(&Factory);
            node->AddChild(c);
            if (h > 1) {
                Split(c, x + o[0], y + o[1], h);
                continue;
            }
            TBenchTile* t = Tiles[size_t((x + o[0]) * kTiles + y + o[1])];
            c->SetBoxProvider(t);
            c->GetContainer()->GetContainer()->GetList(TMultiFunctionalContainer::General)->AddFirst(t);
        }
    }
    // The next turn: the clock moves on, and a moving camera turns about the terrain's centre.
    void Step(bool moving) {
        Flags->FNonPausableTime += 0.05;
        ++Turn;
        if (!moving) return;
        const float a = float(Turn) * 0.02f;
        const float c = kTiles * kTile / 2;
        Camera->SetPositionAndDirection({c - 1400 * std::cos(a), c - 1400 * std::sin(a), 150},
                                        {std::cos(a), std::sin(a), -0.15f});
    }
    void TreeTurn(bool moving) {
        Step(moving);
        Head->Visit(Camera, true, 0.05f, true);
    }
    int64_t BruteTurn(bool moving) {
        Step(moving);
        TCameraBoundingBoxTesteur* t = Camera->GetBoxTesteur();
        int64_t seen = 0;
        for (const auto& b : Boxes) {
            bool v = false, p = false;
            t->TestBox(b.first, b.second, 0, v, p);
            seen += v;
        }
        return seen;
    }

    TCFFlags* Flags = nullptr;
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory Factory;
    TBoxTreeHead* Head = nullptr;
    std::vector<TBenchTile*> Tiles;
    std::vector<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*> Proxies;
    std::vector<std::pair<TD3DVector, TD3DVector>> Boxes;
    TBenchListener Listener;
    int64_t Turn = 0;
};

void BM_TreeVisit(benchmark::State& state) {
    TScene scene(int(state.range(0)));
    const bool moving = state.range(1) != 0;
    for (auto _ : state) scene.TreeTurn(moving);
    state.counters["proxies/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BruteForceTestBox(benchmark::State& state) {
    TScene scene(int(state.range(0)));
    const bool moving = state.range(1) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(scene.BruteTurn(moving));
    state.counters["proxies/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TreeVisit)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->ArgNames({"proxies", "moving"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceTestBox)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->ArgNames({"proxies", "moving"})
    ->Unit(benchmark::kMicrosecond);

// Both sides on one scene, turn after turn in alternating rounds, so a slower moment of the
// machine falls on both.
void PairedRounds() {
    std::printf("\nPaired rounds (9 rounds of 40 turns, CPU time): per turn, the tree's visit, the brute force, "
                "their ratio (median, min-max; above 1: the tree faster)\n");
    std::printf("%-26s %14s %14s %8s %15s %12s\n", "case", "tree us/turn", "brute us/turn", "ratio", "spread",
                "brute in view");
    for (int n : {1000, 10000, 100000})
        for (bool moving : {false, true}) {
            TScene scene(n);
            constexpr int kTurns = 40, kRounds = 9;
            std::vector<double> tree, brute, ratio;
            for (int i = 0; i < 5; ++i) scene.TreeTurn(moving);  // settle the flags
            int64_t inView = 0;
            for (int r = 0; r < kRounds; ++r) {
                double a = CpuSeconds();
                scene.Listener.InView = 0;
                for (int k = 0; k < kTurns; ++k) scene.TreeTurn(moving);
                const double t = CpuSeconds() - a;
                a = CpuSeconds();
                int64_t seen = 0;
                for (int k = 0; k < kTurns; ++k) seen += scene.BruteTurn(moving);
                const double b = CpuSeconds() - a;
                inView = seen / kTurns;
                tree.push_back(t / kTurns * 1e6);
                brute.push_back(b / kTurns * 1e6);
                ratio.push_back(b / t);
            }
            char name[64];
            std::snprintf(name, sizeof name, "%d proxies, %s", n, moving ? "moving" : "still");
            char spread[32];
            std::snprintf(spread, sizeof spread, "%.2f-%.2f", *std::min_element(ratio.begin(), ratio.end()),
                          *std::max_element(ratio.begin(), ratio.end()));
            std::printf("%-26s %14.1f %14.1f %8.2f %15s %12lld\n", name, MedianOf(tree), MedianOf(brute),
                        MedianOf(ratio), spread, static_cast<long long>(inView));
        }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PairedRounds();
    benchmark::Shutdown();
    return 0;
}

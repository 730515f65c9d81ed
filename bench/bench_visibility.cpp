// A turn's visibility: the box tree's visit with its proxies, against a brute-force camera test
// of every mobile's box, for 1k, 10k and 100k mobiles, the camera still or moving; then the
// exact answer through the tree (its visit, then the exact test of the mobiles in its in-view
// list) against the same brute force, and the answers compared box by box.
//
// The mobiles stand on a terrain of 32 × 32 tiles (100 units each), the terrain's quadtree over
// them; the camera looks across the terrain from 150 units up, 1500 units deep, and sees about
// 12 % of the mobiles. A turn advances the non-pausable clock by 50 ms, so the proxies' own
// tests come due as in the game. The work of a visit is printed too: how many listeners hear a
// changed answer, how many proxies test their own box, how many leaves straddle the view's edge.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/SimpleCounter.h"
#include "render/scene/RenderSceneContext.h"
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

// Each mobile's visibility manager: like the game's, it keeps the list of mobiles in view,
// changed only when told a different answer.
struct TInViewList {
    std::vector<int> Members;
    std::vector<int> Place;  // -1 when out of view
    int64_t Told = 0;
    void Set(int i, bool inView) {
        ++Told;
        if (inView == (Place[size_t(i)] >= 0)) return;
        if (inView) {
            Place[size_t(i)] = int(Members.size());
            Members.push_back(i);
            return;
        }
        const int at = Place[size_t(i)];
        Members[size_t(at)] = Members.back();
        Place[size_t(Members.back())] = at;
        Members.pop_back();
        Place[size_t(i)] = -1;
    }
};

class TBenchListener : public TSuperXalObject, public IIXalSetInViewZone {
public:
    TBenchListener(TInViewList* list, int index) : List(list), Index(index) {}
    void SetInViewZone(bool inView) override { List->Set(Index, inView); }
    TInViewList* List;
    int Index;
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
        InView.Place.assign(size_t(mobiles), -1);
        for (int i = 0; i < mobiles; ++i) {
            Listeners.push_back(std::make_unique<TBenchListener>(&InView, i));
            const TD3DVector h{u(rng) * 4 + 1, u(rng) * 4 + 1, u(rng) * 4 + 2};
            const TD3DVector c{u(rng) * kTiles * kTile, u(rng) * kTiles * kTile, h.z};
            auto* box = TOrientedBoundingBox::Create({-h.x, -h.y, -h.z}, {h.x, h.y, h.z});
            auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(Head, Camera, box);
            p->SetListener(Listeners.back().get());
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

    // The exact answer through the tree: its visit, then the exact test of every box in the
    // in-view list it keeps (as the game draws from its list of mobiles in view).
    int64_t ExactTreeTurn(bool moving) {
        TreeTurn(moving);
        TCameraBoundingBoxTesteur* t = Camera->GetBoxTesteur();
        int64_t seen = 0;
        for (const int i : InView.Members) {
            bool v = false, p = false;
            t->TestBox(Boxes[size_t(i)].first, Boxes[size_t(i)].second, 0, v, p);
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
    TInViewList InView;
    std::vector<std::unique_ptr<TBenchListener>> Listeners;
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
// machine falls on both. The tree's answer is not the exact one: a box seen once is taken as
// still seen until its own test comes due again (0.6 to 1 s later), so with a moving camera it
// reports boxes that have left the view. Three figures therefore: the tree's own visit against
// the brute force; the exact answer through the tree (its visit, then the exact test of each box
// it reports) against the brute force; and, apart, how many more boxes the tree reports than the
// exact test does on the same camera (the extra work of drawing them).
void PairedRounds() {
    std::printf("\nPaired rounds (9 rounds of 40 turns, CPU time, in process): per turn, the tree's visit, the brute "
                "force, and the tree's visit plus the exact test of the boxes it reports; ratios brute/tree and "
                "brute/exact-through-the-tree (median, min-max; above 1: the tree faster)\n");
    std::printf("%-24s %11s %11s %11s %7s %11s %7s %11s\n", "case", "tree us", "brute us", "exact us", "ratio",
                "spread", "exact", "spread");
    struct TAnswers {
        std::string Name;
        double Tree = 0, Exact = 0, Extra = 0, Missed = 0, MissedOwn = 0;
    };
    std::vector<TAnswers> answers;
    for (int n : {1000, 10000, 100000})
        for (bool moving : {false, true}) {
            TScene scene(n);
            constexpr int kTurns = 40, kRounds = 9;
            std::vector<double> tree, brute, exact, ratio, exactRatio;
            for (int i = 0; i < 5; ++i) scene.TreeTurn(moving);  // settle the flags
            for (int r = 0; r < kRounds; ++r) {
                double a = CpuSeconds();
                for (int k = 0; k < kTurns; ++k) scene.TreeTurn(moving);
                const double t = CpuSeconds() - a;
                a = CpuSeconds();
                int64_t seen = 0;
                for (int k = 0; k < kTurns; ++k) seen += scene.BruteTurn(moving);
                const double b = CpuSeconds() - a;
                a = CpuSeconds();
                for (int k = 0; k < kTurns; ++k) seen += scene.ExactTreeTurn(moving);
                const double e = CpuSeconds() - a;
                benchmark::DoNotOptimize(seen);
                tree.push_back(t / kTurns * 1e6);
                brute.push_back(b / kTurns * 1e6);
                exact.push_back(e / kTurns * 1e6);
                ratio.push_back(b / t);
                exactRatio.push_back(b / e);
            }
            char name[64];
            std::snprintf(name, sizeof name, "%d proxies, %s", n, moving ? "moving" : "still");
            auto spread = [](const std::vector<double>& v) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f-%.2f", *std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end()));
                return std::string(buf);
            };
            std::printf("%-24s %11.1f %11.1f %11.1f %7.2f %11s %7.2f %11s\n", name, MedianOf(tree), MedianOf(brute),
                        MedianOf(exact), MedianOf(ratio), spread(ratio).c_str(), MedianOf(exactRatio),
                        spread(exactRatio).c_str());
            // The answers, turn by turn on the same camera.
            TAnswers a{name};
            for (int k = 0; k < kTurns; ++k) {
                scene.TreeTurn(moving);
                TCameraBoundingBoxTesteur* t = scene.Camera->GetBoxTesteur();
                for (size_t i = 0; i < scene.Proxies.size(); ++i) {
                    bool v = false, p = false;
                    t->TestBox(scene.Boxes[i].first, scene.Boxes[i].second, 0, v, p);
                    const bool byTree = scene.Proxies[i]->IsVisible();
                    a.Tree += byTree;
                    a.Exact += v;
                    a.Extra += byTree && !v;
                    a.Missed += v && !byTree;
                    // The game's own answer is its box as it stands (not the world-axis box round it).
                    bool vo = false, po = false;
                    t->TestOrientedBox(*static_cast<TOrientedBoundingBox*>(scene.Proxies[i]->GetVolume()), 0, vo, po);
                    a.MissedOwn += vo && !byTree;
                }
            }
            answers.push_back(a);
        }
    // Each side in a process of its own per round, on a scene built there (untimed): a fork
    // would make the first write to each page a copy of the parent's, which a game never pays.
    std::printf("\nWork per turn of the tree's visit (mean over 40 turns): listeners told (a proxy tells only a "
                "changed answer), the proxies' own box tests, partially visible leaves\n");
    for (int n : {1000, 10000, 100000})
        for (bool moving : {false, true}) {
            TScene scene(n);
            for (int i = 0; i < 5; ++i) scene.TreeTurn(moving);
            const int64_t told0 = scene.InView.Told;
            TSimpleCounterWithFrameDate* tests = RenderScene().Visibility.FrustumTestCounter;
            const int64_t tests0 = tests->GetRunningTotal();
            double strict = 0;
            for (int k = 0; k < 40; ++k) {
                scene.TreeTurn(moving);
                strict += scene.Head->GetStrictPartiallyVisibleLeaves();
            }
            std::printf("%d proxies, %-8s told %10.1f   box tests %10.1f   partial leaves %6.1f\n", n,
                        moving ? "moving" : "still", double(scene.InView.Told - told0) / 40,
                        double(tests->GetRunningTotal() - tests0) / 40, strict / 40);
        }
    std::vector<std::string> goals;
    std::printf("\nFresh process (5 rounds of 40 turns, each side forked and building its scene before its timing): "
                "ratios brute/tree and brute/exact-through-the-tree\n");
    for (int n : {1000, 10000, 100000})
        for (bool moving : {false, true}) {
            auto side = [n, moving](int kind) {
                return [n, moving, kind] {
                    TScene scene(n);
                    for (int i = 0; i < 5; ++i) scene.TreeTurn(moving);
                    const double t0 = CpuSeconds();
                    int64_t seen = 0;
                    for (int k = 0; k < 40; ++k) {
                        if (kind == 0) scene.TreeTurn(moving);
                        else if (kind == 1) seen += scene.BruteTurn(moving);
                        else seen += scene.ExactTreeTurn(moving);
                    }
                    benchmark::DoNotOptimize(seen);
                    return CpuSeconds() - t0;
                };
            };
            const TPairedTimes t = RunPairedRounds({{"tree", side(0)}, {"brute", side(1)}, {"exact", side(2)}}, 5);
            std::printf("%d proxies, %-8s brute/tree %s   brute/exact %s\n", n, moving ? "moving" : "still",
                        RatioText(t, "brute", "tree").c_str(), RatioText(t, "brute", "exact").c_str());
            if (n == 100000) {
                char line[160];
                const double r = MedianOf(t.Ratios("brute", "tree"));
                std::snprintf(line, sizeof line, "tree visit >= 10x brute force, 100000 boxes %s | %.2f ms | %.2f ms | %.2f | %s",
                              moving ? "moving" : "still", t.Median("tree") / 40 * 1e3, t.Median("brute") / 40 * 1e3,
                              r, r >= 10 ? "met" : "missed");
                goals.emplace_back(line);
            }
        }
    std::printf("\nAnswers on the same camera (mean per turn over 40 turns): boxes the tree reports visible, boxes "
                "in view by the exact test, the tree's answer / the exact one, reported but not in view (extra "
                "work), in view but not reported\n");
    std::printf("(missed: in view by the world-axis box round the mobile; own: in view by the mobile's own box, "
                "which the tree answers for, and must be 0)\n");
    std::printf("%-24s %12s %12s %10s %12s %8s %6s\n", "case", "tree", "exact", "tree/exact", "extra", "missed",
                "own");
    for (const TAnswers& a : answers)
        std::printf("%-24s %12.1f %12.1f %10.3f %6.1f (%3.1f%%) %8.1f %6.1f\n", a.Name.c_str(), a.Tree / 40,
                    a.Exact / 40, a.Exact > 0 ? a.Tree / a.Exact : 0, a.Extra / 40,
                    a.Exact > 0 ? 100 * a.Extra / a.Exact : 0, a.Missed / 40, a.MissedOwn / 40);
    std::printf("\ngoal | ours (per turn) | reference | ratio | met\n");
    for (const std::string& g : goals) std::printf("%s\n", g.c_str());
}

}  // namespace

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

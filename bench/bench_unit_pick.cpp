// The unit under the cursor. First, the game's pick (TTourInfoPickKardun::PickUnits: the visible
// selectable units whose screen box holds the cursor, then the nearest projected one and the
// nearest one not a friend) with 1,000 and 10,000 foot soldiers on screen, against projecting
// every unit's box (brute force: the eight corners through the camera, their screen rectangle
// tested, the same nearest rule) on the same cursor positions; both answers are compared for
// every position. Second, a turn's 60 mouse snapshots (moves, and a drag over the crowd in the
// middle) recorded, swapped and replayed through every input dependant the interface library
// makes (the pick, the key table with the game's bindings, the rectangle selection with its
// highlight and the unit selection), against the 50 ms of a turn.
//
// Each timing runs in a child process of its own that builds its scene, times the work and
// ends: every side starts on a fresh heap, and the temporary lists' releases belong to the
// timing. Figures are medians of paired rounds with their spread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/world/grid/FlatWorld.h"
#include "bench/BenchPairedRounds.h"
#include "units/UnitsClasses.h"
#include "effects/EffectsClasses.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/input/InputMessages.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/BoxTree.h"
#include "render/scene/visibility/Ray.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "render/world/RenderWorldClasses.h"
#include "ui/UiClasses.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/keys/XalKeyEventHandler.h"
#include "ui/keys/XalKeyHandler.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/RectangleSelectionHandler.h"
#include "ui/selection/SelectionForUnitHandlerKardun.h"
#include "units/UnitsClasses.h"
#include "units/combat/SoldatCarac.h"
#include "units/factories/WarriorKreator.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

namespace {

constexpr int kCrowds[] = {1000, 10000};
constexpr uint32_t kViewWidth = 1024, kViewHeight = 768;
constexpr int kCases = 12;  // the world is 12 × 12 cases of 680 units
constexpr float kGround = 600;
constexpr double kTurnSeconds = 0.05;
constexpr int kSnapshotsPerTurn = 60;
constexpr int kRounds = 9;

// Every unit's mobile is in the camera's view, as the scene's visit would leave it.
TVisibilityManager* BenchInView(TMobilePosition* p) {
    auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
    m->SetInViewZone(true);
    return m;
}

// The ground of the world as a ray meets it: the pick's ground and centre rays cost what they
// cost in a match with a flat floor.
class TBenchGround : public TBoxTreePickableObject, public IIBoxTreeBoxProvider {
public:
    explicit TBenchGround(TBoxTreeNode* node) : TBoxTreePickableObject(node, nullptr) {}
    bool PickRay(const TRay& ray, TD3DVector& point, float& distance) override {
        if (std::fabs(ray.Direction.z) < 1e-6f) return false;
        const float t = (kGround - ray.Origin.z) / ray.Direction.z;
        if (t <= 0) return false;
        point = {ray.Origin.x + ray.Direction.x * t, ray.Origin.y + ray.Direction.y * t, kGround};
        distance = VecDistance(ray.Origin, point);
        return true;
    }
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override {
        a = {0, 0, kGround};
        b = {float(kCases * 680), float(kCases * 680), kGround};
    }
};

// What the land-click control does on a left press over the arena: the rectangle selection
// starts (the control itself belongs to the match interface, not made here).
class TBenchLandClick : public TSuperXalObject, public IIUserInputDependantObject {
public:
    bool IsUserInputActive() override { return true; }
    void OnUserInput() override {
        TVirtualUserInputState* state = CurrentUserInputState();
        const bool down = state && state->GetIsLeftMouseButtonDown();
        if (down && !FDown)
            if (TRectangleSelectionHandlerWarband* h = TRectangleSelectionHandlerWarband::Global()) h->BeginIfInScene();
        FDown = down;
    }

private:
    bool FDown = false;
};

struct TPickAnswer {
    TunitBalise* Under = nullptr;
    TunitBalise* Target = nullptr;
    bool operator==(const TPickAnswer& o) const { return Under == o.Under && Target == o.Target; }
};

// The larger of the two differences plus half the smaller, as the pick measures.
float BenchFastDistance(const TD3DVector& a, const TD3DVector& b) {
    const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    return std::max(dx, dy) + 0.5f * std::min(dx, dy);
}

// A match's interface over a crowd: half the soldiers the player's, half the enemy's, in a
// square in the middle of the view; the camera high over the south edge looking north and
// down. Built in the child process that times it, and left to the end of that process.
class TPickScene {
public:
    explicit TPickScene(int units) {
        RegisterClassesUpToUnits();
        RegisterUiClasses();
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        XalNew<TCFFlags>()->FGameTime = 100;
        XalNew<TQDLDatabase>();
        ResetUnitXalList();
        TCamp::InitCamps();
        Player = TCamp::CreateNamed("Rouge", 0xffff0000);
        Enemy = TCamp::CreateNamed("Bleu", 0xff0000ff);
        WorldContext().LocalCamp = Player;
        WorldContext().SceneVisibilityManagerFactory = &BenchInView;
        TMapInfo* map = nullptr;
        CreateFlatTestWorld(map, kCases, kGround);
        CreateAllKreators();

        Viewport = XalNew<TXalViewport>(kViewWidth, kViewHeight);
        Camera = XalNew<TSuperCameraNavigator>(TD3DVector{4080, -2500, 9000}, TD3DVector{0, 1, -1.1f}, kVecZ, 1.0f,
                                               40000.0f, 0.8f, Viewport);
        Tree = TBoxTreeHead::CreateWithFactory(nullptr);
        Ground = new TBenchGround(Tree);
        Tree->SetBoxProvider(Ground);
        Tree->ComputeBox();
        TD3DVector low, high;
        Ground->GetBox(low, high);
        Ground->SetBoundingBox(low, high);

        // The input module and the selection start-up as the game makes them.
        TUserInputDependantObject_Handler::Create();
        TUserInputStateBufferSwapper::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        TXalKeyEventHandler::Create();
        Pick = TTourInfoPick::CreateOn<TTourInfoPickKardun>(nullptr);
        Pick->SetView(Camera, Viewport, Tree);
        Helper = THelperSelection::Create(Camera, Viewport);
        auto* surface = TSurfaceDeSelectionRectangle2D::Create(Camera, 0, nullptr, Viewport);
        TRectangleSelectionHandlerWarband::Create(Camera, surface, Viewport)->OwnSurface(surface);
        TSelectionForUnitHandler::Create<TSelectionForUnitHandlerKardun>();
        THighLightForUnitHandler::Create();
        // Called before the rectangle handler in each snapshot, as the interface's controls are.
        LandClickNode = TUserInputDependantCallbackObject::Create(&LandClick);

        auto* soldier = XalNew<TTypeWarrior>();
        soldier->WarriorKreator = TWarriorKreator::FindKreatorByName("WKMarine");
        auto* carac = XalNew<TSoldatCarac>();
        carac->PV = 40;
        carac->Detectable = carac->Blessable = carac->Visualisable = carac->Selectionnable = true;
        soldier->SoldatCarac = carac;
        soldier->MouvementDescriptor = TMouvementDescriptor::Create();
        // A square of side ~ 2,400 in the middle of the world: 1,000 soldiers stand 75 apart,
        // 10,000 stand 24 apart (their boxes 100 wide overlap: a crowd).
        const int side = int(std::ceil(std::sqrt(double(units))));
        const float step = 2400.0f / float(side), x0 = 4080 - 1200, y0 = 3000;
        std::mt19937 rng{uint32_t(units)};
        std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
        for (int i = 0; i < units; ++i) {
            const TD3DVector p{x0 + (float(i % side) + jitter(rng)) * step, y0 + (float(i / side) + jitter(rng)) * step,
                               kGround};
            Units.push_back(soldier->CreateUnit(p, WorldContext().WorldFloor, nullptr, i % 2 ? Enemy : Player));
        }

        // Cursor positions over the crowd's screen area (and a few beside it).
        TD3DVector a, b, w;
        float depth = 0;
        Camera->ProjectToScreen({x0, y0, kGround}, a, depth);
        Camera->ProjectToScreen({x0 + 2400, y0 + 2400, kGround + 200}, b, depth);
        std::uniform_real_distribution<float> sx(std::min(a.x, b.x) - 20, std::max(a.x, b.x) + 20),
            sy(std::min(a.y, b.y) - 20, std::max(a.y, b.y) + 20);
        for (int i = 0; i < 256; ++i) {
            auto* s = TUserInputStateOnCreationTime::CreateBlank();
            s->SetMousePosition(std::clamp(sx(rng), 0.0f, float(kViewWidth - 1)),
                                std::clamp(sy(rng), 0.0f, float(kViewHeight - 1)));
            Cursors.push_back(s);
        }
        CrowdMin = {std::max(0.0f, std::min(a.x, b.x)), std::max(0.0f, std::min(a.y, b.y)), 0};
        CrowdMax = {std::min(float(kViewWidth - 1), std::max(a.x, b.x)),
                    std::min(float(kViewHeight - 1), std::max(a.y, b.y)), 0};
        (void)w;
    }

    // How many units project inside the viewport (the figure says "on screen").
    int OnScreen() const {
        int n = 0;
        for (TunitBalise* u : Units) {
            TD3DVector p, s;
            float w = 0;
            u->GetPosition(p);
            n += Camera->ProjectToScreen(p, s, w) && s.x >= 0 && s.y >= 0 && s.x < float(kViewWidth) &&
                 s.y < float(kViewHeight);
        }
        return n;
    }

    TPickAnswer PickAt(int i) {
        SetCurrentUserInputState(Cursors[size_t(i) % Cursors.size()]);
        Pick->PickUnits();
        return {Pick->GetUnitUnderMouse(), Pick->GetTargetUnitUnderMouse()};
    }

    // Every unit's box through the camera: its eight corners projected, the cursor tested against
    // their screen rectangle; then the nearest projected position, and the nearest not a friend.
    TPickAnswer BruteAt(int i) {
        TD3DVector mouse{0, 0, 0};
        Cursors[size_t(i) % Cursors.size()]->GetMousePosition(mouse);
        const float mx = std::clamp(mouse.x, 0.0f, float(kViewWidth)), my = std::clamp(mouse.y, 0.0f, float(kViewHeight));
        TPickAnswer best;
        float under = 0, target = 0;
        for (TunitBalise* u : Units) {
            if (u->IsXalDead() || !u->IsVisible()) continue;
            auto* type = static_cast<TTypeWarrior*>(u->GetUnitType());
            if (!static_cast<TSoldatCarac*>(type->SoldatCarac)->Selectionnable) continue;
            TD3DVector p, s;
            float w = 0;
            u->GetPosition(p);
            const TD3DVector c{p.x, p.y, p.z + 100};
            if (!Camera->ProjectToScreen(c, s, w)) continue;
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            bool front = true;
            for (int k = 0; k < 8 && front; ++k) {
                const TD3DVector q{c.x + (k & 1 ? 50.0f : -50.0f), c.y + (k & 2 ? 50.0f : -50.0f),
                                   c.z + (k & 4 ? 100.0f : -100.0f)};
                front = Camera->ProjectToScreen(q, s, w);
                x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
            }
            if (!front || mx < x0 || mx > x1 || my < y0 || my > y1) continue;
            if (!Camera->ProjectToScreen(p, s, w)) continue;
            const float d = BenchFastDistance(s, mouse);
            if (!best.Under || d < under) best.Under = u, under = d;
            if (!TCamp::AreFriends(Player, u->GetCamp()) && (!best.Target || d < target)) best.Target = u, target = d;
        }
        if (!best.Target) best.Target = best.Under;
        return best;
    }

    // A turn's mouse: moves across the crowd, a left drag over part of it from the 20th snapshot
    // to the 40th, then moves again; recorded, swapped and replayed.
    void PlayTurn(int turn) {
        const float t = float(turn % 16) / 16.0f;
        auto at = [&](int k) {
            const float f = float(k) / float(kSnapshotsPerTurn - 1);
            const float x = CrowdMin.x + (CrowdMax.x - CrowdMin.x) * (0.1f + 0.8f * f);
            const float y = CrowdMin.y + (CrowdMax.y - CrowdMin.y) * (0.2f + 0.6f * t + 0.1f * std::sin(6 * f));
            return intptr_t(int(x) | (int(y) << 16));
        };
        for (int k = 0; k < kSnapshotsPerTurn; ++k) {
            const uint32_t id = k == 20 ? platform::kMsgLButtonDown : k == 40 ? platform::kMsgLButtonUp
                                                                              : platform::kMsgMouseMove;
            UserInputWindowProc({id, k >= 20 && k < 40 ? 1 : 0, at(k)});
        }
        TUserInputStateBufferSwapper* swapper = TUserInputStateBufferSwapper::Global();
        swapper->SwapBuffers();
        swapper->ReplayStates();
    }

    int Selected() const {
        TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
        return h && h->GetSelectedUnits() ? h->GetSelectedUnits()->Count() : 0;
    }

    TBenchLandClick LandClick;
    TUserInputDependantCallbackObject* LandClickNode = nullptr;
    TCamp* Player = nullptr;
    TCamp* Enemy = nullptr;
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    TBoxTreeHead* Tree = nullptr;
    TBenchGround* Ground = nullptr;
    TTourInfoPickKardun* Pick = nullptr;
    THelperSelection* Helper = nullptr;
    std::vector<TunitBalise*> Units;
    std::vector<TUserInputStateOnCreationTime*> Cursors;
    TD3DVector CrowdMin{0, 0, 0}, CrowdMax{0, 0, 0};
};

// Cursor positions a timing goes through: the 1,000-unit crowd's picks are quick.
int PicksFor(int units) { return units >= 10000 ? 64 : 256; }

// CPU seconds of `picks` picks (the game's or the brute force's) on a fresh scene.
double TimePicks(int units, bool brute) {
    TPickScene scene(units);
    const int picks = PicksFor(units);
    const double t0 = CpuSeconds();
    for (int i = 0; i < picks; ++i) benchmark::DoNotOptimize(brute ? scene.BruteAt(i) : scene.PickAt(i));
    return CpuSeconds() - t0;
}

// CPU seconds of the fourth turn (the first three warm the selection's lists up).
double TimeTurn(int units) {
    TPickScene scene(units);
    for (int turn = 0; turn < 3; ++turn) scene.PlayTurn(turn);
    const double t0 = CpuSeconds();
    scene.PlayTurn(3);
    return CpuSeconds() - t0;
}

void BM_PickUnits(benchmark::State& state) {
    const int units = int(state.range(0));
    for (auto _ : state) state.SetIterationTime(TimedInFreshProcess([units] { return TimePicks(units, false); }) / PicksFor(units));
}
void BM_PickUnitsBruteForce(benchmark::State& state) {
    const int units = int(state.range(0));
    for (auto _ : state) state.SetIterationTime(TimedInFreshProcess([units] { return TimePicks(units, true); }) / PicksFor(units));
}
void BM_TurnOf60Snapshots(benchmark::State& state) {
    const int units = int(state.range(0));
    for (auto _ : state) state.SetIterationTime(TimedInFreshProcess([units] { return TimeTurn(units); }));
}
BENCHMARK(BM_PickUnits)->Arg(kCrowds[0])->Arg(kCrowds[1])->ArgName("units")->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickUnitsBruteForce)->Arg(kCrowds[0])->Arg(kCrowds[1])->ArgName("units")->UseManualTime()
    ->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnOf60Snapshots)->Arg(kCrowds[0])->Arg(kCrowds[1])->ArgName("units")->UseManualTime()
    ->Iterations(3)->Unit(benchmark::kMillisecond);

std::string Spread(const std::vector<double>& v) {
    if (v.empty()) return "n/a";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f (%.2f-%.2f)", MedianOf(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return buf;
}

void Summary() {
    std::printf("\nThe unit under the cursor (%d paired rounds, each side in a fresh process, CPU time): the game's "
                "pick against projecting every unit's box;\nratio pick/brute (median, min-max; below 1: the pick "
                "faster). Every cursor position's two answers (unit under the cursor, target) compared.\n",
                kRounds);
    std::printf("%-8s %10s %8s %10s %10s %22s %20s %12s\n", "units", "on screen", "picks", "pick us", "brute us",
                "pick/brute", "answers differ", "drag selects");
    for (int units : kCrowds) {
        // The agreement, in a child of its own: every position, both ways.
        int pipeFds[2];
        int differ = -1, onScreen = -1, hits = -1, selected = -1;
        if (pipe(pipeFds) == 0) {
            TimedInFreshProcess([&] {
                TPickScene scene(units);
                int figures[4] = {0, scene.OnScreen(), 0, 0};
                for (int i = 0; i < int(scene.Cursors.size()); ++i) {
                    const TPickAnswer a = scene.PickAt(i), b = scene.BruteAt(i);
                    figures[0] += !(a == b);
                    figures[2] += a.Under != nullptr;
                }
                // The turn's drag selects: the replay reached the selection.
                scene.PlayTurn(0);
                figures[3] = scene.Selected();
                (void)!write(pipeFds[1], figures, sizeof figures);
                return 1.0;
            });
            int figures[4] = {-1, -1, -1, -1};
            if (read(pipeFds[0], figures, sizeof figures) == sizeof figures)
                differ = figures[0], onScreen = figures[1], hits = figures[2], selected = figures[3];
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        const int picks = PicksFor(units);
        const TPairedTimes t = RunPairedRounds({{"pick", [units] { return TimePicks(units, false); }},
                                                {"brute", [units] { return TimePicks(units, true); }}},
                                               kRounds);
        char differText[48];
        std::snprintf(differText, sizeof differText, "%d of 256 (%d hit)", differ, hits);
        std::printf("%-8d %10d %8d %10.2f %10.2f %22s %20s %12d\n", units, onScreen, picks,
                    t.Median("pick") / picks * 1e6, t.Median("brute") / picks * 1e6, RatioText(t, "pick", "brute").c_str(),
                    differText, selected);
    }

    std::printf("\nA turn of %d mouse snapshots (a drag over the crowd from the 20th to the 40th) through every input "
                "dependant, recorded, swapped and replayed\n(%d rounds, each in a fresh process): its CPU time and "
                "its share of the %.0f ms of a turn (median, min-max)\n",
                kSnapshotsPerTurn, kRounds, kTurnSeconds * 1e3);
    for (int units : kCrowds) {
        const TPairedTimes t = RunPairedRounds({{"turn", [units] { return TimeTurn(units); }}}, kRounds);
        std::vector<double> shares;
        for (double s : t.Seconds[0])
            if (s > 0) shares.push_back(s / kTurnSeconds);
        std::printf("%-8d turn %8.2f ms   turn/50 ms %s\n", units, t.Median("turn") * 1e3, Spread(shares).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksThenSummary(argc, argv, &Summary); }

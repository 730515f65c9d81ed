// What units cost on the map. First, 1,000 foot soldiers built through their type's factory
// (the unit, its fighting position, grids, scene visibility, path handler, characteristics)
// against the least a unit costs: minimal markers made at the same points. Second, the fog of
// war over 2,000 enemy units: each turn 50 world cases enter the local camp's vision and those
// seen last more than 10 s ago leave it, about 100 case events a turn, each refreshing only the
// units filed in its case, against asking every unit whether it is shown each turn. Both end on
// the same shown set (checked). Figures are paired rounds in fresh processes, medians, spread
// and ratios printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

#include "bench/BenchPairedRounds.h"
#include "units/UnitsClasses.h"
#include "effects/EffectsClasses.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "units/combat/SoldatCarac.h"
#include "units/factories/WarriorKreator.h"
#include "units/fog/FogOfWarManager.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/path/PathCaseTypes.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

constexpr int kInfantry = 1000;
constexpr int kFogUnits = 2000;
constexpr int kCases = 128;  // the world is 128 × 128 cases of 680 units
constexpr int kTurns = 400;  // 20 s of 50 ms turns
constexpr double kTurnSeconds = 0.05;
constexpr int kEnteringPerTurn = 50;

TD3DVector InfantryPoint(int i) { return {100.0f + float(i % 40) * 500.0f, 100.0f + float(i / 40) * 500.0f, 0}; }
TD3DVector FogPoint(int i) {
    return {float((i * 7919) % (kCases * 680 - 200) + 100), float((i * 104729) % (kCases * 680 - 200) + 100), 0};
}

struct TBenchWorld {
    TBenchWorld() {
        RegisterClassesUpToUnits();
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        Flags = XalNew<TCFFlags>();
        Flags->FGameTime = 100;
        Db = XalNew<TQDLDatabase>();
        ResetUnitXalList();
        TCamp::InitCamps();
        Rouge = TCamp::CreateNamed("Rouge", 0);
        Bleu = TCamp::CreateNamed("Bleu", 0);
        WorldContext().LocalCamp = Rouge;
        Map = XalNew<TMapInfo>();
        auto* ground = XalNew<THighFieldCaracConstant>();
        ground->Width = ground->Height = kCases + 1;
        ground->Value = 600;
        Map->HighField = ground;
        Map->NbCaseX = Map->NbCaseY = kCases;
        Map->HauteurMer = 500;
        Map->DifferenceAltitudePourPenteFaible = 50;
        Map->DifferenceAltitudePourPenteForte = 200;
        World = TGameWorld::Create(Map);
        World->BuildGrids();
        World->BuildCases();
        World->BuildPathCases();
        CreateAllKreators();
        Fog = XalNew<TFogOfWarManager>();
        Infantry = XalNew<TTypeWarrior>();
        Infantry->WarriorKreator = TWarriorKreator::FindKreatorByName("WKMarine");
        auto* carac = XalNew<TSoldatCarac>();
        carac->PV = 40;
        carac->Detectable = carac->Blessable = carac->Visualisable = carac->Selectionnable = true;
        Infantry->SoldatCarac = carac;
        Infantry->MouvementDescriptor = TMouvementDescriptor::Create();
    }
    TCFFlags* Flags = nullptr;
    TQDLDatabase* Db = nullptr;
    TCamp* Rouge = nullptr;
    TCamp* Bleu = nullptr;
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TFogOfWarManager* Fog = nullptr;
    TTypeWarrior* Infantry = nullptr;
};

// The process keeps it: each timing runs in a child forked from this state.
TBenchWorld& Bench() {
    static TBenchWorld* world = new TBenchWorld;
    return *world;
}

// ---- building ----

double BuildInfantry() {
    TBenchWorld& w = Bench();
    const double t0 = CpuSeconds();
    for (int i = 0; i < kInfantry; ++i)
        benchmark::DoNotOptimize(
            w.Infantry->CreateUnit(InfantryPoint(i), WorldContext().WorldFloor, nullptr, i % 2 ? w.Rouge : w.Bleu));
    return CpuSeconds() - t0;
}

double BuildMinimalMarkers() {
    TBenchWorld& w = Bench();
    const double t0 = CpuSeconds();
    for (int i = 0; i < kInfantry; ++i)
        benchmark::DoNotOptimize(
            TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>(InfantryPoint(i), i % 2 ? w.Rouge : w.Bleu, {1, 0, 0}));
    return CpuSeconds() - t0;
}

// ---- fog of war ----

struct TFogRun {
    std::vector<TunitBalise*> Units;
    std::vector<TMobilePositionGW*> Positions;
};

// The enemy units, their positions in view (so that being visible is being shown), detected
// for good, and the fog on; the local camp sees nothing yet.
TFogRun MakeFogUnits() {
    TBenchWorld& w = Bench();
    w.Flags->FUseFogOfWar = w.Flags->FFogOfWarOption = true;
    w.Rouge->CreateQuadTrees(10, 10, 10, 10, 10);
    TFogRun run;
    for (int i = 0; i < kFogUnits; ++i) {
        TunitBalise* u = w.Infantry->CreateUnit(FogPoint(i), WorldContext().WorldFloor, nullptr, w.Bleu);
        auto* view = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
        view->CreateWithProxy(u->GetMobilePosition(), XalNew<TVirtualVisibleMatrixDependent>());
        view->SetInViewZone(true);
        static_cast<TUnitBaliseWarrior*>(u)->SetTimeDetected(1e9);
        run.Units.push_back(u);
        run.Positions.push_back(dynamic_cast<TMobilePositionGW*>(u->GetMobilePosition()));
    }
    return run;
}

// Plays the turns; `onEvent(row, column)` follows each case entering or leaving the vision,
// `onTurn()` ends each turn. The same cases every run (fixed seed).
template <class Event, class Turn> void PlayFogTurns(Event onEvent, Turn onTurn) {
    TBenchWorld& w = Bench();
    TQuadTreeHead* vision = w.Rouge->GetVisionQuadTree();
    std::deque<std::pair<double, std::pair<int, int>>> marked;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(kCases));
    };
    for (int k = 0; k < kTurns; ++k) {
        w.Flags->FGameTime += kTurnSeconds;
        const double now = w.Flags->FGameTime;
        for (int e = 0; e < kEnteringPerTurn; ++e) {
            const int row = next(), column = next();
            vision->MarkCell(row, column);
            marked.push_back({now, {row, column}});
            onEvent(row, column);
        }
        while (!marked.empty() && marked.front().first < now - 10.0) {
            onEvent(marked.front().second.first, marked.front().second.second);
            marked.pop_front();
        }
        onTurn();
    }
}

// Events: each refreshes the units of its case. Answers the seconds and fills the shown set.
double FogByCaseEvents(std::vector<char>* shown) {
    TFogRun run = MakeFogUnits();
    const double t0 = CpuSeconds();
    PlayFogTurns([](int row, int column) { TFogOfWarQuadTreeEventHandler::UpdateCase(row, column); }, [] {});
    const double seconds = CpuSeconds() - t0;
    if (shown)
        for (TMobilePositionGW* p : run.Positions) shown->push_back(p->IsVisible() ? 1 : 0);
    return seconds;
}

// Asking: every unit, every turn.
double FogByAskingEveryUnit(std::vector<char>* shown) {
    TFogRun run = MakeFogUnits();
    std::vector<char> last(run.Units.size(), 0);
    const double t0 = CpuSeconds();
    PlayFogTurns([](int, int) {},
                 [&] {
                     for (size_t i = 0; i < run.Units.size(); ++i) last[i] = run.Units[i]->IsShown() ? 1 : 0;
                 });
    const double seconds = CpuSeconds() - t0;
    if (shown) *shown = last;
    return seconds;
}

void BM_Build1000Infantry(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(TimedInFreshProcess(BuildInfantry));
}
BENCHMARK(BM_Build1000Infantry)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Build1000MinimalMarkers(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(TimedInFreshProcess(BuildMinimalMarkers));
}
BENCHMARK(BM_Build1000MinimalMarkers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void Summary() {
    Bench();
    const TPairedTimes build = RunPairedRounds({{"factory", BuildInfantry}, {"minimal", BuildMinimalMarkers}}, 9);
    std::printf("\n%d units built (median of 9 paired rounds): factory %.1f ms, minimal markers %.1f ms, "
                "ratio factory/minimal %s\n",
                kInfantry, build.Median("factory") * 1e3, build.Median("minimal") * 1e3,
                RatioText(build, "factory", "minimal").c_str());

    // The two ways agree on who is shown at the end: in one child, the positions the events
    // left visible against asking the same units.
    const double same = TimedInFreshProcess([] {
        std::vector<char> byEvents;
        FogByCaseEvents(&byEvents);
        size_t shownCount = 0, units = 0, mismatches = 0;
        for (char c : byEvents) shownCount += size_t(c);
        for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
            auto* u = static_cast<TunitBalise*>(n->GetData());
            auto* p = dynamic_cast<TMobilePositionGW*>(u->GetMobilePosition());
            if (!p || u->GetCamp() != Bench().Bleu) continue;
            mismatches += size_t(p->IsVisible() != u->IsShown());
            ++units;
        }
        std::printf("fog of war: %zu of %zu units shown at the end, %zu differ from asking each unit\n", shownCount,
                    units, mismatches);
        std::fflush(stdout);
        return mismatches == 0 && units == size_t(kFogUnits) ? 1.0 : -1.0;
    });
    const bool agree = same > 0;
    const TPairedTimes fog = RunPairedRounds({{"events", [] { return FogByCaseEvents(nullptr); }},
                                              {"asking", [] { return FogByAskingEveryUnit(nullptr); }}},
                                             9);
    std::printf("fog of war, %d units, %d turns, ~%d case events a turn (median of 9 paired rounds): "
                "case events %.1f ms, asking every unit %.1f ms, ratio events/asking %s; same shown set: %s\n",
                kFogUnits, kTurns, 2 * kEnteringPerTurn, fog.Median("events") * 1e3, fog.Median("asking") * 1e3,
                RatioText(fog, "events", "asking").c_str(), agree ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksThenSummary(argc, argv, &Summary); }

// The AI deciders' cost: 1,000 warriors, each with the demo fighters' tree (move, flee, three
// shoot lists, approach, keep to the order) and four enemies in its scanner's lists, all decide
// in one turn: the worst turn, as every decider may come due together. Its CPU time is set
// against the 50 ms a turn lasts over 15 rounds, median and spread printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/BenchPairedRounds.h"
#include "units/UnitsClasses.h"
#include "effects/EffectsClasses.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "units/UnitsClasses.h"
#include "units/ai/Decideur.h"
#include "units/ai/DecisionDescriptor.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/units/Camp.h"

namespace {

constexpr int kUnits = 1000;
constexpr double kTurnSeconds = 0.05;

struct TArmy {
    std::vector<TMarine*> Units;
    std::vector<TMarine*> Enemies;
    TTypeWarrior* Type = nullptr;
};

TMarine* Warrior(TTypeWarrior* type, TCamp* camp, const TD3DVector& at) {
    auto* u = TUnitBaliseWarrior::CreateFromType<TMarine>(type);
    u->SetCampField(camp);
    u->SetMobilePosition(TMobilePosition::CreateAt(TMobilePositionMinimal::StaticClass(), u, at));
    return u;
}

TDecisionDescriptor* DemoTree() {
    auto* root = XalNew<TDecisionDescriptorPriorite>();
    root->DecisionDescriptorList = XalNew<TNewList>();
    auto add = [&](TDecisionDescriptor* d) { root->DecisionDescriptorList->Add(d); };
    add(XalNew<TDecisionDescriptorMove>());
    auto* flee = XalNew<TDecisionDescriptorFuitMenace>();
    flee->DistanceEnCasePourFuite = 3;
    flee->DistanceEnCasePourRetour = 6;
    add(flee);
    for (TDecisionDescriptorAvecPorteeTir* shoot :
         std::initializer_list<TDecisionDescriptorAvecPorteeTir*>{XalNew<TDecisionDescriptorTirCiblePrioritaireEnVisionDirecte>(),
                                                                  XalNew<TDecisionDescriptorTirCiblePreferentielleEnVisionDirecte>(),
                                                                  XalNew<TDecisionDescriptorTirCibleMoyenneEnVisionDirecte>()}) {
        shoot->PorteeTirEnCase = 5;
        add(shoot);
    }
    auto* approach = XalNew<TDecisionDescriptorApprocheCibleMoyenneEnVisionIndirecte>();
    approach->PorteeTirEnCase = 5;
    approach->SelectHorsDePortee = true;
    add(approach);
    add(XalNew<TDecisionDescriptorMoveAndAttackAlwaysTrue>());
    return root;
}

TArmy* BuildArmy(TCamp* blue, TCamp* red) {
    auto* army = new TArmy;
    army->Type = XalNew<TTypeWarrior>();
    auto* carac = XalNew<TSoldatCarac>();
    carac->PV = 40;
    carac->Detectable = carac->Blessable = true;
    army->Type->SoldatCarac = carac;
    auto* micro = XalNew<TIAMicroDescriptor>();
    micro->DecisionDescriptor = DemoTree();
    army->Type->IAMicroDescriptor = micro;
    for (int i = 0; i < kUnits; ++i) {
        const TD3DVector at{float(i % 40) * 700, float(i / 40) * 700, 0};
        TMarine* u = Warrior(army->Type, blue, at);
        CreateDeciderForUnit(u, false);
        u->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(u));
        // Two enemies in reach, two seen farther off.
        for (int k = 0; k < 4; ++k) {
            TMarine* e = Warrior(army->Type, red, {at.x + 500.f + 900.f * float(k), at.y + 300, 0});
            army->Enemies.push_back(e);
            u->GetFacadeEnnemyScanner()
                ->GetList(k < 2 ? TFacadeEnnemyScanner::MoyenneAPortee : TFacadeEnnemyScanner::MoyenneVue)
                ->Add(e);
        }
        dynamic_cast<TUnitBaliseIntelligenceDecideur*>(u->GetDecider())->SetBehaviourActive(true);
        army->Units.push_back(u);
    }
    return army;
}

double DecideAll(TArmy* army) {
    const double start = CpuSeconds();
    for (TMarine* u : army->Units) dynamic_cast<TUnitBaliseIntelligenceDecideur*>(u->GetDecider())->Decide();
    return CpuSeconds() - start;
}

struct TWorldForBench {
    TWorldForBench() {
        RegisterClassesUpToUnits();
        CreateXalGCSingletons();
        Flags = XalNew<TCFFlags>();
        Flags->FGameTime = 100;
        TCamp::InitCamps();
        Blue = TCamp::CreateNamed("Bleu", 0);
        Red = TCamp::CreateNamed("Rouge", 0);
        Army = BuildArmy(Blue, Red);
    }
    TCFFlags* Flags = nullptr;
    TCamp* Blue = nullptr;
    TCamp* Red = nullptr;
    TArmy* Army = nullptr;
};

// The process keeps it: the figures, not the release, are what the benchmark is about.
TWorldForBench& World() {
    static TWorldForBench* world = new TWorldForBench;
    return *world;
}

void BM_DeciderTurn1000(benchmark::State& state) {
    TWorldForBench& w = World();
    for (auto _ : state) {
        ++w.Flags->FTurnNumber;
        benchmark::DoNotOptimize(DecideAll(w.Army));
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_DeciderTurn1000)->Unit(benchmark::kMillisecond);

// Rounds in this process, the turn's budget as the reference: a forked child would spend its
// first pass copying the pages the deciders touch, which no game turn does.
void BM_DeciderTurnAgainstBudget(benchmark::State& state) {
    TWorldForBench& w = World();
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (int round = 0; round < 15; ++round) {
            ++w.Flags->FTurnNumber;
            ratios.push_back(DecideAll(w.Army) / kTurnSeconds);
        }
    }
    std::printf("1,000 deciders in one turn / the 50 ms turn: %.3f (%.3f-%.3f)\n", MedianOf(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    state.counters["turn_share"] = MedianOf(ratios);
}
BENCHMARK(BM_DeciderTurnAgainstBudget)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }

/*
 * Builds a complete small game world for movement tests from the duel map's data files and
 * supplies a walking unit whose answers a test can set. SetUp copies the map files into the test's
 * folder, loads them, then runs the registered start-up rows that create the world, path cells and
 * path controller. NewWalker puts units on that ground, and Turn moves the clock, the move layer
 * and the path controller forward together. TearDown takes the world apart in a fixed order, with
 * Collect draining killed objects between stages. World, layer and clock are reached through
 * globals, so each test has to leave them cleared for the next.
 */
#pragma once
// The duel arena's game world as the game's start-up rows build it (world, path cells, macro
// graph and cache, path controller, altitude and free-position helpers), a move layer, a clock,
// and walking units filed in the world's cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "app/tasks/CalqueTask.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/CFFlags.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/WorldSteps.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/movement/EnnemyScanner.h"
#include "world/movement/GameWorldIterators.h"
#include "world/movement/MovementSteps.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/WayPathHandler.h"
#include "world/movement/WayPathUnit.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathSteps.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

// A walker on the world grid; it answers the movement questions with values a test may set.
// A fighter filed in its world case, as the units' positions are.
class TDuelWalker : public TUnitBaliseGeneric, public virtual IIWayPathUnit, public virtual IIWarriorUnit,
                    public virtual IIScannerUnit {
    XAL_CLASS(TDuelWalker, TUnitBaliseGeneric)
public:
    // Both grid services are attached as soon as the position exists, so a walker is on the grid
    // before its first submit.
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        auto* p = TMobilePosition::CreateAt<TMobilePositionMinimal>(this, point);
        TServiceGrid::CreateFor<TServiceGridGW>(p);
        TServiceGrid::CreateFor<TServiceGridScanner>(p);
        return p;
    }
    // The walker owns its facade: a test allocates one and assigns it, and it is freed here ahead
    // of the base class's own resources.
    void ReleaseResources() override {
        XalFreeAndNil(Facade);
        TUnitBaliseGeneric::ReleaseResources();
    }
    bool GetScannerParams(TScannerParams& out) override {
        out = Scanner;
        return true;
    }
    const void* GetUnitIACategory() override { return Category; }
    bool IsBlessable() override { return true; }
    TFacadeEnnemyScanner* GetFacadeEnnemyScanner() override { return Facade; }
    float ApplyLimiteDistanceDeVisionFOW(float d) override { return d; }
    float ApplyLimiteDistanceDeVisionReaction(float d) override { return d; }
    bool IsConfused() override { return false; }
    bool IsDetectable() override { return Detectable; }
    bool IsInvisibleFor(int32_t) override { return Invisible; }
    // Without an override this is the same "Soldat" evaluator that Walkable asks, so path search
    // and test check agree on which cells can be entered.
    TPathControlerCaseEvaluator* GetPathControlerCaseEvaluator() override {
        return Evaluator ? Evaluator : FindPathCaseEvaluator("Soldat");
    }
    void GetMouvement(TWayPathMovement& out) override { out = Mouvement; }
    bool IsToujoursVolant() override { return Volant; }
    bool IsLobotomise() override { return Lobotomise; }
    float ApplyMultiplicateurVitesse(float speed) override { return speed; }
    float GetAnimSpeed() override { return 0; }
    // Only positions arriving through this interface are counted; NewWalker places units with
    // WalkerSubmit directly, so a fresh walker still has Submitted at 0.
    void SubmitPosition(const TD3DVector& point, const TD3DVector& heading, double, TPlancher* floor) override {
        ++Submitted;
        WalkerSubmit(point, heading, floor);
    }
    void TakeLift(TPathControlerCase*) override {}
    int32_t GetEncombrementEnFormation() override { return 1; }
    bool GiveOrderAgain() override { return false; }

    void WalkerSubmit(const TD3DVector& point, const TD3DVector& heading, TPlancher* floor) {
        TMobilePosition* p = GetMobilePosition();
        // The floor is switched before the point is set, so the new position is applied on the
        // right floor. A null floor keeps the current one.
        if (floor && p->GetPlancher() != floor) p->SetPlancher(floor);
        p->SetPositionAndOrientation(point, heading);
    }

    TWayPathMovement Mouvement;
    bool Volant = false;
    bool Lobotomise = false;
    bool Detectable = true;
    TPathControlerCaseEvaluator* Evaluator = nullptr;
    TScannerParams Scanner;
    const void* Category = nullptr;
    TFacadeEnnemyScanner* Facade = nullptr;
    bool Invisible = false;
    int Submitted = 0;
};

// A derived SetUp calls this one first, because camps and walkers need the world it builds. Path
// handlers a test makes go before this TearDown releases the path controller, as CrowdTest does.
class DuelArenaFixture : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        // FFlags stays null when global flags already exist, so TearDown frees only flags created
        // here. The time is reset to 1 either way.
        FFlags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        CFFlags()->FGameTime = 1;
        for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF",
                                "Data/Cartes/MapDuel/MacroBlockGraph.qdl"}) {
            std::string bytes;
            const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
            // A fatal failure here ends SetUp and GoogleTest skips the test body, but TearDown
            // still runs, with FLayer and FModule still null.
            ASSERT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
            Write(rel, bytes);
        }
        TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
        EnsurePathCaseTypes();
        for (const char* t : kTopologies) FDb->AddObject(std::string("PathControlerCaseTopology/") + t, FindPathCaseTopology(t));
        TQDLDatabase_Load::Global()->LoadFileInNamespace("MacroBlockGraph", "Data\\Cartes\\MapDuel\\MacroBlockGraph.qdl");
        ResetUnitXalList();
        RegisterWorldSteps(FRegistry);
        FModule = XalNew<TXalCluster>();
        for (const char* row :
             {"path-case topologies and evaluators", "TGameWorld from CarteInfo/MapInfo, its four preparation steps",
              "THelperSpiraleGameWorld and THelperAltitude", "TPathControlerKardun over TPathControlerCaseOccupationKardun",
              "path cells of every case", "macro-block graph, path cache, path controller on macro-blocks",
              "the spatial iterators", "scanner-tree root"}) {
            // Rows are found by their exact text and run in the listed order; a renamed row stops
            // the set-up here and the message names it.
            const TModuleStepRegistry::TBinding* b = FRegistry.Find(row);
            ASSERT_NE(b, nullptr) << row;
            b->Run(*FModule);
        }
        ASSERT_TRUE(CurrentGameWorld());
        FLayer = XalNew<TCalqueTask>(nullptr, "ZODOZ OrderMoveWithPilote");
        WorldContext().Movement.MoveLayer = FLayer;
    }
    void TearDown() override {
        // The shared pointer is cleared before FLayer is freed below, so nothing can reach a dead
        // layer through the context.
        WorldContext().Movement.MoveLayer = nullptr;
        ReleasePathControler();
        ReleaseMovementHelpers();
        ReleaseSpatialIterators();
        KillMapUnits();
        Collect();
        // The camps the tests made, once no unit is in them; the map the set-up loaded.
        if (TNewList* camps = WorldContext().CampList)
            for (int i = camps->GetCount() - 1; i >= 0; --i) XalFree(camps->GetItem(i));
        XalFree(FLayer);
        XalFree(CurrentGameWorld());
        XalFree(FDb->FindObject("CarteInfo/MapInfo"));
        XalFree(FModule);
        Collect();
        XalFree(TCacheMacroBlockPath::Global());
        FDb->KillNamespace("MacroBlockGraph");  // the blocks the set-up loaded, once no path uses them
        FDb->RemoveNamespace("CarteInfo");
        for (const char* t : kTopologies) FDb->ForgetObject(FindPathCaseTopology(t));
        XalFree(FFlags);
        GridFixture::TearDown();
    }
    static void Collect() {
        TXalGC_ForKillObject* gc = XalGC_ForKillObjectInstance();
        // The bound is inclusive, so this makes Delay() + 2 steps: a delay of 3 gives 5, enough to
        // outlast the wait of an object killed just before.
        for (int i = 0; i <= gc->Delay() + 1; ++i) gc->Step();
    }
    // One game turn of 50 ms: the handlers' layer, then the path controller.
    void Turn(double seconds = 0.05) {
        // Time moves first, so handlers run by the layer already see the new time. At the default
        // step, 6000 turns are 300 seconds of game time.
        CFFlags()->FGameTime += seconds;
        FLayer->Run();
        if (TPathControler* c = TPathControler::Global()) c->DoWork();
    }
    static TPlancherGameWorld* Ground() { return CurrentGameWorld()->GetPlancher(); }
    // Cases are 680 wide: case (4, 5) has its centre at 3060, 3740. The height is left at 0, and
    // NewWalker replaces it with the ground's altitude.
    static TD3DVector CaseCentre(int i, int j) { return {i * 680.0f + 340, j * 680.0f + 340, 0}; }
    static TDuelWalker* NewWalker(const TD3DVector& at) {
        TDuelWalker* u = TunitBalise::CreateInCamp<TDuelWalker>(at, nullptr);
        u->WalkerSubmit(Ground()->ClampInside({at.x, at.y, Ground()->GetAltitude(at)}), kVecX, Ground());
        return u;
    }
    // A unit standing where there is no case counts as not walkable. The unit itself is passed to
    // the evaluator, while its own Evaluator override is not consulted.
    static bool Walkable(TunitBalise* u) {
        TD3DVector p;
        u->GetPosition(p);
        TPathControlerCase* c = Ground()->GetCaseAt(p);
        return c && FindPathCaseEvaluator("Soldat")->IsCasePassable(c, u);
    }

    static constexpr const char* kTopologies[] = {"Plaine", "Mer", "PenteForte", "PenteFaible",
                                                  "AscenseurDirect", "AscenseurEchelle", "Plancher"};
    TCFFlags* FFlags = nullptr;
    TModuleStepRegistry FRegistry;
    TXalCluster* FModule = nullptr;
    TCalqueTask* FLayer = nullptr;
};

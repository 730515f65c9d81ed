// Deciders built by the unit factory from a type's decision tree: the tree's choice, the waits
// its leaves propose, target choice among the scanner's lists, flight, camp changes, landing,
// and trees that data gets wrong (a loop, foreign items, a condition without a child).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unordered_set>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "effects/conditions/Condition.h"
#include "foundation/containers/NewList.h"
#include "platform/Random.h"
#include "qdl/db/QDLLoadInstance.h"
#include "tests/units/UnitsFixture.h"
#include "units/ai/AiContext.h"
#include "units/ai/ConditionForDecision.h"
#include "units/ai/Decideur.h"
#include "units/ai/DecisionDescriptor.h"
#include "units/ai/DecisionOutput.h"
#include "units/anim/AnimStateMachine.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/warps/Warp.h"
#include "effects/passages/EffetActionPassage.h"
#include "world/movement/WayPathHandler.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathControlerCase.h"

namespace {

// Draws the middle of every range: no jitter above 0.4 s, a tenth below.
class TMiddleRandom : public TXalRandomGenerator {
public:
    int32_t Next(int32_t range) override { return range > 0 ? range / 2 : 0; }
};

// A machine that flies for ever.
class TAiTestFlyingMachine : public TAnimStateMachine {
    XAL_CLASS(TAiTestFlyingMachine, TAnimStateMachine)
public:
    bool IsToujoursVolant() override { return true; }
};
XAL_IMPLEMENT_CLASS(TAiTestFlyingMachine)

// Refuses the cell holding one point, accepts every other.
class TAiTestEvaluator : public TPathControlerCaseEvaluator {
    XAL_CLASS(TAiTestEvaluator, TPathControlerCaseEvaluator)
public:
    bool EvaluateCase(TPathControlerCase* cell, TKillableXalObject*, float& cost, bool& occupied) override {
        cost = 1;
        occupied = false;
        return std::hypot(cell->GetCentreX() - Refused.x, cell->GetCentreY() - Refused.y) > 250;
    }
    TD3DVector Refused{};
};
XAL_IMPLEMENT_CLASS(TAiTestEvaluator)

// A carrier: its units wait in its warp.
class TAiTestCarrierMachine : public TAnimStateMachine, public IIWithWarp {
    XAL_CLASS(TAiTestCarrierMachine, TAnimStateMachine)
public:
    IIWarp* GetWarp() override { return Warp; }
    TWarp* Warp = nullptr;
};
XAL_IMPLEMENT_CLASS(TAiTestCarrierMachine)

// A condition a test switches.
class TAiTestSwitch : public TCondition {
    XAL_CLASS(TAiTestSwitch, TCondition)
public:
    bool Evaluate(TSuperXalObject*) override { return On; }
    bool On = false;
};
XAL_IMPLEMENT_CLASS(TAiTestSwitch)

class DecisionTreeTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        Layer = XalNew<TCalqueTask>(nullptr, std::string("ai"));
        AiContext().Layer = Layer;
        Previous = SetXalRandomGenerator(&Middle);
    }
    void TearDown() override {
        SetXalRandomGenerator(Previous);
        KillAllUnits();
        AiContext() = TAiContext{};
        XalFreeAndNil(Layer);
        FreeTreeItems();
        UnitsFixture::TearDown();
    }
    // The trees' lists only refer to what the tests put in them (data-made lists adopt their
    // items): those go here, each once; a guard gives up what is freed elsewhere, the fixture's
    // conditions and roots, or the items gone with this pass.
    void FreeTreeItems() {
        const std::unordered_set<TSuperXalObject*> fixture(Owned.begin(), Owned.end());
        std::unordered_set<TSuperXalObject*> seen;
        std::vector<TSuperXalObject*> items;
        std::function<void(TSuperXalObject*)> walk = [&](TSuperXalObject* o) {
            if (!o || !seen.insert(o).second) return;
            if (auto* k = dynamic_cast<TDecisionDescriptorContainer*>(o); k && k->DecisionDescriptorList)
                for (int i = 0; i < k->DecisionDescriptorList->GetCount(); ++i) walk(k->DecisionDescriptorList->GetItem(i));
            if (auto* c = dynamic_cast<TDecisionDescriptorCondition*>(o)) {
                walk(c->DecisionDescriptor);
                c->DecisionDescriptor = nullptr;
                if (fixture.count(c->Condition)) c->Condition = nullptr;
            }
            if (!fixture.count(o)) items.push_back(o);
        };
        for (TSuperXalObject* o : Owned) walk(o);
        XalFreeEachOnce(items);
    }

    // A walking, woundable type whose units decide with `root` (freed with the fixture).
    TTypeWarrior* AiType(TDecisionDescriptor* root) {
        TTypeWarrior* t = Type("WKMarine", Carac(true, true, true));
        auto* m = TMouvementDescriptor::Create();
        m->SetMouvementParSeconde(450);
        t->MouvementDescriptor = m;
        auto* micro = XalNew<TIAMicroDescriptor>();
        micro->DecisionDescriptor = root;
        t->IAMicroDescriptor = micro;
        for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(m), static_cast<TSuperXalObject*>(micro), static_cast<TSuperXalObject*>(root)})
            if (o) Owned.push_back(o);
        return t;
    }
    TMarine* Unit(TTypeWarrior* type, TCamp* camp, const TD3DVector& at) {
        return dynamic_cast<TMarine*>(type->CreateUnit(at, Floor(), nullptr, camp));
    }
    static TUnitBaliseIntelligenceDecideurVariable* DeciderOf(TunitBalise* u) {
        auto* g = dynamic_cast<TUnitBaliseGeneric*>(u);
        return g ? dynamic_cast<TUnitBaliseIntelligenceDecideurVariable*>(g->GetDecider()) : nullptr;
    }
    static TDecisionOutputUnit* OutputOf(TunitBalise* u) {
        return dynamic_cast<TDecisionOutputUnit*>(DeciderOf(u)->GetOutputObject());
    }
    static TDecisionDescriptorPriorite* Priorite(std::initializer_list<TSuperXalObject*> items) {
        auto* p = XalNew<TDecisionDescriptorPriorite>();
        p->DecisionDescriptorList = XalNew<TNewList>();
        for (TSuperXalObject* i : items) p->DecisionDescriptorList->Add(i);
        return p;
    }
    static TDecisionDescriptorCondition* Guard(TCondition* condition, TDecisionDescriptor* child) {
        auto* c = XalNew<TDecisionDescriptorCondition>();
        c->Condition = condition;
        c->DecisionDescriptor = child;
        return c;
    }
    void NextTurn() { ++Flags->FTurnNumber; }
    std::string LastDialog() const { return Dialogs.Headless.ShownCount() ? Dialogs.Headless.Last().Text : ""; }

    TCalqueTask* Layer = nullptr;
    TMiddleRandom Middle;
    TXalRandomGenerator* Previous = nullptr;
};

TEST_F(DecisionTreeTest, TheFactoryGivesADeciderToTypesWithATreeOnly) {
    TTypeWarrior* plain = Type("WKMarine", Carac(true, true, true));
    TMarine* without = Unit(plain, Rouge, {1000, 1000, 0});
    TMarine* with = Unit(AiType(Priorite({XalNew<TDecisionDescriptorDoNothing>()})), Rouge, {2000, 1000, 0});
    ASSERT_TRUE(without && with);
    EXPECT_EQ(DeciderOf(without), nullptr);
    ASSERT_NE(DeciderOf(with), nullptr);
    EXPECT_TRUE(DeciderOf(with)->IsBehaviourActive());
    EXPECT_NE(DeciderOf(with)->GetTimer(), nullptr);
    EXPECT_NE(DeciderOf(with)->GetRoot(), nullptr);

    // The timer decides on the decider's layer; switched off, the timer goes.
    Flags->FGameTime += 2;
    Layer->Run();
    EXPECT_NE(DeciderOf(with)->GetLastDecision(), nullptr);
    DeciderOf(with)->SetBehaviourActive(false);
    EXPECT_EQ(DeciderOf(with)->GetTimer(), nullptr);
    EXPECT_EQ(DeciderOf(with)->GetLastDecision(), nullptr);
}

TEST_F(DecisionTreeTest, PrioritiesConditionsAndNilsChooseAsTheTreeSays) {
    auto* on = XalNew<TAiTestSwitch>();
    on->On = true;
    auto* off = XalNew<TAiTestSwitch>();
    Owned.push_back(on);
    Owned.push_back(off);
    auto* falseNothing = XalNew<TDecisionDescriptorDoNothing>();
    falseNothing->AlwaysFalse = true;
    struct Case {
        const char* what;
        TDecisionDescriptor* root;
        const char* chosen;  // nullptr: nothing
    };
    auto* hold = XalNew<TDecisionDescriptorHoldPosition>();  // never possible without the order
    const Case cases[] = {
        {"all impossible", Priorite({falseNothing, hold}), nullptr},
        {"a false guard is passed", Priorite({Guard(off, XalNew<TDecisionDescriptorDoNothing>()),
                                              XalNew<TDecisionDescriptorMoveAndAttackAlwaysTrue>()}),
         "TDecisionMoveAndAttackAlwaysTrue"},
        {"a true guard lets its child", Priorite({Guard(on, XalNew<TDecisionDescriptorDoNothing>()),
                                                  XalNew<TDecisionDescriptorMoveAndAttackAlwaysTrue>()}),
         "TDecisionDoNothing"},
        {"a childless guard chooses nothing", Priorite({Guard(on, nullptr), XalNew<TDecisionDescriptorDoNothing>()}),
         "TDecisionDoNothing"},
        {"nil items are skipped", Priorite({nullptr, XalNew<TDecisionDescriptorDoNothing>()}), "TDecisionDoNothing"},
    };
    float x = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMarine* u = Unit(AiType(c.root), Bleu, {x += 500, 1000, 0});
        ASSERT_NE(DeciderOf(u), nullptr);
        DeciderOf(u)->Decide();
        TDecision* last = DeciderOf(u)->GetLastDecision();
        if (!c.chosen) {
            EXPECT_EQ(last, nullptr);
            // Nothing executed: the wait stays what it was.
            EXPECT_DOUBLE_EQ(DeciderOf(u)->GetCurrentWait(), 1.0);
        } else {
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->GetDebugName(), c.chosen);
        }
    }
}

TEST_F(DecisionTreeTest, ALoopInTheTreeIsRefusedOnceAndTheRestStillDecides) {
    // root → guard → root: the guard's edge back to the root is cut.
    auto* on = XalNew<TAiTestSwitch>();
    on->On = true;
    Owned.push_back(on);
    TDecisionDescriptorPriorite* root = Priorite({});
    TDecisionDescriptorCondition* loop = Guard(on, root);
    root->DecisionDescriptorList->Add(loop);
    root->DecisionDescriptorList->Add(XalNew<TDecisionDescriptorDoNothing>());
    EXPECT_FALSE(root->CheckTree());
    EXPECT_NE(LastDialog().find("TDecisionDescriptorCondition"), std::string::npos) << LastDialog();
    const uint64_t shown = Dialogs.Headless.ShownCount();

    TTypeWarrior* type = AiType(root);
    TMarine* a = Unit(type, Bleu, {1000, 1000, 0});
    TMarine* b = Unit(type, Bleu, {2000, 1000, 0});
    // Checked at load: the builds report nothing more.
    EXPECT_EQ(Dialogs.Headless.ShownCount(), shown);
    for (TMarine* u : {a, b}) {
        DeciderOf(u)->Decide();
        ASSERT_NE(DeciderOf(u)->GetLastDecision(), nullptr);
        EXPECT_EQ(DeciderOf(u)->GetLastDecision()->GetDebugName(), "TDecisionDoNothing");
    }
    loop->DecisionDescriptor = nullptr;  // the root owns the guard, not the other way round
}

TEST_F(DecisionTreeTest, ForeignItemsAndMissingPartsAreReportedAtLoadAndSkipped) {
    auto* foreign = XalNew<TAiTestSwitch>();
    TDecisionDescriptorPriorite* root = Priorite({foreign, XalNew<TDecisionDescriptorDoNothing>()});
    root->XalLoaded();
    EXPECT_EQ(LastDialog(),
              "DecisionDescriptorList ne doit contenir que des TDecisionDescriptor dans TDecisionDescriptorPriorite");
    TMarine* u = Unit(AiType(root), Bleu, {1000, 1000, 0});
    DeciderOf(u)->Decide();
    ASSERT_NE(DeciderOf(u)->GetLastDecision(), nullptr);
    EXPECT_EQ(DeciderOf(u)->GetLastDecision()->GetDebugName(), "TDecisionDoNothing");

    struct Case {
        TDecisionDescriptor* d;
        const char* text;
    };
    auto* flee = XalNew<TDecisionDescriptorFuitMenace>();
    flee->DistanceEnCasePourFuite = 6;
    flee->DistanceEnCasePourRetour = 3;
    auto* range = XalNew<TDecisionDescriptorTirCibleMoyenneEnVisionDirecte>();
    range->PorteeTirEnCase = -1;
    const Case cases[] = {
        {XalNew<TDecisionDescriptorPriorite>(), "Il faut DecisionDescriptorList <> nil dans TDecisionDescriptorPriorite"},
        {XalNew<TDecisionDescriptorCondition>(), "Il faut Condition <> nil dans TDecisionDescriptorCondition"},
        {flee, "Il faut DistanceEnCasePourFuite < DistanceEnCasePourRetour dans TDecisionDescriptorFuitMenace"},
        {range, "Il faut PorteeTirEnCase >= 0 dans TDecisionDescriptorTirCibleMoyenneEnVisionDirecte"},
        {XalNew<TDecisionDescriptorRejoindreCampQuiDomineLaZone>(),
         "Il faut definir RayonEnCase > 0 dans TDecisionDescriptorRejoindreCampQuiDomineLaZone"},
        {XalNew<TDecisionDescriptorApprocheBruitSuspect>(),
         "Il faut definir DistanceReactionEnCase > 0 TDecisionDescriptorApprocheBruitSuspect"},
    };
    for (const Case& c : cases) {
        c.d->XalLoaded();
        EXPECT_EQ(LastDialog(), c.text);
        XalFree(c.d);
    }
}

TEST_F(DecisionTreeTest, ARepeatedMoveOrderWaitsLongerEachTimeUpToOneSecond) {
    TMarine* u = Unit(AiType(Priorite({XalNew<TDecisionDescriptorMove>()})), Bleu, {1000, 1000, 0});
    ASSERT_NE(u->GetWayPathHandlerObject(), nullptr);
    // The new order wakes the decider at once; below 0.4 s the middle draw adds a tenth.
    NextTurn();
    u->SetOrderInterfaceParam(TOrderInterfaceParam::CreateToPointForUnit(u, false, false, false, Floor(), {3000, 3000, 600}));
    EXPECT_NEAR(DeciderOf(u)->GetCurrentWait(), 0.4, 1e-9);
    for (double e : {0.6, 0.9, 1.0, 1.0}) {
        NextTurn();
        DeciderOf(u)->Decide();
        EXPECT_NEAR(DeciderOf(u)->GetCurrentWait(), e, 1e-9);
    }
    EXPECT_EQ(OutputOf(u)->FollowCount, 1);
}

TEST_F(DecisionTreeTest, WaitsAreShorterOnScreenForThePlayersUnitsAndCappedAtTenSeconds) {
    TMarine* u = Unit(AiType(Priorite({XalNew<TDecisionDescriptorDoNothing>()})), Rouge, {1000, 1000, 0});
    TUnitBaliseIntelligenceDecideurVariable* d = DeciderOf(u);
    // Off screen: 40 s becomes the cap.
    NextTurn();
    d->ProposeWait(40);
    EXPECT_DOUBLE_EQ(d->GetCurrentWait(), 10.0);
    // Within one turn the shortest proposal stays.
    d->ProposeWait(3);
    d->ProposeWait(8);
    EXPECT_DOUBLE_EQ(d->GetCurrentWait(), 3.0);

    // On screen: halved, and at most a second for the local player's units before the jitter
    // (whose largest draw adds 0.2 s there); the other camp's units only halve.
    ASSERT_NE(u->GetMobilePosition()->GetModelMobile(), nullptr);
    u->GetMobilePosition()->GetModelMobile()->SetVisible(true);
    ASSERT_TRUE(u->IsVisible());
    struct Case {
        TCamp* camp;
        double proposed, expected;
    };
    for (Case c : {Case{Rouge, 8, 1.0}, Case{Rouge, 1.2, 0.6}, Case{Bleu, 8, 4.0}}) {
        u->SetCampField(c.camp);
        NextTurn();
        d->ProposeWait(c.proposed);
        EXPECT_DOUBLE_EQ(d->GetCurrentWait(), c.expected) << c.proposed;
    }
    // Whatever the draw, the local player's unit on screen waits at most 1.2 s.
    u->SetCampField(Rouge);
    class TTopRandom : public TXalRandomGenerator {
    public:
        int32_t Next(int32_t range) override { return range > 0 ? range - 1 : 0; }
    } top;
    SetXalRandomGenerator(&top);
    NextTurn();
    d->ProposeWait(40);
    EXPECT_DOUBLE_EQ(d->GetCurrentWait(), 1.2);
    SetXalRandomGenerator(&Middle);
}

TEST_F(DecisionTreeTest, FleeingMovesAwayFromNearThreatsAndHoldsBetweenTheTwoDistances) {
    auto* flee = XalNew<TDecisionDescriptorFuitMenace>();
    flee->DistanceEnCasePourFuite = 3;
    flee->DistanceEnCasePourRetour = 6;
    TTypeWarrior* type = AiType(Priorite({flee}));
    TTypeWarrior* enemyType = Type("WKMarine", Carac(true, true, true));
    struct Case {
        float threatCases;
        bool possible, fleeing;
    };
    const Case cases[] = {{2, true, true}, {4.5f, true, false}, {7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threatCases);
        TMarine* u = Unit(type, Bleu, {2040, 2040, 0});
        TMarine* threat = Unit(enemyType, Rouge, {2040 + c.threatCases * 680, 2040, 0});
        u->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(u));
        u->GetFacadeEnnemyScanner()->GetList(TFacadeEnnemyScanner::AEviterAPortee)->Add(threat);
        DeciderOf(u)->Decide();
        auto* chosen = dynamic_cast<TDecisionFuitMenace*>(DeciderOf(u)->GetLastDecision());
        EXPECT_EQ(chosen != nullptr, c.possible);
        if (chosen) {
            EXPECT_EQ(chosen->IsFleeing(), c.fleeing);
        }
        if (c.fleeing) {
            TD3DVector goal{};
            u->GetWayPathHandlerObject()->GetGoalPoint(goal);
            EXPECT_NEAR(goal.x, 2040 - 680, 1);  // one case straight away from the threat
            EXPECT_NEAR(goal.y, 2040, 1);
        }
        u->Kill();
        threat->Kill();
        Collect();
    }
}

TEST_F(DecisionTreeTest, TheNearerTargetIsTakenUnlessItDrawsMoreShootersThanTheFarther) {
    auto* shoot = XalNew<TDecisionDescriptorTirCibleMoyenneEnVisionDirecte>();
    shoot->PorteeTirEnCase = 10;
    TTypeWarrior* type = AiType(Priorite({shoot}));
    TTypeWarrior* enemyType = Type("WKMarine", Carac(true, true, true));
    struct Case {
        const char* what;
        bool nearerFirst;
        int farAttackers, nearAttackers;  // -1: never shot at
        bool nearerChosen;
    };
    const Case cases[] = {
        {"the nearer has no attackers", false, 2, -1, true},
        {"both shot at, one more on the nearer", false, 1, 2, true},
        {"both shot at, two more on the nearer", false, 1, 3, false},
        {"only the nearer is shot at", false, -1, 1, false},
        {"the nearer comes first", true, -1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TD3DVector at{300, 300, 0};
        TMarine* u = Unit(type, Bleu, at);
        TMarine* far = Unit(enemyType, Rouge, {at.x + 5000, at.y, 0});
        TMarine* near = Unit(enemyType, Rouge, {at.x, at.y + 4500, 0});
        std::vector<TunitBalise*> shooters;
        for (auto [target, count] : {std::pair{far, c.farAttackers}, std::pair{near, c.nearAttackers}})
            for (int i = 0; i < count; ++i) {
                TMarine* s = Unit(enemyType, Bleu, {3000, 3000 + 10.f * float(shooters.size()), 0});
                target->EnsureAttackerList()->Add(s);
                shooters.push_back(s);
            }
        u->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(u));
        TFormationList* list = u->GetFacadeEnnemyScanner()->GetList(TFacadeEnnemyScanner::MoyenneAPortee);
        // Add puts at the head: the one added last comes first.
        list->Add(c.nearerFirst ? far : near);
        list->Add(c.nearerFirst ? near : far);
        DeciderOf(u)->Decide();
        EXPECT_EQ(OutputOf(u)->GetShootTarget(), c.nearerChosen ? near : far);
        // 0.2 s, plus the tenth the middle draw adds below 0.4 s.
        EXPECT_NEAR(DeciderOf(u)->GetCurrentWait(), 0.3, 1e-9);
        for (TunitBalise* s : shooters) s->Kill();
        for (TunitBalise* x : {static_cast<TunitBalise*>(u), static_cast<TunitBalise*>(far), static_cast<TunitBalise*>(near)})
            x->Kill();
        Collect();
    }
}

TEST_F(DecisionTreeTest, AUnitAloneAmongOneEnemyCampJoinsIt) {
    auto* join = XalNew<TDecisionDescriptorRejoindreCampQuiDomineLaZone>();
    join->RayonEnCase = 5;
    TTypeWarrior* type = AiType(Priorite({join}));
    TTypeWarrior* other = Type("WKMarine", Carac(true, true, true));
    TMarine* u = Unit(type, Bleu, {2000, 2000, 0});
    for (float dx : {300.f, -300.f, 900.f}) Unit(other, Rouge, {2000 + dx, 2000, 0});
    TMarine* friendFar = Unit(other, Bleu, {2000, 2000 + 4000, 0});
    DeciderOf(u)->Decide();
    EXPECT_EQ(u->GetCamp(), Rouge);
    EXPECT_DOUBLE_EQ(DeciderOf(u)->GetCurrentWait(), 0.5);

    // With one unit of its own camp near, it stays.
    TMarine* v = Unit(type, Bleu, {2000, 2100, 0});
    friendFar->SetPosition({2000, 2200, 0});
    DeciderOf(v)->Decide();
    EXPECT_EQ(v->GetCamp(), Bleu);
    EXPECT_EQ(DeciderOf(v)->GetLastDecision(), nullptr);
}

TEST_F(DecisionTreeTest, AFlyerLandsWithinThreeUnitsOfItsSpot) {
    auto* evaluator = XalNew<TAiTestEvaluator>();
    evaluator->Refused = {1020, 1020, 0};
    Owned.push_back(evaluator);
    auto* land = XalNew<TDecisionDescriptorSePlacerPuisAtterrir>();
    land->PathControlerCaseEvaluator = evaluator;
    land->AnimAction = evaluator;  // any object names the action
    TTypeWarrior* type = AiType(Priorite({land}));
    TMarine* u = Unit(type, Bleu, {1020, 1020, 0});
    auto* machine = XalNew<TAiTestFlyingMachine>();
    Owned.push_back(machine);
    u->SetAnimStateMachine(machine);

    DeciderOf(u)->Decide();
    auto* d = dynamic_cast<TDecisionSePlacerPuisAtterrir*>(DeciderOf(u)->GetLastDecision());
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(d->IsLanded());
    const TD3DVector spot = d->GetSpot();
    EXPECT_GT(std::hypot(spot.x - 1020, spot.y - 1020), 100);

    struct Step {
        float offset;
        bool landed;
    };
    for (Step s : {Step{10, false}, Step{2.5f, true}}) {
        u->SetPosition({spot.x + s.offset, spot.y, 0});
        DeciderOf(u)->Decide();
        EXPECT_EQ(d->IsLanded(), s.landed) << s.offset;
    }
    EXPECT_EQ(OutputOf(u)->ActionCount, 1);
    EXPECT_EQ(OutputOf(u)->LastAction, evaluator);
    u->SetAnimStateMachine(nullptr);
}

// A carrier lets out the first unit of its warp that is whole (a wounded one, or one still being
// built, waits), asking once while the same unit stays chosen and again for the next one; a
// machine without a warp, or a warp with nobody whole, decides nothing.
TEST_F(DecisionTreeTest, ACarrierLetsOutTheFirstWholeUnitOfItsWarp) {
    TTypeWarrior* type = AiType(Priorite({XalNew<TDecisionDescriptorUtiliseUnitInWarp>()}));
    TTypeWarrior* soldier = Type("WKMarine", Carac(true, true, true));
    TMarine* carrier = Unit(type, Bleu, {2000, 2000, 0});
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(DeciderOf(carrier)->GetLastDecision(), nullptr);

    auto* machine = XalNew<TAiTestCarrierMachine>();
    machine->Warp = TWarp::Create(carrier);
    carrier->SetAnimStateMachine(machine);
    TMarine* wounded = Unit(soldier, Bleu, {2100, 2000, 0});
    TMarine* whole = Unit(soldier, Bleu, {2200, 2000, 0});
    for (TMarine* u : {wounded, whole}) machine->Warp->AddUnit(u);
    wounded->GetFightRulesPlugIn()->SetPV(4);
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(OutputOf(carrier)->UtiliseCount, 1);
    EXPECT_EQ(OutputOf(carrier)->GetUtiliseTarget(), whole);
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(OutputOf(carrier)->UtiliseCount, 1);

    // Out of the warp, the wounded one alone is left: nothing is asked.
    machine->Warp->RemoveUnit(whole, {2200, 2000, 0}, Floor());
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(DeciderOf(carrier)->GetLastDecision(), nullptr);
    wounded->GetFightRulesPlugIn()->SetPV(10);
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(OutputOf(carrier)->UtiliseCount, 2);
    EXPECT_EQ(OutputOf(carrier)->GetUtiliseTarget(), wounded);

    // Two whole units: the second is asked while the decision goes on, once the first is out.
    TMarine* third = Unit(soldier, Bleu, {2300, 2000, 0});
    machine->Warp->AddUnit(third);
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(OutputOf(carrier)->UtiliseCount, 2);
    machine->Warp->RemoveUnit(wounded, {2100, 2000, 0}, Floor());
    DeciderOf(carrier)->Decide();
    EXPECT_EQ(OutputOf(carrier)->UtiliseCount, 3);
    EXPECT_EQ(OutputOf(carrier)->GetUtiliseTarget(), third);

    XalFreeAndNil(machine->Warp);
    carrier->SetAnimStateMachine(nullptr);
    XalFree(machine);
}

TEST_F(DecisionTreeTest, ConditionsReadTheDecisionsUnit) {
    auto* camp = XalNew<TConditionForDecision_CampJoueur>();
    auto* ia = XalNew<TConditionForDecision_CampIA>();
    auto* sentinel = XalNew<TConditionForDecision_ModeSentinelle>();
    auto* useOrder = XalNew<TConditionForDecision_OrdreCourantIsUtilise>();
    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(camp), static_cast<TSuperXalObject*>(ia),
                               static_cast<TSuperXalObject*>(sentinel), static_cast<TSuperXalObject*>(useOrder)})
        Owned.push_back(o);
    TTypeWarrior* type = AiType(Priorite({XalNew<TDecisionDescriptorDoNothing>()}));
    TMarine* mine = Unit(type, Rouge, {1000, 1000, 0});
    TMarine* theirs = Unit(type, Bleu, {2000, 1000, 0});
    DeciderOf(mine)->Decide();
    DeciderOf(theirs)->Decide();
    TDecision* mineDecision = DeciderOf(mine)->GetLastDecision();
    TDecision* theirsDecision = DeciderOf(theirs)->GetLastDecision();
    ASSERT_TRUE(mineDecision && theirsDecision);
    EXPECT_TRUE(camp->Evaluate(mineDecision));
    EXPECT_FALSE(camp->Evaluate(theirsDecision));
    EXPECT_TRUE(ia->Evaluate(theirsDecision));
    EXPECT_FALSE(sentinel->Evaluate(mineDecision));
    SetUnitSentinelle(mine);
    EXPECT_TRUE(sentinel->Evaluate(mineDecision));
    EXPECT_FALSE(useOrder->Evaluate(mineDecision));
    // Anything but a decision answers false.
    EXPECT_FALSE(camp->Evaluate(mine));
    EXPECT_FALSE(camp->Evaluate(nullptr));
}

}  // namespace

// A save names the last decision by its place in the tree: the same place in a tree built alike
// for another unit is the same decision; a place outside the tree is no decision.
TEST_F(DecisionTreeTest, TheLastDecisionGoesToATreeBuiltAlikeByItsPlace) {
    auto* on = XalNew<TAiTestSwitch>();
    on->On = true;
    auto* off = XalNew<TAiTestSwitch>();
    Owned.push_back(on);
    Owned.push_back(off);
    TTypeWarrior* type = AiType(Priorite({Guard(off, XalNew<TDecisionDescriptorDoNothing>()),
                                          Guard(on, XalNew<TDecisionDescriptorMoveAndAttackAlwaysTrue>())}));
    TMarine* saved = Unit(type, Bleu, {1000, 1000, 0});
    TMarine* loaded = Unit(type, Bleu, {2000, 1000, 0});
    ASSERT_TRUE(DeciderOf(saved) && DeciderOf(loaded));
    EXPECT_EQ(DeciderOf(saved)->GetLastDecisionIndex(), -1);
    DeciderOf(saved)->Decide();
    // Root, the first guard and its child, then the second guard and its child.
    const int32_t index = DeciderOf(saved)->GetLastDecisionIndex();
    EXPECT_EQ(index, 4);
    DeciderOf(loaded)->RestoreLastDecision(index);
    ASSERT_NE(DeciderOf(loaded)->GetLastDecision(), nullptr);
    EXPECT_NE(DeciderOf(loaded)->GetLastDecision(), DeciderOf(saved)->GetLastDecision());
    EXPECT_EQ(DeciderOf(loaded)->GetLastDecision()->GetDebugName(), "TDecisionMoveAndAttackAlwaysTrue");
    EXPECT_EQ(DeciderOf(loaded)->GetLastDecisionIndex(), index);
    for (const int32_t outside : {-1, 5, 1000}) {
        DeciderOf(loaded)->RestoreLastDecision(outside);
        EXPECT_EQ(DeciderOf(loaded)->GetLastDecision(), nullptr) << outside;
    }
}

// A move decision's counter (its next wait) goes to the tree built alike for the loaded unit;
// damaged or unknown entries of the saved text change nothing.
TEST_F(DecisionTreeTest, TheDecisionsCountersGoToATreeBuiltAlike) {
    auto* on = XalNew<TAiTestSwitch>();
    on->On = true;
    Owned.push_back(on);
    TTypeWarrior* type = AiType(Priorite({Guard(on, XalNew<TDecisionDescriptorMoveAndAttackAlwaysTrue>())}));
    TMarine* saved = Unit(type, Bleu, {1000, 1000, 0});
    TMarine* loaded = Unit(type, Bleu, {2000, 1000, 0});
    ASSERT_TRUE(DeciderOf(saved) && DeciderOf(loaded));
    const std::string fresh = DeciderOf(loaded)->SaveDecisionStates();
    EXPECT_EQ(fresh, "2:6 ");  // root, guard, the move decision
    for (int i = 0; i < 3; ++i) DeciderOf(saved)->Decide();
    const std::string text = DeciderOf(saved)->SaveDecisionStates();
    EXPECT_NE(text, fresh);
    DeciderOf(loaded)->RestoreDecisionStates(text);
    EXPECT_EQ(DeciderOf(loaded)->SaveDecisionStates(), text);
    TMarine* other = Unit(type, Bleu, {3000, 1000, 0});
    for (const char* damaged : {"2:x ", "2:99 ", "9:12 ", ":12 ", "2 ", "x:1 ", ""}) {
        DeciderOf(other)->RestoreDecisionStates(damaged);
        EXPECT_EQ(DeciderOf(other)->SaveDecisionStates(), fresh) << damaged;
    }
}

// A range decision's target and the time it took it go, named by the save, to the tree built
// alike; a name the load does not find, or a damaged text, leaves the decision as it was.
TEST_F(DecisionTreeTest, ARangeDecisionsTargetGoesToATreeBuiltAlikeByItsName) {
    auto* shoot = XalNew<TDecisionDescriptorTirCibleMoyenneEnVisionDirecte>();
    shoot->PorteeTirEnCase = 10;
    TTypeWarrior* type = AiType(Priorite({shoot}));
    TTypeWarrior* enemyType = Type("WKMarine", Carac(true, true, true));
    TMarine* saved = Unit(type, Bleu, {300, 300, 0});
    TMarine* enemy = Unit(enemyType, Rouge, {300, 4800, 0});
    TMarine* loaded = Unit(type, Bleu, {300, 300, 0});
    TMarine* enemyAgain = Unit(enemyType, Rouge, {300, 4800, 0});
    saved->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(saved));
    saved->GetFacadeEnnemyScanner()->GetList(TFacadeEnnemyScanner::MoyenneAPortee)->Add(enemy);
    DeciderOf(saved)->Decide();
    ASSERT_EQ(OutputOf(saved)->GetShootTarget(), enemy);
    TDecisionUnitNames names;
    names.Name = [&](TunitBalise* u) { return u == enemy ? std::string("Enemy") : std::string(); };
    names.Find = [&](const std::string& n) -> TunitBalise* { return n == "Enemy" ? enemyAgain : nullptr; };
    const std::string text = DeciderOf(saved)->SaveDecisionStates(names);
    // Root, then the shot decision: its target and the game time it took it.
    EXPECT_EQ(text, "1:Enemy@100 ");
    const std::string fresh = DeciderOf(loaded)->SaveDecisionStates(names);
    EXPECT_EQ(fresh, "");
    for (const char* damaged : {"1:Enemy@x ", "1:Enemy ", "1:Enemy@nan ", "1:Enemy@ "}) {
        DeciderOf(loaded)->RestoreDecisionStates(damaged, names);
        EXPECT_EQ(DeciderOf(loaded)->SaveDecisionStates(names), fresh) << damaged;
    }
    DeciderOf(loaded)->RestoreDecisionStates(text, names);
    names.Name = [&](TunitBalise* u) { return u == enemyAgain ? std::string("Enemy") : std::string(); };
    EXPECT_EQ(DeciderOf(loaded)->SaveDecisionStates(names), text);
    // A target the load did not rebuild: the time stays, no target is held.
    TMarine* other = Unit(type, Bleu, {300, 300, 0});
    DeciderOf(other)->RestoreDecisionStates("1:Gone@42.5 ", names);
    EXPECT_EQ(DeciderOf(other)->SaveDecisionStates(names), "1:@42.5 ");
}

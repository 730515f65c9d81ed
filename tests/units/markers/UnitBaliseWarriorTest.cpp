// The warrior marker: its brain and machine counters, its order block, whom it is shown to and
// what it answers the world.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/units/UnitsFixture.h"
#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
#include "effects/passages/EffetActionPassage.h"
#include "units/UnitsImports.h"
#include "units/anim/lift/AnimStateMachineAscenseur.h"
#include "units/anim/movement/AnimStateMachineWithMouvement.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/types/InterfaceDescriptor.h"
#include "units/warps/Warp.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/PlancherRectangle.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/mobiles/MobileSonBoundingBox.h"
#include "world/movement/WayPathUnit.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/quadtree/QuadTree.h"

namespace {

// A decider and a request queue that count what they are told.
class TCountingDecider : public TSuperXalObject, public IIUnitDecider {
    XAL_CLASS(TCountingDecider, TSuperXalObject)
public:
    void SetBehaviourActive(bool active) override { Active = active; }
    bool IsBehaviourActive() override { return Active; }
    void WakeUp() override { ++WakeUps; }
    bool Active = true;
    int WakeUps = 0;
};
class TCountingRequestor : public TSuperXalObject, public IIUnitMachines {
    XAL_CLASS(TCountingRequestor, TSuperXalObject)
public:
    void StopMachines() override { Running = false; }
    void StartMachines() override { Running = true; }
    bool Running = true;
};
// Records what the death hook launches.
class TRecordingLauncher : public TSuperLauncher_EffetQDL_ToutEnUn {
    XAL_CLASS(TRecordingLauncher, TSuperLauncher_EffetQDL_ToutEnUn)
public:
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPosition(
        TEffetDescriptor* descriptor, const TD3DVector& point, const TD3DVector&, TCamp* camp, TPlancher* floor,
        TSuperXalObject*, bool isReseau) override {
        Launched = descriptor;
        At = point;
        Camp = camp;
        Floor = floor;
        Mirror = isReseau;
        return nullptr;
    }
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPositionScaled(
        TEffetDescriptor* descriptor, const TD3DVector& point, const TD3DVector& orientation, TCamp* camp,
        TPlancher* floor, TSuperXalObject* param, bool isReseau, const TD3DVector&) override {
        return LaunchAtPosition(descriptor, point, orientation, camp, floor, param, isReseau);
    }
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtMatrix(TEffetDescriptor*, const TD3DMatrix&,
                                                                                TCamp*, TPlancher*, TSuperXalObject*,
                                                                                bool) override {
        return nullptr;
    }
    TMobile* CreateEffectMarker(const TD3DVector&, const TD3DVector&, TCamp*, TPlancher*) override { return nullptr; }
    TEffetDescriptor* Launched = nullptr;
    TD3DVector At{};
    TCamp* Camp = nullptr;
    TPlancher* Floor = nullptr;
    bool Mirror = false;
};
XAL_IMPLEMENT_CLASS(TRecordingLauncher)
XAL_IMPLEMENT_CLASS(TCountingDecider)
XAL_IMPLEMENT_CLASS(TCountingRequestor)

// A carrier's machine: a warp, and the units it let go.
class TCarrierTestMachine : public TAnimStateMachine, public IIWithWarp, public IIQuitterPassage {
    XAL_CLASS(TCarrierTestMachine, TAnimStateMachine)
public:
    IIWarp* GetWarp() override { return Warp; }
    void QuitterPassage(TunitBalise* unit) override { Left.push_back(unit); }
    TWarp* Warp = nullptr;
    std::vector<TunitBalise*> Left;
};
XAL_IMPLEMENT_CLASS(TCarrierTestMachine)

class UnitBaliseWarriorTest : public UnitsFixture {
protected:
    TUnitBaliseWarrior* Marine(TCamp* camp, TSoldatCarac* carac = nullptr, const TD3DVector& at = {1020, 1020, 0}) {
        return static_cast<TUnitBaliseWarrior*>(
            Type("WKMarine", carac ? carac : Carac(true, true))->CreateUnit(at, Floor(), nullptr, camp));
    }
};

TEST_F(UnitBaliseWarriorTest, LobotomyAndBrainCountersBalanceAndNeverGoBelowZero) {
    TUnitBaliseWarrior* u = Marine(Rouge);
    auto* decider = XalNew<TCountingDecider>();
    auto* requestor = XalNew<TCountingRequestor>();
    u->SetDecider(decider);
    u->SetRequestor(requestor);

    u->Lobotomise();
    u->Lobotomise();
    u->DeLobotomise();
    EXPECT_TRUE(u->IsLobotomise());
    EXPECT_FALSE(requestor->Running);
    EXPECT_FALSE(decider->Active);
    u->DeLobotomise();
    EXPECT_FALSE(u->IsLobotomise());
    EXPECT_TRUE(requestor->Running);
    EXPECT_TRUE(decider->Active);

    // Unbalanced calls stop at 0: the next Lobotomise still stops everything.
    u->DeLobotomise();
    u->EnableBrain();
    EXPECT_EQ(u->GetLobotomie(), 0);
    EXPECT_EQ(u->GetBrainOff(), 0);
    u->Lobotomise();
    EXPECT_FALSE(requestor->Running);
    EXPECT_FALSE(decider->Active);
    u->DeLobotomise();

    // Disabled twice, enabled once: still off.
    u->DisableBrain();
    u->DisableBrain();
    u->EnableBrain();
    EXPECT_FALSE(decider->Active);
    u->EnableBrain();
    EXPECT_TRUE(decider->Active);

    // A dying unit's decider is never switched back on, and its counters stay as they are.
    u->DisableBrain();
    u->Kill();
    u->EnableBrain();
    u->DeLobotomise();
    EXPECT_FALSE(decider->Active);
    EXPECT_EQ(u->GetBrainOff(), 1);
}

TEST_F(UnitBaliseWarriorTest, TheSameOrderIsFreedAndAnOrderAtTheUnitsOwnPointKeepsTheDirection) {
    TUnitBaliseWarrior* u = Marine(Rouge);
    auto* decider = XalNew<TCountingDecider>();
    u->SetDecider(decider);
    u->ResetOrderInterfaceParam();
    TOrderInterfaceParam* reset = u->GetOrderInterfaceParam();
    ASSERT_NE(reset, nullptr);
    const TD3DVector before = u->GetOrderDirection();

    // The unit stands in the middle of its fifth of a case, where order points are put. Toward
    // (1020, 3000): straight along Y.
    auto* go = TOrderInterfaceParam::CreateToPointForUnit(u, false, false, false, Floor(), {1020, 3000, 600});
    u->SetOrderInterfaceParam(go);
    EXPECT_EQ(u->GetOrderInterfaceParam(), go);
    EXPECT_NEAR(u->GetOrderDirection().y, 1, 1e-6);
    EXPECT_EQ(u->GetOrderDirection().z, 0);
    const int wakeUps = decider->WakeUps;
    EXPECT_GT(wakeUps, 0);

    // The same order 50 units off (less than a tenth of a case): ignored, and freed (ASan).
    auto* same = TOrderInterfaceParam::CreateToPointForUnit(u, false, false, false, Floor(), {1070, 3000, 600});
    u->SetOrderInterfaceParam(same);
    EXPECT_EQ(u->GetOrderInterfaceParam(), go);
    EXPECT_EQ(decider->WakeUps, wakeUps);

    // An order at the unit's own point gives no direction: the previous one stays, no NaN.
    auto* here = TOrderInterfaceParam::CreateMoveAndAttackForUnit(u, false, false, false, Floor(), {1020, 1020, 600});
    u->SetOrderInterfaceParam(here);
    EXPECT_EQ(u->GetOrderInterfaceParam(), here);
    EXPECT_FALSE(std::isnan(u->GetOrderDirection().x));
    EXPECT_NEAR(u->GetOrderDirection().y, 1, 1e-6);
    (void)before;
}

TEST_F(UnitBaliseWarriorTest, ADyingUnitLaunchesItsTypesDeathEffectWhereItStands) {
    auto* launcher = XalNew<TRecordingLauncher>();
    TSuperLauncher_EffetQDL_ToutEnUn* before = EffectsContext().LauncherToutEnUn;
    EffectsContext().LauncherToutEnUn = launcher;
    auto* death = XalNew<TMortDescriptorComponent>();
    auto* effet = XalNew<TEffetSuicide>();
    death->EffetMort = effet;
    TTypeWarrior* type = Type("WKMarine", Carac(true, true));
    type->MortDescriptorComponent = death;
    auto* u = static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Bleu));
    u->Die();
    EXPECT_EQ(launcher->Launched, effet);
    EXPECT_FLOAT_EQ(launcher->At.x, 1020);
    EXPECT_FLOAT_EQ(launcher->At.z, 600);
    EXPECT_EQ(launcher->Camp, Bleu);
    EXPECT_EQ(launcher->Floor, Floor());
    EXPECT_FALSE(launcher->Mirror);
    EXPECT_TRUE(u->IsDiedByEffet());
    // A type without a death effect launches nothing.
    launcher->Launched = nullptr;
    Marine(Bleu)->Die();
    EXPECT_EQ(launcher->Launched, nullptr);
    EffectsContext().LauncherToutEnUn = before;
    type->MortDescriptorComponent = nullptr;
    Owned.push_back(effet);
    Owned.push_back(death);
    Owned.push_back(launcher);
}

TEST_F(UnitBaliseWarriorTest, WhoSeesAUnit) {
    Flags->FUseFogOfWar = true;
    Flags->FFogOfWarOption = true;
    auto toujours = [] {
        TSoldatCarac* c = Carac(true, true);
        c->ToujoursVisible = true;
        return c;
    };
    struct Case {
        const char* What;
        TCamp* Camp;
        TSoldatCarac* Carac;
        bool Fog, Contained, Shown;
    };
    const Case cases[] = {
        {"own camp", Rouge, Carac(true, true), true, false, true},
        {"own camp, contained", Rouge, Carac(true, true), true, true, false},
        {"no camp", nullptr, Carac(true, true), true, false, true},
        {"enemy, no fog", Bleu, Carac(true, true), false, false, true},
        {"enemy under fog, never seen", Bleu, Carac(true, true), true, false, false},
        {"enemy under fog, not Visualisable", Bleu, Carac(true, false), true, false, false},
        {"enemy under fog, ToujoursVisible", Bleu, toujours(), true, false, true},
        {"enemy ToujoursVisible but contained", Bleu, toujours(), true, true, false},
    };
    for (const Case& c : cases) {
        Flags->FFogOfWarOption = c.Fog;
        TUnitBaliseWarrior* u = Marine(c.Camp, c.Carac);
        u->SetNotShown(c.Contained);
        EXPECT_EQ(u->IsShown(), c.Shown) << c.What;
    }
    // Never detected.
    EXPECT_EQ(Marine(Bleu)->GetTimeDetected(), -1000);
}

TEST_F(UnitBaliseWarriorTest, AnEnemyUnderTheFogIsShownTenSecondsAfterItWasDetectedWhereTheCampSaw) {
    Flags->FUseFogOfWar = Flags->FFogOfWarOption = true;
    Rouge->CreateQuadTrees(10, 10, 10, 10, 10);
    TUnitBaliseWarrior* enemy = Marine(Bleu);
    auto* p = static_cast<TMobilePositionGW*>(enemy->GetMobilePosition());
    // The local camp saw the enemy's case 5 s ago.
    Flags->FGameTime = 95;
    Rouge->GetVisionQuadTree()->MarkCell(TMobilePositionGW::GetPositionCellX(p), TMobilePositionGW::GetPositionCellY(p));
    Flags->FGameTime = 100;
    EXPECT_FALSE(enemy->IsShown());  // seen, never detected
    struct Case {
        double Detected;
        bool Shown;
    };
    for (const Case& c : {Case{90.1, true}, Case{89.9, false}, Case{100, true}}) {
        enemy->SetTimeDetected(c.Detected);
        EXPECT_EQ(enemy->IsShown(), c.Shown) << c.Detected;
    }
    // Detected now, but the camp's sight of the case is older than 10 s.
    Flags->FGameTime = 106;
    enemy->SetTimeDetected(106);
    EXPECT_FALSE(enemy->IsShown());
}

TEST_F(UnitBaliseWarriorTest, SelectionFootprintAndNamedValues) {
    TSoldatCarac* notSelectable = Carac(true, true);
    notSelectable->Selectionnable = false;
    EXPECT_TRUE(Marine(Rouge)->CanBeSelected());
    EXPECT_FALSE(Marine(Bleu)->CanBeSelected());
    EXPECT_FALSE(Marine(Rouge, notSelectable)->CanBeSelected());
    TCamp::SetAllied(Rouge, Bleu, true);
    EXPECT_TRUE(Marine(Bleu)->CanBeSelected());
    TCamp::SetAllied(Rouge, Bleu, false);

    TUnitBaliseWarrior* u = Marine(Rouge);
    EXPECT_EQ(u->GetEncombrementRadius(), 68);
    // Under the mouse: a mark on the shown mobile, gone when the mouse leaves.
    u->SetHighlighted(true);
    TMobile* mark = u->GetHighlightMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->IsDying());
    u->SetHighlighted(false);
    EXPECT_EQ(u->GetHighlightMark(), nullptr);
    EXPECT_TRUE(mark->IsDying() || mark->IsXalDead());
    // The effects reach the unit's lists through the installed services.
    EXPECT_EQ(UnitAdditionalPropertyList(u, false), nullptr);
    // Made first, then read: the two calls never share one call's arguments.
    TNewList* made = UnitAdditionalPropertyList(u, true);
    EXPECT_EQ(made, u->GetAdditionalPropertyList());
    SetUnitSentinelle(u);
    EXPECT_EQ(u->GetModeReactivite(), TWarriorReaction::mrSentinelle);
}

// Selected, a unit shows a box son on its shown mobile (its position without one); deselected,
// the box dies; a mark killed from elsewhere is forgotten rather than touched.
TEST_F(UnitBaliseWarriorTest, ASelectedUnitShowsItsMarkUntilDeselected) {
    TUnitBaliseWarrior* u = Marine(Rouge);
    EXPECT_EQ(u->GetSelectionMark(), nullptr);
    u->SetSelectionState(false);
    ASSERT_TRUE(u->IsSelected());
    auto* mark = dynamic_cast<TMobileSonBoundingBox*>(u->GetSelectionMark());
    ASSERT_NE(mark, nullptr);
    TMobile* father = u->GetShownMobile() ? u->GetShownMobile() : u->GetMobilePosition();
    EXPECT_EQ(mark->GetFather(), father);
    ASSERT_NE(mark->GetBox(), nullptr);
    EXPECT_LT(mark->GetBox()->Minimum().x, 0);
    EXPECT_GT(mark->GetBox()->Maximum().x, 0);
    EXPECT_GT(mark->GetBox()->Maximum().z, mark->GetBox()->Minimum().z);
    EXPECT_EQ(mark->GetBox()->Visible(), mark->IsVisible());
    u->UpdateSelectionMark();  // asked again: the same mark
    EXPECT_EQ(u->GetSelectionMark(), mark);

    u->SetSelectionState(true);
    EXPECT_EQ(u->GetSelectionMark(), nullptr);
    EXPECT_TRUE(mark->IsDying() || mark->IsXalDead());

    // Killed with its father's sons: the unit finds no mark, and a new one comes on request.
    u->SetSelectionState(false);
    ASSERT_NE(u->GetSelectionMark(), nullptr);
    u->GetSelectionMark()->Kill();
    EXPECT_EQ(u->GetSelectionMark(), nullptr);
    u->UpdateSelectionMark();
    EXPECT_NE(u->GetSelectionMark(), nullptr);
    u->Kill();
}

// The mark is the figure's own box, so it encloses the figure as its effects reshape it: a box
// fixed when the unit was selected stayed upright at a lying crawler's feet.
TEST_F(UnitBaliseWarriorTest, TheSelectionMarkEnclosesTheFigureInAnyPosture) {
    TUnitBaliseWarrior* u = Marine(Rouge);
    auto* figure = u->GetMobilePosition()->CreateSon<TMobileSonAnimLod3D>();
    figure->SetOwnBox({-0.5f, -0.3f, 0}, {0.95f, 0.3f, 2.2f});
    figure->SetScale({75, 75, 75});
    u->GetMobilePosition()->SetModelMobile(figure);
    u->SetSelectionState(false);
    auto* mark = dynamic_cast<TMobileSonBoundingBox*>(u->GetSelectionMark());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetFather(), figure);
    // Lying down: the figure's frame flattens and stretches, and the mark with it.
    figure->SetScale({150, 75, 18});
    for (const TD3DVector& corner : {figure->GetBoundingBoxMin(), figure->GetBoundingBoxMax()}) {
        EXPECT_LE(mark->GetBox()->Minimum().x, corner.x);
        EXPECT_LE(mark->GetBox()->Minimum().y, corner.y);
        EXPECT_LE(mark->GetBox()->Minimum().z, corner.z);
        EXPECT_GE(mark->GetBox()->Maximum().x, corner.x);
        EXPECT_GE(mark->GetBox()->Maximum().y, corner.y);
        EXPECT_GE(mark->GetBox()->Maximum().z, corner.z);
    }
    u->SetSelectionState(true);
    u->GetMobilePosition()->SetModelMobile(nullptr);
    figure->Kill();
    u->Kill();
}

TEST_F(UnitBaliseWarriorTest, WhatTheWorldAsksAWarrior) {
    TTypeWarrior* flyerType = Type("WKMarine", Carac(true, true, true));
    auto* m = TMouvementDescriptor::Create();
    m->SetMouvementParSeconde(450);
    m->ToujoursVolant = true;
    flyerType->MouvementDescriptor = m;
    auto* hierarchy = XalNew<THierarchyDescriptor>();
    hierarchy->EncombrementEnFormation = 24;
    flyerType->HierarchyDescriptor = hierarchy;
    Owned.push_back(m);
    Owned.push_back(hierarchy);
    auto* flyer = static_cast<TUnitBaliseWarrior*>(flyerType->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
    TUnitBaliseWarrior* walker = Marine(Rouge, Carac(true, false));

    // The path follower reads the type's movement and the unit's counters.
    TWayPathMovement movement;
    WayPathUnit::Mouvement(flyer, movement);
    EXPECT_FLOAT_EQ(movement.MouvementParSeconde, 450);
    EXPECT_TRUE(WayPathUnit::IsToujoursVolant(flyer));
    EXPECT_FALSE(WayPathUnit::IsToujoursVolant(walker));
    EXPECT_EQ(WayPathUnit::Evaluator(walker), FindPathCaseEvaluator("Soldat"));
    flyer->Lobotomise();
    EXPECT_TRUE(WayPathUnit::IsLobotomise(flyer));
    flyer->DeLobotomise();
    // Floors: a flyer needs none; the footprint is the type's.
    EXPECT_FALSE(PlancherOccupantNeedsPlancher(flyer));
    EXPECT_TRUE(PlancherOccupantNeedsPlancher(walker));
    EXPECT_EQ(PlancherOccupantEncombrement(flyer), 24);
    EXPECT_EQ(flyer->GetEncombrementRadius(), 500);
    // The iterators and scanners: detectable, woundable as the characteristics say.
    EXPECT_TRUE(flyer->IsDetectable());
    EXPECT_TRUE(flyer->IsBlessable());
    EXPECT_FALSE(walker->IsBlessable());
    TScannerParams params;
    EXPECT_FALSE(walker->GetScannerParams(params));  // no scanner descriptor

    // The minimap: the type's description, or nothing.
    auto* look = XalNew<TInterfaceDescriptor>();
    auto* minimap = XalNew<TMinimapDescriptor>();
    minimap->MinimapSize = 2;
    minimap->MinimapColor = 0xff2878dcu;
    minimap->UseSpecifiedMinimapColor = true;
    look->MinimapDescriptor = minimap;
    flyerType->InterfaceDescriptor = look;
    Owned.push_back(minimap);
    Owned.push_back(look);
    TMinimapUnitLook shown;
    ASSERT_TRUE(UnitMinimapLook(flyer, shown));
    EXPECT_EQ(shown.Size, 2);
    EXPECT_EQ(shown.Colour, 0xff2878dcu);
    EXPECT_TRUE(shown.HasOwnColour);
    EXPECT_FALSE(UnitMinimapLook(walker, shown));
    EXPECT_FALSE(flyer->IsAttacked());
    flyer->EnsureAttackerList()->Add(walker);
    EXPECT_TRUE(flyer->IsAttacked());
}

}  // namespace

// A path that reaches a lift cell: the warrior asks to use the lift and the lift is asked to be
// used by it, so the lift's machine turns to letting it through. A cell without a lift, a lift
// already gone, or a dead warrior asks nothing.
TEST_F(UnitBaliseWarriorTest, APathsLiftCellMakesTheWarriorAndTheLiftAskForEachOther) {
    TD3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    auto* top = TPlancherRectangle::CreateRectangle({2 * 680, 2 * 680, 1600}, 0, m, {4 * 680, 4 * 680, 1600});
    TAscenseur* lift = TAscenseur::CreateAscenseur({1300, 1500, 600}, nullptr, {1, 0, 0}, Floor(), top);
    lift->SetAnimStateMachine(CreateAscenseurAnimStateMachine(lift));
    auto* liftMachine = dynamic_cast<TAnimStateMachineAscenseur*>(lift->GetAnimStateMachine());
    ASSERT_NE(liftMachine, nullptr);
    TAscenseur* gone = TAscenseur::CreateAscenseur({1300, 1700, 600}, nullptr, {1, 0, 0}, Floor(), top);
    TPathControlerCaseTopology* direct = FindPathCaseTopology("AscenseurDirect");
    auto* liftCell = TPathControlerCaseAscenseur::CreateForAscenseur(direct, {1300, 1500, 600}, {1420, 1500, 1600}, lift);
    auto* noLift = TPathControlerCaseAscenseur::CreateForAscenseur(direct, {1300, 1500, 600}, {1420, 1500, 1600}, nullptr);
    auto* goneCell = TPathControlerCaseAscenseur::CreateForAscenseur(direct, {1300, 1700, 600}, {1420, 1700, 1600}, gone);
    gone->Kill();

    std::vector<std::pair<TUnitBaliseWarrior*, TAnimStateMachine*>> walkers;
    auto walker = [&](const TD3DVector& at) {
        TUnitBaliseWarrior* w = Marine(Rouge, nullptr, at);
        auto* machine = XalNew<TAnimStateMachineWithMouvement>();
        machine->CreateForUnit(w);
        w->SetAnimStateMachine(machine);
        machine->Start();
        walkers.emplace_back(w, machine);
        return w;
    };
    TUnitBaliseWarrior* climber = walker({1200, 1500, 600});
    TUnitBaliseWarrior* dead = walker({1200, 1400, 600});

    WayPathUnit::TakeLift(climber, nullptr);
    WayPathUnit::TakeLift(climber, noLift);
    WayPathUnit::TakeLift(climber, goneCell);
    EXPECT_EQ(AnimStateRequestorOf(climber)->GetUtiliseCible(), nullptr);
    EXPECT_FALSE(liftMachine->IsUtiliseRequested());

    WayPathUnit::TakeLift(climber, liftCell);
    EXPECT_EQ(AnimStateRequestorOf(climber)->GetUtiliseCible(), lift);
    EXPECT_TRUE(AnimStateRequestorOf(lift)->HasUtiliseWith(climber));
    EXPECT_TRUE(liftMachine->IsUtiliseRequested());
    EXPECT_EQ(liftMachine->ChooseState(), liftMachine->GetUtilisation());
    // Asked again (the path is walked again): still one request each way.
    WayPathUnit::TakeLift(climber, liftCell);
    EXPECT_EQ(AnimStateRequestorOf(lift)->GetUtiliseCibleList()->Count(), 1);

    dead->Kill();
    WayPathUnit::TakeLift(dead, liftCell);
    EXPECT_FALSE(AnimStateRequestorOf(lift)->HasUtiliseWith(dead));

    for (auto& [w, machine] : walkers) {
        if (!w->IsXalDead()) w->SetAnimStateMachine(nullptr);
        XalFree(machine);
    }
    for (auto* cell : {liftCell, noLift, goneCell}) XalFree(cell);
    lift->Kill();
    top->Kill();
    Collect();
}

// The passage actions find a carrier's machine through the warrior that carries it: the unit goes
// into the carrier's warp, comes out of it, and is let go. (A warrior hid its machine from them,
// and no passenger ever entered a chariot nor left a barracks.)
TEST_F(UnitBaliseWarriorTest, PassageActionsReachTheCarrierWarriorsMachine) {
    TUnitBaliseWarrior* carrier = Marine(Rouge);
    TUnitBaliseWarrior* passenger = Marine(Rouge, nullptr, {1200, 1020, 0});
    auto* machine = XalNew<TCarrierTestMachine>();
    machine->Warp = TWarp::Create(carrier);
    carrier->SetAnimStateMachine(machine);
    EXPECT_EQ(dynamic_cast<IIWithAnimStateMachine*>(carrier)->GetAnimStateMachine(), machine);
    TEffetContextParamKardun* context = TEffetContextParamKardun::Create(carrier);

    auto* in = XalNew<TEffetActionAddToWarp>();
    auto* out = XalNew<TEffetActionRetrieveFromWarp>();
    auto* leave = XalNew<TEffetActionQuitterPassage>();
    in->Execute(passenger, context);
    EXPECT_TRUE(machine->Warp->Contains(passenger));
    out->Execute(passenger, context);
    EXPECT_FALSE(machine->Warp->Contains(passenger));
    leave->Execute(passenger, context);
    EXPECT_EQ(machine->Left, std::vector<TunitBalise*>{passenger});

    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(in), static_cast<TSuperXalObject*>(out),
                               static_cast<TSuperXalObject*>(leave), static_cast<TSuperXalObject*>(context)})
        XalFree(o);
    XalFreeAndNil(machine->Warp);
    carrier->SetAnimStateMachine(nullptr);
    XalFree(machine);
}

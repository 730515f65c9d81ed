// The target-parameter effects that give orders, on the duel arena: the units walk where the
// effect sends them through the cohort helper.
#include <gtest/gtest.h>

#include <vector>

#include "FixedPositions.h"
#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/NewList.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "world/cohort/Cohort.h"
#include "world/cohort/CohortSteps.h"
#include "qdl/db/QDLDatabase.h"
#include "world/params/OrderInterfaceParam.h"

// Launches target-parameter effect descriptors on soldiers in the duel arena and checks the
// orders, units and context entries that come out. Each test fills a selector with targets or
// places, hangs it on a descriptor and launches that through the fixture's one launcher. Orders
// end in TFollowSoldier::ReceiveOrder, which records them and sets the soldier walking, while
// created units pass through TDuelTestType, which records the floor each was given. The doubles
// are hooked into global contexts and imports, so SetUp must install them before a launch and
// TearDown must unhook them.
XAL_IMPLEMENT_CLASS(TDuelWalker)

// A soldier that adopts the blocks it is given and walks to them, keeping each block's point.
class TFollowSoldier : public TDuelWalker, public virtual IICohortUnit {
    XAL_CLASS(TFollowSoldier, TDuelWalker)
public:
    void ReleaseResources() override {
        // The soldier owns its current block, so the last one received is freed here, before the
        // base class lets go of its own resources.
        XalFreeAndNil(Block);
        TDuelWalker::ReleaseResources();
    }
    bool HasHierarchyDescriptor() override { return true; }
    bool HasDecider() override { return true; }
    TWayPathHandler* GetWayPathHandler() override { return Handler; }
    // Takes ownership of the block and frees the one held before, so a caller must pass a new
    // block each time. Block has to be set before GoToOrderParam, because TFollowSoldierServices
    // hands out that very field as the unit's current order. Without a Handler the order is
    // recorded but no walk is started.
    void ReceiveOrder(TOrderInterfaceParam* block) override {
        XalFree(Block);
        Block = block;
        Points.push_back(block->GetPointPicked());
        TD3DVector here;
        GetPosition(here);
        Where.push_back(here);
        if (Handler) Handler->GoToOrderParam();
    }
    // No effect accompanies an order here; priority is still written so that the caller never
    // reads an unset value.
    TSuperXalObject* GetEffetOnOrder(int32_t& priority) override {
        priority = 0;
        return nullptr;
    }
    int32_t GetEncombrementEnFormation() override { return 1; }

    TWayPathHandler* Handler = nullptr;
    TOrderInterfaceParam* Block = nullptr;
    // Filled together with Where, one entry per order received, so the same index in both vectors
    // describes the same order, and the size is the number of orders so far.
    std::vector<TD3DVector> Points;
    std::vector<TD3DVector> Where;  // where the soldier stood when each block came
};
XAL_IMPLEMENT_CLASS(TFollowSoldier)

// Hands out the units a test lists.
class TDuelTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TDuelTestCibles, TCibleSelectionneur)
public:
    // The launching mobile, order and context are ignored: whoever launches the effect gets the
    // same listed units, added in list order through the general selector's own helper.
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    // Borrowed pointers; the selector never frees the units.
    std::vector<TunitBalise*> Units;
};
XAL_IMPLEMENT_CLASS(TDuelTestCibles)

// The soldiers' blocks are the ones their handlers walk to.
struct TFollowSoldierServices : IIOrderInterfaceParamServices {
    TOrderInterfaceParam* GetCurrentOrderParam(TunitBalise* unit) override {
        // A unit that is not a TFollowSoldier, or a null one, has no current order and yields
        // null.
        auto* s = dynamic_cast<TFollowSoldier*>(unit);
        return s ? s->Block : nullptr;
    }
};

// Builds walkers and keeps what it was asked.
class TDuelTestType : public TTypeWarrior {
    XAL_CLASS(TDuelTestType, TTypeWarrior)
public:
    // Records the floor before building, then places the walker facing kVecX whatever the effect
    // asked for. A test that finds another facing therefore knows the effect turned the unit
    // afterwards.
    TunitBalise* CreateUnit(const TD3DVector& point, TPlancher* floor, TUnitID*, TCamp* camp) override {
        Floors.push_back(floor);
        auto* u = TunitBalise::CreateInCamp<TDuelWalker>(point, camp);
        u->WalkerSubmit(point, kVecX, floor);
        return u;
    }
    // Goes through CreateUnit, so a mirror also adds an entry to Floors: one mirror and one
    // ordinary unit give two floors but Mirrors equal to 1.
    TunitBalise* CreateReseauUnit(const TD3DVector& point, TPlancher* floor, TUnitID* id, TCamp* camp) override {
        ++Mirrors;
        TunitBalise* u = CreateUnit(point, floor, id, camp);
        u->SetIsReseau(true);
        return u;
    }
    std::vector<TPlancher*> Floors;
    int Mirrors = 0;
};
XAL_IMPLEMENT_CLASS(TDuelTestType)

// Collects the created units' positions into its descriptor's record (the context goes with
// the list's order).
class TDuelTestUnitsContext : public TContextRunTimeForEffet, public IIContextRunTimeWithUnits {
    XAL_CLASS(TDuelTestUnitsContext, TContextRunTimeForEffet)
public:
    TSuperXalObject* GetXalObject() override { return this; }
    void AddUnitPosition(TMobilePosition* position) override { Positions->push_back(position); }
    // Points into the descriptor that made this context and must be set before AddUnitPosition is
    // called, which follows it without a check.
    std::vector<TMobilePosition*>* Positions = nullptr;
};
XAL_IMPLEMENT_CLASS(TDuelTestUnitsContext)
class TDuelTestUnitsContextDescriptor : public TContextDescriptorForEffet {
    XAL_CLASS(TDuelTestUnitsContextDescriptor, TContextDescriptorForEffet)
public:
    // Each run-time context writes into the descriptor's own vector, so the descriptor has to
    // outlive the contexts it makes. Made counts the contexts handed out.
    TContextRunTimeForEffet* CreateRunTime(TMobile*, TContainerOrder*, TEffetContextParam*) override {
        ++Made;
        auto* c = XalNew<TDuelTestUnitsContext>();
        c->Positions = &Positions;
        return c;
    }
    int Made = 0;
    std::vector<TMobilePosition*> Positions;
};
XAL_IMPLEMENT_CLASS(TDuelTestUnitsContextDescriptor)

namespace {
std::vector<TunitBalise*>* gDuelSentinels = nullptr;  // the running test's record
// A free function has no test object to write to, so it goes through the global pointer; a test
// must set that pointer before installing this hook.
void DuelTestSetSentinelle(TunitBalise* unit) { gDuelSentinels->push_back(unit); }
}  // namespace

class TargetParamDuel : public DuelArenaFixture, public TEffectsContext::IITimerLayers {
protected:
    // The base fixture comes first, since the module and registry used below are its own. The
    // cohort helper is created by looking up its registered step by name and running it on the
    // module; the null check must stop the test before the binding is followed.
    void SetUp() override {
        DuelArenaFixture::SetUp();
        EffectsContext().TimerLayers = this;
        WorldImports().OrderParamServices = &FServices;
        const TModuleStepRegistry::TBinding* b = FRegistry.Find("the cohort helper THelperCohorte");
        ASSERT_NE(b, nullptr);
        b->Run(*FModule);
        ASSERT_TRUE(THelperCohorte::Global());
        XalNew<TFormationControler>();
        FLauncher = XalNew<TLauncher_EffetQDL>();
    }
    // Undoes SetUp in a set order: the handlers go while their soldiers are still alive, since
    // each is reached through its soldier, and the global hooks are cleared before the base
    // fixture is torn down. The soldiers themselves are not freed here.
    void TearDown() override {
        XalFreeAndNil(FLauncher);
        for (TFollowSoldier* s : FSoldiers) XalFreeAndNil(s->Handler);
        ReleaseCohortHelpers();
        WorldContext().Cohort = TCohortContext{};
        EffectsContext().TimerLayers = nullptr;
        EffectsImports().TargetParam = {};
        // The vector it points to is a local of the test body, already gone by now.
        gDuelSentinels = nullptr;
        WorldImports().OrderParamServices = nullptr;
        for (TSuperXalObject* o : FOwned) XalFree(o);
        DuelArenaFixture::TearDown();
    }
    TCalqueTask* EffetLayer(int, bool) override { return FLayer; }
    TCalqueTask* PatternLayer() override { return FLayer; }

    // Puts the soldier on the arena ground, with the altitude taken from the ground and the point
    // clamped inside it, then gives it a handler. Being listed in FSoldiers is what gets that
    // handler freed in TearDown.
    TFollowSoldier* NewSoldier(const TD3DVector& at) {
        auto* u = TunitBalise::CreateInCamp<TFollowSoldier>(at, nullptr);
        u->WalkerSubmit(Ground()->ClampInside({at.x, at.y, Ground()->GetAltitude(at)}), kVecX, Ground());
        u->Handler = XalNew<TWayPathHandler>(u);
        FSoldiers.push_back(u);
        return u;
    }
    void Launch(TEffetDescriptor* d, TunitBalise* u) {
        FLauncher->SetEffet(d);
        FLauncher->LaunchOnMobile(u->GetMobilePosition(), nullptr, nullptr);
    }
    // Hands the object to the fixture, which frees it in TearDown, and returns it so the call can
    // wrap XalNew. Only pass objects that nothing else frees.
    template <class T> T* Own(T* o) {
        FOwned.push_back(o);
        return o;
    }
    TFollowSoldierServices FServices;
    TLauncher_EffetQDL* FLauncher = nullptr;
    std::vector<TFollowSoldier*> FSoldiers;
    std::vector<TSuperXalObject*> FOwned;
};

TEST_F(TargetParamDuel, FollowWalksThroughEachPositionInTurnAndStopsAtTheLast) {
    TFollowSoldier* u = NewSoldier(CaseCentre(10, 5));
    // Three sides of a square three cases wide: from (10,5) to (10,8), then (7,8), then (7,5), so
    // the soldier has to turn at each position and cannot pass by cutting straight to the end.
    const std::vector<TD3DVector> route = {CaseCentre(10, 8), CaseCentre(7, 8), CaseCentre(7, 5)};
    // Fixed positions stay the selector's: the order must not free them with its own.
    auto* sel = Own(XalNew<TPositionFixe_CibleSelectionneur>());
    for (const TD3DVector& p : route) AddFixedPosition(sel->PositionList, p, kVecX);
    auto* d = Own(XalNew<TEffetFollowPosition>());
    d->CibleParam = sel;

    Launch(d, u);
    ASSERT_EQ(u->Points.size(), 1u) << "the first step runs at once";
    int turns = 0;
    // Stops as soon as the third order is given, not when it is carried out; the last leg is still
    // to be walked. The 4000 turns only bound a run that gets stuck.
    for (; turns < 4000 && u->Points.size() < 3; ++turns) Turn();
    ASSERT_EQ(u->Points.size(), 3u);
    for (size_t i = 0; i < route.size(); ++i) EXPECT_LT(VecDistanceXY(u->Points[i], route[i]), 680) << i;
    // Each move was given only once the soldier stood within a case of the previous place.
    for (size_t i = 1; i < route.size(); ++i) EXPECT_LT(VecDistanceXYFast(u->Where[i], route[i - 1]), 680) << i;
    TD3DVector here;
    // Carries on with the same counter, so 8000 bounds both loops together. As the first loop
    // leaves at most 4000, this one runs at least once and sets the position checked below.
    for (; turns < 8000; ++turns) {
        u->GetPosition(here);
        if (VecDistanceXYFast(here, route[2]) < 680) break;
        Turn();
    }
    EXPECT_LT(VecDistanceXYFast(here, route[2]), 680);
    // Further turns at the goal give a surplus fourth order the time to show up.
    for (int k = 0; k < 40; ++k) Turn();
    EXPECT_EQ(u->Points.size(), 3u) << "no order after the last position";
    // Following the route must leave the selector's list whole, not use it up.
    EXPECT_EQ(sel->PositionList->GetCount(), 3);
}

TEST_F(TargetParamDuel, AttackOrdersTheUnitOntoEveryTargetAndUseOrdersBothWays) {
    TFollowSoldier* u = NewSoldier(CaseCentre(10, 5));
    TFollowSoldier* a = NewSoldier(CaseCentre(12, 5));
    TFollowSoldier* b = NewSoldier(CaseCentre(12, 6));
    auto* sel = Own(XalNew<TDuelTestCibles>());
    sel->Units = {a, b};

    auto* attack = Own(XalNew<TEffetAttaque>());
    attack->CibleParam = sel;
    Launch(attack, u);
    ASSERT_TRUE(u->Block);
    EXPECT_TRUE(u->Block->IsAttackUnit());
    ASSERT_TRUE(u->Block->GetTargets());
    EXPECT_EQ(u->Block->GetTargets()->Count(), 2);
    // Attack is one-sided: the targets receive no order of their own. No turn is run in this test,
    // so every block seen was given during the launch itself.
    EXPECT_EQ(a->Block, nullptr);
    EXPECT_EQ(b->Block, nullptr);

    // Drawn: one target only; use orders go to it as well.
    auto* use = Own(XalNew<TEffetUtilise>());
    use->CibleParam = sel;
    use->UseRandom = true;
    Launch(use, u);
    ASSERT_TRUE(u->Block);
    EXPECT_TRUE(u->Block->IsUtilise());
    ASSERT_TRUE(u->Block->GetTargets());
    EXPECT_EQ(u->Block->GetTargets()->Count(), 1);
    // The draw may fall on either target, so the test takes whichever holds a block. If neither
    // does, this picks b and the next assertion fails.
    TFollowSoldier* used = a->Block ? a : b;
    ASSERT_TRUE(used->Block);
    EXPECT_TRUE(used->Block->IsUtilise());
    EXPECT_EQ(used->Block->GetTargets()->GetUnitAt(0), u);
    // Adds the two conditions as 0 or 1, so a sum of 1 means exactly one target was ordered.
    EXPECT_EQ((a->Block != nullptr) + (b->Block != nullptr), 1);
}

TEST_F(TargetParamDuel, CreateUnitStandsOnTheWorldFloorWhenItsPlaceHasNone) {
    TFollowSoldier* source = NewSoldier(CaseCentre(10, 5));
    std::vector<TunitBalise*> sentinels;
    gDuelSentinels = &sentinels;
    EffectsImports().TargetParam.SetSentinelle = &DuelTestSetSentinelle;
    auto* type = Own(XalNew<TDuelTestType>());

    // A target standing on no floor: only its mirror is made, on the world floor.
    TunitBalise* floorless = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(
        CaseCentre(12, 5), nullptr, {0, 1, 0});
    floorless->GetMobilePosition()->SetPlancher(nullptr);
    ASSERT_EQ(floorless->GetMobilePosition()->GetPlancher(), nullptr);
    auto* cibles = Own(XalNew<TDuelTestCibles>());
    cibles->Units = {floorless};
    auto* onTarget = Own(XalNew<TEffetCreateUnit>());
    onTarget->CibleParam = cibles;
    onTarget->TypeWarriorToCreate = type;
    Launch(onTarget, source);
    // Nothing was built by the plain launch, so the single floor counted after the second launch
    // comes from the mirror alone.
    EXPECT_TRUE(type->Floors.empty());
    onTarget->IsMirror = true;
    Launch(onTarget, source);
    ASSERT_EQ(type->Floors.size(), 1u);
    EXPECT_EQ(type->Mirrors, 1);
    EXPECT_EQ(type->Floors[0], Ground());

    // A written place without a floor: the unit stands there, turned as written, on the world
    // floor, watches as a sentinel and is known by its name.
    auto* place = Own(XalNew<TPositionFixe_CibleSelectionneur>());
    AddFixedPosition(place->PositionList, CaseCentre(8, 8), {0, 1, 0});
    auto* atPlace = Own(XalNew<TEffetCreateUnit>());
    atPlace->CibleParam = place;
    atPlace->TypeWarriorToCreate = type;
    atPlace->WarriorMode = TModeReactivite::mrSentinelle;
    atPlace->DBName = "TargetParamDuel/Made";
    Launch(atPlace, source);
    // Two in all: the earlier mirror and this unit.
    ASSERT_EQ(type->Floors.size(), 2u);
    EXPECT_EQ(type->Floors[1], Ground());
    ASSERT_EQ(sentinels.size(), 1u);
    TunitBalise* made = sentinels[0];
    TD3DVector p, o;
    made->GetPosition(p);
    made->GetOrientation(o);
    EXPECT_LT(VecDistanceXY(p, CaseCentre(8, 8)), 1);
    // The type built the unit facing kVecX, so a y near 1 can only come from the orientation
    // written with the place.
    EXPECT_NEAR(o.y, 1, 1e-4);
    EXPECT_EQ(TQDLDatabase::Global()->FindObject("TargetParamDuel/Made"), made);

    // Launched on a remote unit's behalf, the same effect makes nothing here: its owner peer
    // makes the unit and tells the others.
    source->SetIsReseau(true);
    // Launches directly instead of through Launch, which passes no context; here the context has
    // to name the remote source as the owner.
    TEffetContextParam* context = TEffetContextParamKardun::Create(source);
    context->SetOwnerMobile(source->GetMobilePosition());
    FLauncher->SetEffet(atPlace);
    FLauncher->LaunchOnMobile(source->GetMobilePosition(), context, nullptr);
    source->SetIsReseau(false);
    EXPECT_EQ(type->Floors.size(), 2u);
    EXPECT_EQ(sentinels.size(), 1u);
}

TEST_F(TargetParamDuel, CreateUnitInAListHandsTheUnitToTheListsContext) {
    TFollowSoldier* source = NewSoldier(CaseCentre(10, 5));
    auto* type = Own(XalNew<TDuelTestType>());
    auto* place = Own(XalNew<TPositionFixe_CibleSelectionneur>());
    AddFixedPosition(place->PositionList, CaseCentre(8, 8), kVecX);
    auto* create = Own(XalNew<TEffetCreateUnit>());
    create->CibleParam = place;
    create->TypeWarriorToCreate = type;
    create->AddToContext = true;
    auto* contextDescriptor = Own(XalNew<TDuelTestUnitsContextDescriptor>());
    auto* list = Own(XalNew<TEffetSequentiel>());
    list->Context = contextDescriptor;
    // The list may already have been built with its container; a second one is made only when
    // there is none.
    if (!list->EffetList) list->EffetList = XalNew<TNewList>();
    list->EffetList->Add(create);
    // Ties the effect to the list whose context is to receive the unit, here the same list that
    // runs it.
    create->ContextName = list;
    // These objects are put together by hand, so their load hooks are called here, once the fields
    // they may rely on are filled in.
    list->XalLoaded();
    create->XalLoaded();
    list->DoNothingSiInvisible = false;

    Launch(list, source);
    // Allows the list a few turns to reach its effect and stops at the first unit made.
    for (int k = 0; k < 5 && type->Floors.empty(); ++k) Turn();
    ASSERT_EQ(type->Floors.size(), 1u);
    // One launch of the list makes one context, and the one created unit reports its position to
    // it once.
    EXPECT_EQ(contextDescriptor->Made, 1);
    ASSERT_EQ(contextDescriptor->Positions.size(), 1u);
    TD3DVector p;
    contextDescriptor->Positions[0]->GetPosition(p);
    EXPECT_LT(VecDistanceXY(p, CaseCentre(8, 8)), 1);
}

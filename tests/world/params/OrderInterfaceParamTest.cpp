/*
 * Checks how an order holds on to its kind, carriers, targets, floor and picked point, and how it
 * mends itself when one of them dies. The fixture gives each test two floors and a services probe
 * whose answers are set through plain fields. Tests build orders with the static Create functions,
 * sometimes kill a unit or floor the order refers to, then read the same order again with no
 * repair call in between. Each test frees the orders it made, and the teardown kills the units
 * left on the map.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "world/WorldContext.h"
#include "world/cohort/Cohort.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// A unit that keeps its save record, as the game's units do.
class TSavedUnitProbe : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TSavedUnitProbe, TUnitBaliseMinimal3D_Orientation3D)
public:
    TSaveKardunObject* GetSaveRecord() override { return GetSaveRecordField(); }
};

// Units say which of them may replace a dead target, and that a game is being saved.
class TServicesProbe : public IIOrderInterfaceParamServices {
public:
    // With Successor left null no live unit is accepted, so an order that loses its target finds
    // no replacement.
    bool CanSucceedTarget(TunitBalise* unit) override { return unit == Successor; }
    bool IsSavingGame() override { return Saving; }
    TunitBalise* Successor = nullptr;
    bool Saving = false;
};

// Has the signature of the world's visibility manager factory, so SetUp can install its address.
// The manager is put in the view zone at once, so units count as in view without any camera.
TVisibilityManager* InView(TMobilePosition* p) {
    auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
    m->SetInViewZone(true);
    return m;
}

class OrderParam : public ::testing::Test {
protected:
    void SetUp() override {
        // The modes go back to their defaults before the singletons are created, and again after
        // their release, so a test cannot pass its modes on to the next.
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        WorldContext().SceneVisibilityManagerFactory = &InView;
        WorldImports().OrderParamServices = &Services;
        FloorA = XalNew<TPlancherKardun>();
        FloorB = XalNew<TPlancherKardun>();
    }
    void TearDown() override {
        // Units go before the floors they stand on. A floor may already have been killed by the
        // test, as FloorA is in the first one, hence the check before Kill.
        KillMapUnits();
        for (TPlancher* f : {FloorA, FloorB})
            if (!f->IsXalDead()) f->Kill();
        // Services is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed. This waits until the kills are done, because the death of a target
        // can make an order ask for a successor.
        WorldImports().OrderParamServices = nullptr;
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    // Without a floor argument the unit's floor is set to null, and without a camp it is created
    // with none.
    static TunitBalise* Unit(const TD3DVector& p, TPlancher* floor = nullptr, TCamp* camp = nullptr) {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<TSavedUnitProbe>(p, camp, {1, 0, 0});
        u->GetMobilePosition()->SetPlancher(floor);
        return u;
    }
    // The lists are separate from the orders built on them: the caller ends each one with Kill,
    // after freeing the orders.
    static TFormationList* List(std::initializer_list<TunitBalise*> units) {
        auto* l = XalNew<TFormationList>();
        for (TunitBalise* u : units) l->AddLast(u);
        return l;
    }
    // Compares exactly, without tolerance, which holds because the tests use whole coordinates
    // that a float stores without rounding. The height is not checked.
    static void ExpectPoint(const TOrderInterfaceParam* p, float x, float y) {
        EXPECT_EQ(p->GetPointPicked().x, x);
        EXPECT_EQ(p->GetPointPicked().y, y);
    }

    TServicesProbe Services;
    TPlancher* FloorA = nullptr;
    TPlancher* FloorB = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TSavedUnitProbe)

TEST_F(OrderParam, AMoveWhoseFloorDiesKeepsTheCarriersWhereTheyAre) {
    // The carrier stands on a different floor from the destination, so the fallback to its own
    // floor can be told apart from the original order.
    TunitBalise* carrier = Unit({100, 200, 0}, FloorB);
    auto* p = TOrderInterfaceParam::CreateToPointForUnit(carrier, false, false, false, FloorA, {500, 600, 0});
    EXPECT_TRUE(p->IsMove());
    EXPECT_EQ(p->GetPlancherPicked(), FloorA);
    ExpectPoint(p, 500, 600);
    // The kill alone changes the order: the same object turns from a move into a move and attack,
    // aimed at the carrier's floor and position.
    FloorA->Kill();
    EXPECT_TRUE(p->IsMoveAndAttack());
    EXPECT_EQ(p->GetPlancherPicked(), FloorB) << "the carrier's own floor";
    ExpectPoint(p, 100, 200);
    XalFree(p);
}

TEST_F(OrderParam, AnAttackFollowsAReplacementOnTheSpotOrFallsBackToTheCarrier) {
    auto* red = TCamp::CreateNamed("Rouge", 0);
    TunitBalise* carrier = Unit({0, 0, 0}, FloorA);
    for (bool withSuccessor : {false, true}) {
        TunitBalise* target = Unit({300, 400, 0}, FloorA, red);
        // Shares the target's camp and floor, but the probe refuses it in both passes, so an order
        // that took any nearby enemy would fail the checks below.
        TunitBalise* other = Unit({900, 900, 0}, FloorA, red);
        // Stands exactly where the target stood, so the picked point must still read (300, 400)
        // after the switch.
        TunitBalise* successor = withSuccessor ? Unit({300, 400, 0}, FloorA, red) : nullptr;
        Services.Successor = successor;
        TFormationList* carriers = List({carrier});
        TFormationList* targets = List({target});
        auto* p = TOrderInterfaceParam::CreateAttackUnit(carriers, false, targets);
        EXPECT_EQ(p->GetFirstTarget(), target);
        ExpectPoint(p, 300, 400);
        target->Kill();
        if (withSuccessor) {
            EXPECT_TRUE(p->IsAttackUnit());
            EXPECT_EQ(p->GetFirstTarget(), successor);
            ExpectPoint(p, 300, 400);
        } else {
            EXPECT_TRUE(p->IsMoveAndAttack()) << "no target left";
            ExpectPoint(p, 0, 0);
        }
        XalFree(p);
        carriers->Kill();
        targets->Kill();
        other->Kill();
        if (successor) successor->Kill();
    }
    // The camp is freed last, once the units that belong to it have been killed inside the loop.
    XalFree(red);
}

// The distances in the case names imply a case of 680 units: 34 / 680 = 0.05 and 136 / 680 = 0.2.
// The limit for nearness therefore lies somewhere between the two.
TEST_F(OrderParam, SameOrderComparesKindFloorAndNearness) {
    TunitBalise* u = Unit({0, 0, 0}, FloorA);
    TFormationList* carriers = List({u});
    auto* action = XalNew<TSavedUnitProbe>();  // any object stands for an animation action
    struct {
        const char* Name;
        TOrderInterfaceParam* A;
        TOrderInterfaceParam* B;
        bool Same;
    } cases[] = {
        {"moves 0.05 case apart", TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorA, {1000, 1000, 0}),
         TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorA, {1034, 1000, 0}), true},
        {"moves 0.2 case apart", TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorA, {1000, 1000, 0}),
         TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorA, {1136, 1000, 0}), false},
        {"moves on other floors", TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorA, {1000, 1000, 0}),
         TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorB, {1000, 1000, 0}), false},
        {"a move and an attack", TOrderInterfaceParam::CreateToPoint(carriers, false, false, false, FloorA, {1000, 1000, 0}),
         TOrderInterfaceParam::CreateAttackPosition(carriers, false, FloorA, {1000, 1000, 0}), false},
        {"actions with one action", TOrderInterfaceParam::CreateAction(carriers, false, action),
         TOrderInterfaceParam::CreateAction(carriers, false, action), true},
    };
    // Moves one of the two action orders far away, yet they must still compare equal: for actions
    // the picked point does not count. The index relies on this pair staying fifth in the table.
    cases[4].B->SetPointPicked({5000, 5000, 0});
    for (const auto& c : cases) {
        EXPECT_EQ(c.A->IsSameOrder(c.B), c.Same) << c.Name;
        XalFree(c.A);
        XalFree(c.B);
    }
    carriers->Kill();
    XalFree(action);
}

// The target is on FloorB at (700, 800) while the order names FloorA at (50, 60). A clone that
// worked out its place again from the target would give the wrong floor and point.
TEST_F(OrderParam, CloneOfAUseOrderKeepsTheSourcePlaceAndDescriptionsReadWell) {
    TunitBalise* carrier = Unit({10, 20, 0}, FloorA);
    TunitBalise* second = Unit({30, 40, 0}, FloorA);
    TunitBalise* target = Unit({700, 800, 0}, FloorB);
    TFormationList* carriers = List({carrier});
    TFormationList* targets = List({target});
    auto* use = TOrderInterfaceParam::CreateUtiliseAt(carriers, true, targets, FloorA, {50, 60, 0});
    use->_Published_Formation = 2;
    auto* clone = static_cast<TOrderInterfaceParam*>(use->Clone());
    EXPECT_TRUE(clone->IsUtilise());
    EXPECT_EQ(clone->GetPlancherPicked(), FloorA);
    ExpectPoint(clone, 50, 60);
    EXPECT_EQ(clone->GetFirstTarget(), target);
    EXPECT_EQ(clone->_Published_Formation, 2);
    EXPECT_TRUE(clone->_Published_AddAtEnd);

    auto* hold = TOrderInterfaceParam::CreateHoldPosition(carriers, false);
    EXPECT_EQ(hold->GetDescription(), "Hold Position");
    // No point was passed in, so the order takes its first carrier's position.
    ExpectPoint(hold, 10, 20);
    auto* here = TOrderInterfaceParam::CreateToPointForUnit(carrier, false, false, false, FloorA, {10, 20, 0});
    EXPECT_EQ(here->GetDescription(), "Move (Sur place)");
    // From (10, 20) to (13, 24) is 3 across and 4 down, so the distance is the square root of 9 +
    // 16, which is 5.
    auto* there = TOrderInterfaceParam::CreateToPointForUnit(carrier, false, false, false, FloorA, {13, 24, 0});
    EXPECT_EQ(there->GetDescription(), "Move (Distance = 5.00)");
    // Same point as the previous order but on another floor, where the description gives no
    // distance.
    auto* elsewhere = TOrderInterfaceParam::CreateToPointForUnit(carrier, false, false, false, FloorB, {13, 24, 0});
    EXPECT_EQ(elsewhere->GetDescription(), "Move (Autre plancher)");
    // The distance is measured from a single carrier, so adding a second one replaces it in the
    // text.
    there->AddCarrier(second);
    EXPECT_EQ(there->GetDescription(), "Move (Pas de porteur unique)");
    for (TOrderInterfaceParam* p : {use, clone, hold, here, there, elsewhere}) XalFree(p);
    carriers->Kill();
    targets->Kill();
}

TEST_F(OrderParam, SavedCarriersTargetsAndFloorComeBackAtLoad) {
    auto* porter = TUnitBaliseMinimal3D::CreateOriented<TSavedUnitProbe>({0, 0, 0}, nullptr, {1, 0, 0});
    FloorA->Nom = "Pont";
    // The link is set both ways, from floor to porter and from porter to floor, because the saved
    // form names a floor by its porter and its name.
    FloorA->Porteur = porter;
    porter->AddPlancher(FloorA);
    TunitBalise* carrier = Unit({10, 20, 0}, FloorA);
    TunitBalise* target = Unit({700, 800, 0}, FloorA);
    std::vector<TSaveKardunObject*> records;
    // The porter needs a record as well as the carrier and the target, since the floor is found
    // again through it.
    for (TunitBalise* u : {static_cast<TunitBalise*>(porter), carrier, target})
        records.push_back(TSaveKardunObject::CreateFor<TSaveKardunObject>(u));
    TFormationList* targets = List({target});
    TFormationList* carriers = List({carrier});
    auto* p = TOrderInterfaceParam::CreateAttackUnit(carriers, false, targets);

    // Must be set before the published properties are read: while saving, the floor comes out in
    // its NW form and the other form is null.
    Services.Saving = true;
    auto* loaded = static_cast<TOrderInterfaceParam*>(TOrderInterfaceParam::StaticClass()->CreateForLoad());
    TNewList* savedCarriers = p->GetPublishedCarriers();
    TNewList* savedTargets = p->GetPublishedTargets();
    ASSERT_EQ(savedCarriers->GetCount(), 1);
    ASSERT_EQ(savedTargets->GetCount(), 1);
    EXPECT_EQ(p->GetPublishedPlancherInfo(), nullptr) << "no network form while saving";
    TNWSaveKardunPlancher* nw = p->GetPublishedPlancherNW();
    ASSERT_NE(nw, nullptr);
    EXPECT_EQ(nw->NomPlancher, "Pont");
    // The loaded order receives its own lists and floor record, so the two orders share none of
    // them and can be freed separately.
    auto* carriersCopy = XalNew<TNewList>();
    carriersCopy->AppendList(savedCarriers);
    auto* targetsCopy = XalNew<TNewList>();
    targetsCopy->AppendList(savedTargets);
    auto* nwCopy = XalNew<TNWSaveKardunPlancher>();
    nwCopy->PorteurPlancher = nw->PorteurPlancher;
    nwCopy->NomPlancher = nw->NomPlancher;
    loaded->SetPublishedCarriers(carriersCopy);
    loaded->SetPublishedTargets(targetsCopy);
    loaded->SetPublishedPlancherNW(nwCopy);
    loaded->SetTypeOrdre(TOrderInterfaceParam::AttackUnit);
    loaded->FPoint = p->GetPointPicked();  // the extra "_Published_PointPicked" property
    // Turns the published forms back into live units and a floor, so it has to come after all the
    // setters above.
    loaded->XalLoaded();
    EXPECT_EQ(loaded->GetFirstCarrier(), carrier);
    EXPECT_EQ(loaded->GetFirstTarget(), target);
    EXPECT_EQ(loaded->GetPlancherPicked(), FloorA);
    EXPECT_TRUE(loaded->IsSameOrder(p));

    // A dead target in the loaded copy mends it like the original.
    target->Kill();
    // Successor is still null here, so both orders lose their only target and fall back to a move
    // and attack.
    EXPECT_TRUE(loaded->IsMoveAndAttack());
    EXPECT_TRUE(p->IsMoveAndAttack());
    Services.Saving = false;
    XalFree(p);
    XalFree(loaded);
    carriers->Kill();
    targets->Kill();
    for (TSaveKardunObject* r : records) XalFree(r);
}

// A block takes the formation the player chose last; without a controller it keeps its own.
TEST_F(OrderParam, TakeCurrentFormationCopiesTheControllersChoice) {
    TunitBalise* carrier = Unit({10, 20, 0}, FloorA);
    auto* block = TOrderInterfaceParam::CreateToPointForUnit(carrier, false, false, false, FloorA, {50, 60, 0});
    block->_Published_Formation = 2;
    ASSERT_EQ(TFormationControler::Global(), nullptr);
    block->TakeCurrentFormation();
    EXPECT_EQ(block->_Published_Formation, 2);
    // Creating the controller is enough to make it the global one, as the assertion below shows.
    // Its initial choice is 0, which then overwrites the block's 2.
    auto* formations = XalNew<TFormationControler>();
    ASSERT_EQ(TFormationControler::Global(), formations);
    block->TakeCurrentFormation();
    EXPECT_EQ(block->_Published_Formation, 0);
    formations->SetCurrentFormation(1);
    block->TakeCurrentFormation();
    EXPECT_EQ(block->_Published_Formation, 1);
    XalFree(formations);
    XalFree(block);
}

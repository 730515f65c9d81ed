/*
 * Checks the timing of an effect that walks a group of warriors through a list of fixed positions.
 * The fixture builds the effect from a listed group, a list of points and a wait, and launches it
 * on a carrier unit outside the group. The tests then look for the running order in the carrier's
 * order tree, advance the game clock in 0.05 s turns and read the order's published fields. The
 * warriors never walk, so where a test creates them decides who has arrived.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../FixedPositions.h"
#include "../LaunchFixture.h"
#include "effects/group/EffetFollowPositionEnGroupe.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "world/cohort/Cohort.h"
#include "world/params/OrderInterfaceParam.h"

// A warrior as the cohort helper sees it; it has no path handler, so only its place counts.
class TGroupTestWarrior : public TUnitBaliseMinimal3D_Orientation3D, public virtual IICohortUnit {
    XAL_CLASS(TGroupTestWarrior, TUnitBaliseMinimal3D_Orientation3D)
public:
    bool HasHierarchyDescriptor() override { return true; }
    bool HasDecider() override { return true; }
    TWayPathHandler* GetWayPathHandler() override { return nullptr; }
    // The block belongs to the receiver, so it is freed here. Nothing else is done with it, which
    // is why a warrior stays where it was created.
    void ReceiveOrder(TOrderInterfaceParam* block) override { XalFree(block); }
    TSuperXalObject* GetEffetOnOrder(int32_t& priority) override {
        priority = 0;
        return nullptr;
    }
};
XAL_IMPLEMENT_CLASS(TGroupTestWarrior)

// Hands out the units a test lists, in order.
class TGroupTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TGroupTestCibles, TCibleSelectionneur)
public:
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    std::vector<TunitBalise*> Units;
};
XAL_IMPLEMENT_CLASS(TGroupTestCibles)

namespace {

class FollowEnGroupe : public LaunchFixture {
protected:
    // Units go first and are collected, and only then are the effects and selectors they were
    // launched with freed. The base fixture is torn down last.
    void TearDown() override {
        KillMapUnits();
        Collect();
        for (TSuperXalObject* o : Owned) XalFree(o);
        LaunchFixture::TearDown();
    }
    // Keeps the raw pointer for TearDown to free, and returns it unchanged so that creation and
    // registration fit in one expression.
    template <class T> T* Own(T* o) {
        Owned.push_back(o);
        return o;
    }
    static TunitBalise* Warrior(const TD3DVector& p) {
        return TUnitBaliseMinimal3D::CreateOriented<TGroupTestWarrior>(p, nullptr, {1, 0, 0});
    }
    // The effect walking the listed units through the positions, launched on a unit of its own.
    TEffetFollowPositionEnGroupe* Effect(const std::vector<TunitBalise*>& units, const std::vector<TD3DVector>& points,
                                         float attente) {
        auto* group = Own(XalNew<TGroupTestCibles>());
        group->Units = units;
        auto* positions = Own(XalNew<TPositionFixe_CibleSelectionneur>());
        for (const TD3DVector& p : points) AddFixedPosition(positions->PositionList, p, {1, 0, 0});
        auto* d = Own(XalNew<TEffetFollowPositionEnGroupe>());
        d->GroupeParam = group;
        d->CibleParam = positions;
        d->AttenteEnSeconde = attente;
        return d;
    }
    // The group order running on the carrier (nil once it has finished).
    static TOrderNewEffet_FollowPositionEnGroupe* FindGroupOrder(TContainerOrder* o) {
        // Searches depth first from the given order itself and accepts null, so a carrier without
        // an order tree simply gives null.
        if (!o) return nullptr;
        if (auto* g = dynamic_cast<TOrderNewEffet_FollowPositionEnGroupe*>(o)) return g;
        for (int i = 0; i < o->CountFils(); ++i)
            if (auto* g = FindGroupOrder(o->GetFils(i))) return g;
        return nullptr;
    }
    static TOrderNewEffet_FollowPositionEnGroupe* Running(TunitBalise* carrier) {
        return FindGroupOrder(carrier->GetMobilePosition()->GetOrderCerveau());
    }
    // Turns until the game clock reaches `seconds`.
    void RunTo(double seconds) {
        while (GameTime() < seconds - 1e-9) Turn(0.05);
    }

    std::vector<TSuperXalObject*> Owned;
};

}  // namespace

// Both 0 and -3 are replaced by 10 at load, while 4 is kept, so the replacement depends on the
// sign and not on the field being absent.
TEST_F(FollowEnGroupe, AWaitNotAboveZeroLoadsAsTenSeconds) {
    Load("object G0 : TEffetFollowPositionEnGroupe AttenteEnSeconde = 0 end\n"
         "object GNeg : TEffetFollowPositionEnGroupe AttenteEnSeconde = -3 end\n"
         "object G4 : TEffetFollowPositionEnGroupe AttenteEnSeconde = 4 _MoveSimple = True FormationEnLigne = True end\n");
    EXPECT_EQ(Find<TEffetFollowPositionEnGroupe>("G0")->AttenteEnSeconde, 10);
    EXPECT_EQ(Find<TEffetFollowPositionEnGroupe>("GNeg")->AttenteEnSeconde, 10);
    EXPECT_EQ(Find<TEffetFollowPositionEnGroupe>("G4")->AttenteEnSeconde, 4);
    EXPECT_TRUE(Find<TEffetFollowPositionEnGroupe>("G4")->FormationEnLigne);
}

TEST_F(FollowEnGroupe, AGroupWithoutWarriorEndsAtItsFirstStep) {
    TunitBalise* carrier = NewUnit();
    // A plain unit is no warrior: it is reported and left out.
    LaunchOnUnit(Effect({NewUnit({2000, 1000, 0})}, {{2000, 1000, 0}}, 10), carrier);
    EXPECT_EQ(Running(carrier), nullptr);
}

TEST_F(FollowEnGroupe, NobodyArrivesWithinFiveSecondsOfAMove) {
    // The same place is listed twice, so both legs are complete from the start and only the five
    // seconds hold the group back. The second warrior, 100 units away, counts as arrived too.
    const TD3DVector here{2000, 1000, 0};
    TunitBalise* carrier = NewUnit();
    LaunchOnUnit(Effect({Warrior(here), Warrior({2100, 1000, 0})}, {here, here}, 10), carrier);
    auto* o = Running(carrier);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->GetGroupe()->Count(), 2);
    ASSERT_TRUE(o->_Published_FollowStarted) << "the first move comes with the start";
    // The index already reads 1 during the first leg: it has moved past the position just handed
    // out.
    EXPECT_EQ(o->_Published_CurrentPositionIndex, 1);
    RunTo(4.9);
    EXPECT_EQ(o->_Published_CurrentPositionIndex, 1) << "every unit stands there, yet the 5 s are not over";
    EXPECT_FALSE(o->_Published_FirstArrive);
    RunTo(5.5);
    EXPECT_EQ(o->_Published_CurrentPositionIndex, 2) << "all arrived: on to the next position";
    EXPECT_GE(o->_Published_DateDepart, 5.0);
    EXPECT_FALSE(o->_Published_FirstArrive) << "a passing test clears the first arrival";
    // The second leg starts between 5.0 and 5.5 s and needs its own five seconds, so it is over by
    // about 10.5 s.
    RunTo(11);
    EXPECT_EQ(Running(carrier), nullptr) << "no position left: the order ends";
}

TEST_F(FollowEnGroupe, StragglersAreWaitedForOnlyAttenteSeconds) {
    const TD3DVector there{2000, 1000, 0};
    TunitBalise* carrier = NewUnit();
    // The second warrior is far off and ignores its move order, so it can never arrive; only the 2
    // s wait can end the leg.
    LaunchOnUnit(Effect({Warrior(there), Warrior({9000, 9000, 0})}, {there}, 2), carrier);
    auto* o = Running(carrier);
    ASSERT_NE(o, nullptr);
    RunTo(5.5);
    ASSERT_TRUE(o->_Published_FirstArrive);
    // Copied now, because the order is gone by the last check and must not be read then.
    const double first = o->_Published_DateFirstArrive;
    EXPECT_GE(first, 5.0);
    // 1.95 s is one turn short of the 2 s wait, and 2.5 s leaves ten turns for the order to notice
    // that it is over.
    RunTo(first + 1.95);
    EXPECT_EQ(Running(carrier), o) << "still waiting for the straggler";
    RunTo(first + 2.5);
    EXPECT_EQ(Running(carrier), nullptr) << "the wait after the first arrival is over";
}

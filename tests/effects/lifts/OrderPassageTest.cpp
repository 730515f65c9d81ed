/*
 * Runs a lift's passage order in small steps of game time and checks when the waiting units change
 * floor. The fixture builds ground, platform, lift and order; UnitOn puts a unit on a floor and
 * queues it, Turn lets time pass, and CountOn reads the result from the units' mobile positions.
 * One test replaces the platform, lift and order, so the helpers and TearDown work on whatever the
 * shared fields hold at that moment.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../LaunchFixture.h"
#include "effects/lifts/OrderPassage.h"
#include "foundation/containers/FormationListBase.h"
#include "tests/world/grid/FlatWorld.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherRectangle.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"
#include "world/path/PathCaseTypes.h"

namespace {

// An 8 × 8 ground at 600, a platform at 1010 over cases (2, 2)..(3, 3), a lift from the ground
// west of it, and the lift's passage order stepping on the pattern layer.
class OrderPassageTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        EnsurePathCaseTypes();
        FWorld = CreateFlatTestWorld(FMap);
        TD3DMatrix m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
        // The corners run from 1360 to 2720 on both axes, which is two cases of 680 a side.
        FTop = TPlancherRectangle::CreateRectangle({2 * 680, 2 * 680, 1000}, 0, m, {4 * 680, 4 * 680, 1000});
        FGround = WorldContext().WorldFloor;
        FLift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, FGround, FTop);
        FLift->IntervalleEnSecondes = 2;
        // The platform's edge is at x = 1360: the entry at 1300 lies on the ground just west of
        // it, the exit at 1420 just inside it.
        FLift->BuildConnecteurs({{1300, 1500, 0}}, {{1420, 1500, 0}});
        FLift->AttachToPlanchers();
        FBrain = TContainerOrder::CreateWithPere<TOrderCerveau>(nullptr);
        FOrder = TOrderAscenseur::CreateForAscenseur(FBrain, FLift, nullptr, nullptr);
        FOrder->Start();
    }
    void TearDown() override {
        // A test may already have killed these, hence the checks. They read the objects
        // themselves, so they come before Collect.
        if (!FBrain->IsXalDead()) FBrain->Kill();
        KillMapUnits();
        if (!FTop->IsXalDead()) FTop->Kill();
        Collect();
        XalFree(FWorld);
        Collect();
        XalFree(FMap);
        LaunchFixture::TearDown();
    }
    // RequestPassage is not told a direction, so the unit's floor has to be set before the call:
    // the same helper queues units going up and units coming down.
    TunitBalise* UnitOn(TPlancher* floor, const TD3DVector& p) {
        TunitBalise* u = NewUnit(p);
        u->GetMobilePosition()->SetPlancher(floor);
        FOrder->RequestPassage(u);
        return u;
    }
    int CountOn(const std::vector<TunitBalise*>& units, TPlancher* floor) {
        int n = 0;
        for (TunitBalise* u : units) n += u->GetMobilePosition()->GetPlancher() == floor;
        return n;
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TPlancherRectangle* FTop = nullptr;
    TPlancher* FGround = nullptr;
    TAscenseur* FLift = nullptr;
    TOrderCerveau* FBrain = nullptr;
    TOrderAscenseur* FOrder = nullptr;
};

}  // namespace

TEST_F(OrderPassageTest, OneUnitInEveryIntervalAndOneInAndOneOutInTheSameStep) {
    std::vector<TunitBalise*> bottom;
    for (int i = 0; i < 10; ++i) bottom.push_back(UnitOn(FGround, {1200, 1400 + 10.0f * float(i), 0}));
    // Game time starts at 0 and the last passage too: the first unit waits one interval.
    std::vector<int> upAt;
    for (int turn = 0; turn < 210; ++turn) {  // 10.5 s: passages at 2, 4, 6, 8 and 10 s
        const int before = CountOn(bottom, FTop);
        Turn(0.05);
        if (CountOn(bottom, FTop) != before) upAt.push_back(turn);
        EXPECT_LE(CountOn(bottom, FTop) - before, 1);
    }
    ASSERT_EQ(upAt.size(), 5u);
    // An interval of 2 s at 0.05 s a turn is 40 turns; the tolerance of one turn absorbs the
    // rounding of the summed time.
    for (size_t i = 1; i < upAt.size(); ++i) EXPECT_NEAR(upAt[i] - upAt[i - 1], 40, 1);
    EXPECT_EQ(CountOn(bottom, FGround), 5);

    // Units waiting at the top as well: one goes up and one comes down in the same step.
    std::vector<TunitBalise*> top;
    for (int i = 0; i < 2; ++i) top.push_back(UnitOn(FTop, {1500, 1500 + 10.0f * float(i), 0}));
    const int groundBefore = CountOn(bottom, FGround);
    // 41 turns cover a whole interval and one turn more. The loop stops at the first descent, so
    // that a second passage cannot change the counts compared below.
    for (int turn = 0; turn < 41 && CountOn(top, FGround) == 0; ++turn) Turn(0.05);
    EXPECT_EQ(CountOn(top, FGround), 1);
    EXPECT_EQ(CountOn(bottom, FGround), groundBefore - 1);
}

TEST_F(OrderPassageTest, AFullPlatformLetsNobodyInAndTheUnitsKeepWaiting) {
    // A 2 × 2 platform holding four large units is full.
    FTop->Kill();
    EXPECT_TRUE(FLift->IsXalDead());  // it went with its platform
    Collect();
    TD3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    // No unit is placed on this platform: made with 100 where SetUp passes 0, it already reports
    // itself full, which the assert below confirms before the waiting starts.
    TPlancherRectangle* small = TPlancherRectangle::CreateRectangle({2 * 680, 2 * 680, 1000}, 100, m,
                                                                    {4 * 680, 4 * 680, 1000});
    FTop = small;
    FLift = TAscenseur::CreateAscenseur({1300, 1500, 0}, nullptr, {1, 0, 0}, FGround, small);
    FLift->BuildConnecteurs({{1300, 1500, 0}}, {{1420, 1500, 0}});
    FLift->AttachToPlanchers();
    // The old order served the lift that died with its platform. The new brain goes into the field
    // so that UnitOn and TearDown use it.
    FBrain->Kill();
    FBrain = TContainerOrder::CreateWithPere<TOrderCerveau>(nullptr);
    FOrder = TOrderAscenseur::CreateForAscenseur(FBrain, FLift, nullptr, nullptr);
    FOrder->Start();
    ASSERT_TRUE(small->IsFull());
    TunitBalise* u = UnitOn(FGround, {1200, 1400, 0});
    for (int turn = 0; turn < 100; ++turn) Turn(0.05);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
    EXPECT_EQ(FOrder->GetEntryQueue()->GetCount(), 1);
}

TEST_F(OrderPassageTest, TheOrderOutlivesItsLiftQuietly) {
    TunitBalise* u = UnitOn(FGround, {1200, 1400, 0});
    FLift->Kill();
    // 60 turns are 3 s, longer than the lift's interval of 2 s, so a passage falls due while the
    // order has no lift.
    for (int turn = 0; turn < 60; ++turn) Turn(0.05);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), FGround);
    EXPECT_EQ(FOrder->GetAscenseur(), nullptr);
}

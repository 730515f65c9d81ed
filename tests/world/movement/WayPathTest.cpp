#include <gtest/gtest.h>

#include "tests/world/movement/DuelArenaFixture.h"
#include "world/movement/WayPathFollower.h"
#include "world/path/PathControlerWayPath.h"

XAL_IMPLEMENT_CLASS(TDuelWalker)

namespace {
// From the southern meadow to the northern shore: the straight line climbs the hill's steep
// sides and crosses the lake on its top, so the walk goes round.
const TD3DVector kFrom{4 * 680 + 340, 5 * 680 + 340, 0};
const TD3DVector kTo{4 * 680 + 340, 14 * 680 + 340, 0};

class WayPathTest : public DuelArenaFixture {
protected:
    // Turns until the handler rests (arrived, blocked or stopped) or the budget is spent; every
    // position on the way must be walkable.
    int RunUntilIdle(TWayPathHandler* h, TDuelWalker* u, int budget = 2000) {
        int turns = 0;
        for (; turns < budget; ++turns) {
            Turn();
            EXPECT_TRUE(Walkable(u)) << "turn " << turns;
            if (!h->IsSearching() && !h->IsWaitTimerRunning()) break;
        }
        return turns;
    }
    static float DistanceXY(TunitBalise* u, const TD3DVector& p) {
        TD3DVector here;
        u->GetPosition(here);
        return VecDistanceXY(here, p);
    }
};
}  // namespace

TEST_F(WayPathTest, AUnitWalksAcrossTheArenaAroundTheLakeAndArrives) {
    // The straight line is not walkable: the walk has to go round.
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    bool refusedOnLine = false;
    for (float f = 0; f <= 1; f += 0.02f) {
        TD3DVector p;
        VecLerp(kFrom, kTo, p, f);
        refusedOnLine |= !soldat->IsCasePassable(Ground()->GetCaseAt(p), nullptr);
    }
    ASSERT_TRUE(refusedOnLine);

    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    EXPECT_TRUE(h->IsSearching());
    const int turns = RunUntilIdle(h, u);
    EXPECT_LT(turns, 2000);
    EXPECT_EQ(h->GetFollower()->GetState(), TWayPathFollower::kArrive);
    EXPECT_EQ(h->GetStateText(), "Arrive 12");
    EXPECT_LT(DistanceXY(u, kTo), 136);
    EXPECT_EQ(u->Arrivals, 1);
    // Walking 680 units a second, the detour takes more turns than the straight line would.
    EXPECT_GT(turns * 0.05 * 680, VecDistanceXY(kFrom, kTo));
    // Standing on a free cell, the collision detector goes after 2 s without effect.
    ASSERT_TRUE(h->GetCollisionDetector());
    for (int i = 0; i < 60; ++i) Turn();
    EXPECT_EQ(h->GetCollisionDetector(), nullptr);
    EXPECT_EQ(h->GetSearchCount(), 1);
    XalFree(h);
}

// A unit standing on the path: the walker waits a moment, reports itself blocked, and the next
// request to the same destination finds a way round the occupied cell.
TEST_F(WayPathTest, AUnitInTheWayMakesTheWalkerWaitThenGoRound) {
    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    for (int i = 0; i < 200 && !h->GetFollower()->GetPath(); ++i) Turn();
    TPathControlerWayPath* path = h->GetFollower()->GetPath();
    ASSERT_TRUE(path);
    ASSERT_GE(path->Count(), 4);
    // The blocker stands on the third point ahead, and marks its cell as ground occupation does.
    TD3DVector at;
    path->Get(path->Count() / 2)->GetCentre(at);
    TDuelWalker* blocker = NewWalker(at);
    TPathControlerCase* cell = Ground()->GetCaseAt(at);
    auto* mark = new TPathControlerCaseModificator(100, 0, 0, false, nullptr, blocker);
    TPathControlerCase::AddModificator(cell, mark);
    ASSERT_FALSE(FindPathCaseEvaluator("Soldat")->IsCasePassable(cell, u));

    bool waited = false, blocked = false;
    for (int i = 0; i < 2000 && !blocked; ++i) {
        Turn();
        ASSERT_NE(Ground()->GetCaseAt([&] { TD3DVector p; u->GetPosition(p); return p; }()), cell);
        waited |= h->GetStateText() == "En Attente 7";
        blocked = h->IsBlocked();
    }
    EXPECT_TRUE(waited);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(h->GetBlockCount(), 1);
    EXPECT_EQ(h->GetStateText(), "Bloque 6");
    // The decision asks again: the walker resumes, finds no path left, and searches anew.
    h->GoTo(kTo, nullptr);
    EXPECT_FALSE(h->IsBlocked());
    for (int i = 0; i < 3000; ++i) {
        Turn();
        TD3DVector p;
        u->GetPosition(p);
        ASSERT_NE(Ground()->GetCaseAt(p), cell) << i;
        ASSERT_TRUE(Walkable(u)) << i;
        if (!h->IsSearching() && !h->IsWaitTimerRunning() && h->GetFollower()->GetState() == TWayPathFollower::kArrive)
            break;
        if (h->IsBlocked()) h->GoTo(kTo, nullptr);
    }
    EXPECT_LT(DistanceXY(u, kTo), 136);
    EXPECT_GE(h->GetSearchCount(), 2);
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
    XalFree(h);
}

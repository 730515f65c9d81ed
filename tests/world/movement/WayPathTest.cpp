#include <gtest/gtest.h>

#include "tests/world/movement/DuelArenaFixture.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/HelperAltitude.h"
#include "world/params/OrderInterfaceParam.h"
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
    EXPECT_EQ(h->GetArrivalCount(), 1);
    // Walking 680 units a second, the detour takes more turns than the straight line would.
    EXPECT_GT(turns * 0.05 * 680, VecDistanceXY(kFrom, kTo));
    // Standing on a free cell, the collision detector goes at its first check past 2 s, without
    // effect (its checks come at random, further apart each time).
    ASSERT_TRUE(h->GetCollisionDetector());
    TD3DVector stood;
    u->GetPosition(stood);
    int checked = 0;
    while (h->GetCollisionDetector() && checked < 400) {
        Turn();
        ++checked;
    }
    EXPECT_EQ(h->GetCollisionDetector(), nullptr);
    EXPECT_GT(checked * 0.05, 2.0);
    EXPECT_LT(DistanceXY(u, stood), 0.01f);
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

TEST_F(WayPathTest, RequestsNearTheCurrentGoalKeepTheSearchAndTheOwnPositionArrivesAtOnce) {
    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    TD3DVector here;
    u->GetPosition(here);
    h->GoTo(here, nullptr);
    EXPECT_EQ(h->GetSearchCount(), 0);
    EXPECT_EQ(h->GetArrivalCount(), 1);

    h->GoTo(kTo, nullptr);
    EXPECT_EQ(h->GetSearchCount(), 1);
    h->GoTo({kTo.x + 100, kTo.y, 0}, nullptr);  // within a fifth of a case: the same destination
    EXPECT_EQ(h->GetSearchCount(), 1);
    h->GoTo({kTo.x + 200, kTo.y, 0}, nullptr);
    EXPECT_EQ(h->GetSearchCount(), 2);
    XalFree(h);
}

// The end of a path that stops short of the goal: within a fifth of a case the unit has arrived
// and its collision checks start; beyond, it is sent again.
TEST_F(WayPathTest, ArrivalToleranceIsAFifthOfACase) {
    struct TCase {
        float Short;
        bool Arrived;
    };
    for (const TCase c : {TCase{150, false}, TCase{130, true}}) {
        TDuelWalker* u = NewWalker(CaseCentre(8, 5));
        auto* h = XalNew<TWayPathHandler>(u);
        const TD3DVector goal = CaseCentre(11, 5);
        h->GoTo(goal, nullptr);
        for (int i = 0; i < 100 && h->IsSearching(); ++i) Turn();
        ASSERT_FALSE(h->IsSearching());
        auto* path = XalNew<TPathControlerWayPathKardun>();
        TD3DVector here;
        u->GetPosition(here);
        path->AddPointLast(here, Ground());
        path->AddPointLast({goal.x - c.Short, goal.y, 0}, Ground());
        h->OnPathFound(path);
        for (int i = 0; i < 400 && h->GetSearchCount() == 1 && !h->GetCollisionDetector(); ++i) Turn();
        EXPECT_EQ(h->GetCollisionDetector() != nullptr, c.Arrived) << c.Short;
        EXPECT_EQ(h->GetSearchCount(), c.Arrived ? 1 : 2) << c.Short;
        EXPECT_EQ(h->GetArrivalCount(), c.Arrived ? 1 : 0) << c.Short;
        XalFree(h);
        u->Kill();
    }
}

TEST_F(WayPathTest, AUnitKilledMidPathStopsItsHandler) {
    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    for (int i = 0; i < 40; ++i) Turn();
    ASSERT_TRUE(h->GetFollower()->GetPath());
    u->Kill();
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_FALSE(h->IsWaitTimerRunning());
    EXPECT_EQ(h->GetFollower()->GetPath(), nullptr);
    EXPECT_EQ(h->GetUnit(), nullptr);
    h->GoTo(kFrom, nullptr);  // nothing to send any more
    EXPECT_FALSE(h->IsSearching());
    Collect();
    XalFree(h);
}

// A cell of the path destroyed ahead cuts the path there: the unit walks to the cut, is too far
// from its goal, and is sent again.
TEST_F(WayPathTest, APathCellDyingAheadCutsThePathAndTheUnitIsSentAgain) {
    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    for (int i = 0; i < 40; ++i) Turn();
    TPathControlerWayPath* path = h->GetFollower()->GetPath();
    ASSERT_TRUE(path);
    ASSERT_GE(path->Count(), 3);
    const int before = path->Count();
    path->Get(before - 2)->Kill();
    EXPECT_EQ(path->Count(), before - 2);
    EXPECT_TRUE(path->IsValid());
    EXPECT_TRUE(path->IsCut());
    RunUntilIdle(h, u);
    EXPECT_LT(DistanceXY(u, kTo), 136);
    EXPECT_EQ(h->GetSearchCount(), 2);
    XalFree(h);
}

TEST_F(WayPathTest, NoGameTimeNoMovement) {
    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    for (int i = 0; i < 40; ++i) Turn();
    ASSERT_TRUE(h->GetFollower()->GetPath());
    // An unseen unit steps every third turn: the first step of the pause still walks the time
    // since its last one.
    for (int i = 0; i < 3; ++i) Turn(0);
    TD3DVector was, now;
    u->GetPosition(was);
    const int count = h->GetFollower()->GetPath()->Count();
    const int submitted = u->Submitted;
    for (int i = 0; i < 6; ++i) Turn(0);
    u->GetPosition(now);
    EXPECT_TRUE(VecEqualsXY(was, now));
    EXPECT_EQ(h->GetFollower()->GetPath()->Count(), count);
    EXPECT_GT(u->Submitted, submitted);  // placed again where it stands
    XalFree(h);
}

// Without a path controller the search answers nothing: the unit stays, nothing keeps running.
TEST_F(WayPathTest, ASearchWithoutPathControlerStopsTheUnit) {
    ReleasePathControler();
    TDuelWalker* u = NewWalker(kFrom);
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    EXPECT_FALSE(h->IsSearching());
    EXPECT_FALSE(h->IsWaitTimerRunning());
    EXPECT_EQ(h->GetFollower()->GetPath(), nullptr);
    EXPECT_LT(DistanceXY(u, kFrom), 1);
    XalFree(h);
}

// Turning: a unit facing away barely moves on its first step; one that may not turn while
// moving turns on the spot until it faces the path (0.999), or until it is within 0.9 when it
// may finish its turn on the way.
TEST_F(WayPathTest, TurningBeforeWalking) {
    struct TCase {
        float DemiTour;
        bool Rotation, FinDeRotation;
        TD3DVector Facing;
        float MaxFirstStep;
        int Moved;  // the step at which it first moves
    };
    const float step = 680 * 0.05f;
    // Within 0.9 (about 26 degrees) after 64 degrees of turn; aligned only after 90. Fourteen
    // degrees off is still five off after a step's turn of nine (0.996 < 0.999): it turns on the
    // spot first.
    for (const TCase c : {TCase{0, true, true, {-1, 0, 0}, 0.001f * step + 0.01f, 1},
                          TCase{1, false, false, {0, 1, 0}, 0.01f, 9}, TCase{1, false, true, {0, 1, 0}, 0.01f, 7},
                          TCase{1, false, false, {0.97030f, 0.24192f, 0}, 0.01f, 1}}) {
        TDuelWalker* u = NewWalker(CaseCentre(8, 5));
        u->Mouvement.TempsEnSecondePourDemiTour = c.DemiTour;
        u->Mouvement.RotationEnMouvement = c.Rotation;
        u->Mouvement.FinDeRotationEnMouvement = c.FinDeRotation;
        u->SetOrientation(c.Facing);
        auto* f = XalNew<TWayPathFollower>(u);
        TD3DVector start;
        u->GetPosition(start);
        auto* path = XalNew<TPathControlerWayPathKardun>();
        path->AddPointLast(start, Ground());
        path->AddPointLast({start.x + 2000, start.y, 0}, Ground());
        f->SetPath(path);
        EXPECT_EQ(f->GetStateText(), "En Attente 14");
        CFFlags()->FGameTime += 0.05;
        f->Step();
        TD3DVector p, o;
        u->GetPosition(p);
        EXPECT_LE(VecDistanceXY(p, start), c.MaxFirstStep) << c.DemiTour << c.FinDeRotation;
        // Turning at 180 degrees a second: 90 degrees take half a second.
        int moved = -1;
        for (int i = 1; i < 40 && moved < 0; ++i) {
            CFFlags()->FGameTime += 0.05;
            f->Step();
            u->GetPosition(p);
            if (VecDistanceXY(p, start) > 0.01f) moved = i;
        }
        u->GetOrientation(o);
        EXPECT_EQ(moved, c.Moved) << c.DemiTour << c.FinDeRotation << " facing " << c.Facing.y;
        XalFree(f);
        u->Kill();
    }
}

// The move decision sends the unit to its order block's point; there, a move order becomes a
// move-and-attack order.
TEST_F(WayPathTest, GoToOrderParamWalksToTheBlockPointAndTurnsAMoveIntoMoveAndAttack) {
    struct TBlockServices : IIOrderInterfaceParamServices {
        TOrderInterfaceParam* GetCurrentOrderParam(TunitBalise*) override { return Block; }
        TOrderInterfaceParam* Block = nullptr;
    } services;
    WorldImports().OrderParamServices = &services;
    TDuelWalker* u = NewWalker(CaseCentre(8, 5));
    services.Block = TOrderInterfaceParam::CreateToPointForUnit(u, false, false, false, Ground(), CaseCentre(11, 6));
    ASSERT_TRUE(services.Block->IsMove());
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoToOrderParam();
    EXPECT_EQ(h->GetSearchCount(), 1);
    h->GoToOrderParam();  // the same block: the search goes on
    EXPECT_EQ(h->GetSearchCount(), 1);
    RunUntilIdle(h, u);
    EXPECT_LT(DistanceXY(u, services.Block->GetPointPicked()), 136);
    EXPECT_TRUE(services.Block->IsMoveAndAttack());
    XalFree(h);
    XalFree(services.Block);
    WorldImports().OrderParamServices = nullptr;
}

// After an arrival another unit settles on the walker's cell: the collision detector gives the
// order again and the walker moves off to a free cell.
TEST_F(WayPathTest, TheCollisionDetectorMovesAUnitOffACellItMayNotHold) {
    TDuelWalker* u = NewWalker(CaseCentre(8, 5));
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(CaseCentre(10, 5), nullptr);
    RunUntilIdle(h, u);
    ASSERT_TRUE(h->GetCollisionDetector());
    TD3DVector at;
    u->GetPosition(at);
    TDuelWalker* other = NewWalker(at);
    TPathControlerCase* cell = Ground()->GetCaseAt(at);
    auto* mark = new TPathControlerCaseModificator(100, 0, 0, false, nullptr, other);
    TPathControlerCase::AddModificator(cell, mark);
    for (int i = 0; i < 400 && (!Walkable(u) || h->IsSearching() || h->IsWaitTimerRunning()); ++i) Turn();
    EXPECT_TRUE(Walkable(u));
    EXPECT_NE(Ground()->GetCaseAt([&] { TD3DVector p; u->GetPosition(p); return p; }()), cell);
    EXPECT_GE(h->GetSearchCount(), 2);
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
    XalFree(h);
}

// A flyer's evaluator searches nothing: it gets a two-point path at once, flies over the hill at
// its flight height above whatever is below, and lands its height at the end.
TEST_F(WayPathTest, AFlyerGoesStraightAtItsFlightHeight) {
    auto* air = XalNew<TPathControlerCaseEvaluatorSansOccupation>();
    air->SetActive(false);
    TDuelWalker* u = NewWalker(kFrom);
    u->Evaluator = air;
    u->Volant = true;
    u->Mouvement.AltitudeSurPlancherEnVol = 400;
    u->Mouvement.VitesseVerticale = 2000;
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(kTo, nullptr);
    EXPECT_FALSE(h->IsSearching());
    ASSERT_TRUE(h->GetFollower()->GetPath());
    EXPECT_EQ(h->GetFollower()->GetPath()->Count(), 2);
    THelperAltitude* alt = THelperAltitude::Global();
    int turns = 0;
    for (; turns < 2000 && h->IsWaitTimerRunning(); ++turns) {
        Turn();
        TD3DVector p;
        u->GetPosition(p);
        EXPECT_GE(p.z, alt->GetAltitude(p) - 1) << turns;
    }
    EXPECT_LT(turns, 2000);
    EXPECT_LT(DistanceXY(u, kTo), 136);
    const std::string state = h->GetStateText();
    EXPECT_TRUE(state == "Arrive 8" || state == "Arrive 11") << state;
    TD3DVector p;
    u->GetPosition(p);
    EXPECT_NEAR(p.z, alt->GetAltitude(p) + 400, 5);
    XalFree(h);
    u->Kill();
    Collect();
    XalFree(air);
}

TEST_F(WayPathTest, OccupationMarksWeighFullyOnlyOnceTheUnitRests) {
    TDuelWalker* u = NewWalker(CaseCentre(8, 5));
    auto* h = XalNew<TWayPathHandler>(u);
    h->GoTo(CaseCentre(10, 5), nullptr);
    for (int i = 0; i < 30; ++i) Turn();
    ASSERT_TRUE(h->GetFollower()->GetPath());
    EXPECT_EQ(h->GetOccupationFactor(), 0);  // walking, not seen
    RunUntilIdle(h, u);
    EXPECT_EQ(h->GetOccupationFactor(), 0);  // arrived less than a second ago
    for (int i = 0; i < 21; ++i) Turn();
    EXPECT_EQ(h->GetOccupationFactor(), 1);
    h->ClearOccupationActive();
    EXPECT_EQ(h->GetOccupationFactor(), 0);
    XalFree(h);
    // Seen while it walks, past half a second on its path: its marks weigh 0.4.
    TDuelWalker* seen = NewWalker(CaseCentre(8, 7));
    seen->GetMobilePosition()->GetModelMobile()->SetVisible(true);
    auto* hs = XalNew<TWayPathHandler>(seen);
    hs->GoTo(CaseCentre(14, 7), nullptr);
    for (int i = 0; i < 30; ++i) Turn();
    ASSERT_TRUE(hs->GetFollower()->GetPath());
    EXPECT_FLOAT_EQ(hs->GetOccupationFactor(), 0.4f);
    XalFree(hs);
    seen->Kill();
}

// A straight move takes up to 19 steps of a fifth of a case while the cells ahead are walkable;
// with none, the unit is sent to the fallback point instead.
TEST_F(WayPathTest, MoveTowardsStepsWhileTheCellsAheadAreWalkable) {
    struct TCase {
        TD3DVector Start;
        TD3DVector Direction;
        int Steps;  // -1: the fallback
    };
    for (const TCase c : {TCase{CaseCentre(9, 5), {1, 0, 0}, 19}, TCase{CaseCentre(14, 5), {1, 0, 0}, 2},
                          TCase{CaseCentre(14, 5), {0, -1, 0}, 7}, TCase{{690, 5 * 680 + 340, 0}, {-1, 0, 0}, -1}}) {
        TDuelWalker* u = NewWalker(c.Start);
        auto* h = XalNew<TWayPathHandler>(u);
        const TD3DVector fallback = CaseCentre(8, 6);
        h->MoveTowards(c.Direction, fallback, nullptr);
        TD3DVector start;
        u->GetPosition(start);
        if (c.Steps < 0) {
            EXPECT_TRUE(h->IsSearching()) << c.Start.x;
        } else {
            EXPECT_EQ(h->GetSearchCount(), 0) << c.Start.x;
            ASSERT_TRUE(h->GetFollower()->GetPath()) << c.Start.x;
            TD3DVector end;
            h->GetFollower()->GetEndPoint(end);
            EXPECT_NEAR(VecDistanceXY(start, end), c.Steps * 136.0f, 0.5f) << c.Start.x;
        }
        XalFree(h);
        u->Kill();
    }
}

// The follower steps every turn while its unit is seen, every third turn otherwise.
TEST_F(WayPathTest, AnUnseenUnitStepsEveryThirdTurn) {
    for (const bool seen : {true, false}) {
        TDuelWalker* u = NewWalker(CaseCentre(8, 5));
        u->GetMobilePosition()->GetModelMobile()->SetVisible(seen);
        ASSERT_EQ(u->IsVisible(), seen);
        auto* h = XalNew<TWayPathHandler>(u);
        h->GoTo(CaseCentre(13, 5), nullptr);
        for (int i = 0; i < 100 && !h->GetFollower()->GetPath(); ++i) Turn();
        ASSERT_TRUE(h->GetFollower()->GetPath());
        Turn();
        const int before = u->Submitted;
        for (int i = 0; i < 30; ++i) Turn();
        EXPECT_EQ(u->Submitted - before, seen ? 30 : 10) << seen;
        XalFree(h);
        u->Kill();
    }
}

namespace {
// A building's upper floor that may be full.
class TUpperFloor : public TPlancher {
    XAL_CLASS(TUpperFloor, TPlancher)
public:
    bool IsFull() const override { return Full; }
    bool Full = true;
};

class TLiftWalker : public TDuelWalker {
    XAL_CLASS(TLiftWalker, TDuelWalker)
public:
    void TakeLift(TPathControlerCase* cell) override { Lift = cell; }
    TPathControlerCase* Lift = nullptr;
};
}  // namespace

XAL_IMPLEMENT_CLASS(TUpperFloor)
XAL_IMPLEMENT_CLASS(TLiftWalker)

// A ladder ahead: with the floor behind it full the path ends as arrived (26); otherwise the
// unit asks to take the lift and the path goes on from the lift's far side.
TEST_F(WayPathTest, ALadderAheadIsTakenUnlessTheFloorBehindIsFull) {
    for (const bool full : {true, false}) {
        auto* upper = XalNew<TUpperFloor>();
        upper->Full = full;
        const TD3DVector at = CaseCentre(9, 5);
        auto* u = TunitBalise::CreateInCamp<TLiftWalker>(at, nullptr);
        u->WalkerSubmit(Ground()->ClampInside({at.x, at.y, Ground()->GetAltitude(at)}), kVecX, Ground());
        TD3DVector here;
        u->GetPosition(here);
        auto* f = XalNew<TWayPathFollower>(u);
        auto* ladder = TPathControlerCaseAscenseur::CreateForAscenseur(FindPathCaseTopology("AscenseurEchelle"), here,
                                                                       {here.x + 50, here.y, 0}, nullptr);
        auto* path = XalNew<TPathControlerWayPathKardun>();
        path->AddPointLast(here, Ground());
        path->Add(ladder);
        path->AddPointLast({here.x + 50, here.y, 0}, upper);
        f->SetPath(path);
        CFFlags()->FGameTime += 0.05;
        f->Step();
        if (full) {
            EXPECT_EQ(f->GetStateText(), "Arrive 26");
            EXPECT_EQ(f->GetPath(), nullptr);
            EXPECT_EQ(u->Lift, nullptr);
        } else {
            EXPECT_EQ(u->Lift, ladder);
            ASSERT_TRUE(f->GetPath());
            EXPECT_EQ(f->GetPath()->Count(), 1);
            EXPECT_EQ(f->GetPath()->Get(0)->GetPlancher(), upper);
        }
        XalFree(f);
        ladder->Kill();
        upper->Kill();
        u->Kill();
    }
}

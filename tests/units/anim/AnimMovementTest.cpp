// The track of submitted positions and the machine that moves a unit along it: a local unit at
// once, a mirror half a second behind, turn by turn at exact game times.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "tests/units/anim/AnimFixture.h"
#include "units/anim/movement/AnimStateMachineWithMouvement.h"
#include "units/anim/movement/PositionAccumulator.h"
#include "world/floors/PlancherRectangle.h"

namespace {

struct TPush {
    double at;  // game time of the push
    float x;
    float gap;
    int floor;  // 0: none, 1 or 2: a floor of the fixture
};
struct TLook {
    double at;
    float x;        // where the replay stands
    bool replaying;
};

class Accumulator : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        Track = XalNew<TPositionAccumulator>();
        Floors[1] = XalNew<TPlancherKardun>();
        Floors[2] = XalNew<TPlancherKardun>();
    }
    void TearDown() override {
        XalFreeAndNil(Track);
        XalFreeAndNil(Floors[1]);
        XalFreeAndNil(Floors[2]);
        AnimFixture::TearDown();
    }
    void Push(const TPush& p) { Track->Push({p.x, 0, 0}, {1, 0, 0}, p.gap, Floors[p.floor], p.at); }
    TPositionAccumulator::TReplay Look(double delay, double at) {
        TPositionAccumulator::TReplay r;
        Track->Update(delay, at, r);
        return r;
    }
    TPositionAccumulator* Track = nullptr;
    TPlancher* Floors[3] = {};
};

}  // namespace

// Each case pushes a track, then looks at it from a mirror (0.5 s behind) at given times.
TEST_F(Accumulator, AMirrorReplaysHalfASecondBehind) {
    struct Case {
        const char* name;
        std::vector<TPush> pushes;
        std::vector<TLook> looks;
    };
    const Case cases[] = {
        // Every 0.1 s, 10 units further: 0.5 s behind is 50 units behind, between nodes too.
        {"a steady walk",
         {{0.0, 0, 0, 0}, {0.1, 10, 0.1f, 0}, {0.2, 20, 0.1f, 0}, {0.3, 30, 0.1f, 0}, {0.4, 40, 0.1f, 0},
          {0.5, 50, 0.1f, 0}, {0.6, 60, 0.1f, 0}, {0.7, 70, 0.1f, 0}},
         {{0.7, 20, true}}},
        // Silence for more than the delay: on the newest position, no longer replaying.
        {"silence", {{0.0, 0, 0, 0}, {0.1, 10, 0.1f, 0}, {0.2, 20, 0.1f, 0}}, {{0.3, 0, true}, {0.8, 20, false}}},
        // Another floor is never interpolated: the replay jumps to the new node.
        {"floor jump",
         {{0.0, 0, 0, 1}, {0.1, 10, 0.1f, 1}, {0.2, 100, 0.1f, 2}},
         {{0.3, 100, true}}},
        // A segment of at least twice the delay: each look seeks again, half a second behind.
        {"long segment", {{0.0, 0, 0, 0}, {1.0, 100, 1.0f, 0}}, {{1.0, 50, true}, {1.25, 75, true}}},
        // Gaps that are not numbers or negative count as none: no division, no NaN. Less track
        // than the delay holds the replay on its first node.
        {"bad gaps",
         {{0.0, 0, 0, 0}, {0.1, 10, std::nanf(""), 0}, {0.2, 20, -1.0f, 0}, {0.3, 30, 0.1f, 0}},
         {{0.35, 0, true}, {0.75, 25, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XalFreeAndNil(Track);
        Track = XalNew<TPositionAccumulator>();
        for (const TPush& p : c.pushes) Push(p);
        for (const TLook& l : c.looks) {
            SCOPED_TRACE(l.at);
            TPositionAccumulator::TReplay r = Look(0.5, l.at);
            ASSERT_TRUE(std::isfinite(r.Position.x));
            EXPECT_NEAR(r.Position.x, l.x, 1e-3);
            EXPECT_EQ(r.Replaying, l.replaying);
        }
    }
}

TEST_F(Accumulator, AdvancingTurnByTurnFollowsTheTrackExactly) {
    // A walk of 100 units a second pushed every 0.1 s, looked at every 0.05 s from its start:
    // each look stands where the unit was 0.5 s before, on its first position until then.
    for (int k = 0; k <= 60; ++k) {
        const double at = 0.05 * k;
        if (k % 2 == 0) Push({at, float(at * 100), k ? 0.1f : 0, 0});
        TPositionAccumulator::TReplay r = Look(0.5, at);
        EXPECT_NEAR(r.Position.x, std::max(0.0, at - 0.5) * 100, 1e-2) << at;
    }
}

TEST_F(Accumulator, ALocalUnitStandsOnTheNewestNode) {
    Push({0.0, 0, 0, 0});
    Push({0.0, 30, 0.1f, 0});
    EXPECT_FALSE(Track->IsIdle(0, 0.0));  // pushed this very turn
    TPositionAccumulator::TReplay r = Look(0, 0.0);
    EXPECT_FLOAT_EQ(r.Position.x, 30);
    EXPECT_TRUE(r.Replaying);
    EXPECT_TRUE(Track->IsIdle(0, 0.05));
}

// Nobody replays (a stopped machine) or a peer sends nodes without gaps: the ring stays bounded
// and the replay still ends on the newest position.
TEST_F(Accumulator, TheRingKeepsOnlyTheReplayWindow) {
    struct Case {
        const char* name;
        float gap;
    };
    for (const Case& c : {Case{"a stopped machine", 0.05f}, Case{"gapless nodes", 0.0f}}) {
        SCOPED_TRACE(c.name);
        XalFreeAndNil(Track);
        Track = XalNew<TPositionAccumulator>();
        double at = 0;
        for (int i = 0; i < 20000; ++i, at += c.gap) Push({at, float(i), c.gap, 0});
        EXPECT_LE(Track->Length(), TPositionAccumulator::kMaxNodes + TPositionAccumulator::kGrowBy);
        if (c.gap > 0) {
            // The array stays the size of the replay window, not of the whole track.
            EXPECT_LE(Track->Length(),
                      int(TPositionAccumulator::kKeepSeconds / c.gap) + TPositionAccumulator::kGrowBy + 2);
        }
        TPositionAccumulator::TReplay r = Look(0.5, at + 1.0);
        EXPECT_FLOAT_EQ(r.Position.x, 19999);
    }
}

TEST_F(Accumulator, AFloorThatGoesIsReadAsTheWorldsFloor) {
    Push({0.0, 0, 0, 1});
    EXPECT_EQ(Track->GetPlancher(0), Floors[1]);
    XalFreeAndNil(Floors[1]);
    EXPECT_NE(Track->GetPlancher(0), Floors[2]);
    // Its holder is given to the next new floor.
    EXPECT_EQ(Track->GetPlancherIndex(Floors[2]), 0);
}

// ---- the machine with movement ----

namespace {
class Mouvement : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        Walker = NewUnit({1000, 1000, 0});
        Moving = XalNew<TAnimStateMachineWithMouvement>();
        Moving->CreateForUnit(Walker);
        Moving->Start();
        CFFlags()->FTurnNumber = 0;
    }
    void TearDown() override {
        XalFreeAndNil(Moving);
        AnimFixture::TearDown();
    }
    void Submit(float x, float y, float gap) { Moving->SubmitPosition({x, y, 0}, {1, 0, 0}, gap, nullptr); }
    float WalkerX() {
        TD3DVector p;
        Walker->GetPosition(p);
        return p.x;
    }
    void NextTurn() {
        ++CFFlags()->FTurnNumber;
        Turn(0.05);
    }
    TunitBalise* Walker = nullptr;
    TAnimStateMachineWithMouvement* Moving = nullptr;
};
}  // namespace

TEST_F(Mouvement, ALocalUnitIsShownAtTheSubmittedPositionAtOnce) {
    Submit(1100, 1000, 0.1f);
    EXPECT_FLOAT_EQ(WalkerX(), 1100);
    EXPECT_FALSE(Moving->HasTimer());
    EXPECT_GT(Moving->GetVitesse(), 0);
    EXPECT_TRUE(Moving->IsEnMouvement());
    const TD3DVector d = Moving->GetDirection();
    EXPECT_FLOAT_EQ(d.x, 1);

    // No move at all: the direction stays what it was, never a NaN.
    NextTurn();
    Submit(1100, 1000, 0.05f);
    EXPECT_FLOAT_EQ(Moving->GetDirection().x, 1);
    EXPECT_FALSE(std::isnan(Moving->GetDirection().y));
    Submit(1100, 1050, 0.05f);
    EXPECT_FLOAT_EQ(Moving->GetDirection().y, 1);

    // Three turns without movement: no speed.
    for (int i = 0; i < 3; ++i) NextTurn();
    EXPECT_EQ(Moving->GetVitesse(), 0);
}

TEST_F(Mouvement, AMirrorReplaysOnATimerThatEndsWithTheTrack) {
    Walker->SetIsReseau(true);
    Submit(1000, 1000, 0);
    ASSERT_TRUE(Moving->HasTimer());
    for (int i = 1; i <= 10; ++i) {
        NextTurn();
        Submit(1000 + 5.0f * float(i), 1000, 0.05f);
    }
    // 0.5 s after the newest push, then silence: on the newest position, still.
    for (int i = 0; i < 15 && Moving->HasTimer(); ++i) NextTurn();
    EXPECT_FALSE(Moving->HasTimer());
    EXPECT_FLOAT_EQ(WalkerX(), 1050);
    EXPECT_EQ(Moving->GetVitesse(), 0);
    EXPECT_FALSE(Moving->IsEnMouvement());
    Walker->SetIsReseau(false);
}

TEST_F(Mouvement, AStoppedMachineRecordsWithoutMovingAndJumpsWhenStarted) {
    Moving->Stop();
    for (int i = 1; i <= 200; ++i) Submit(1000 + float(i), 1000, 0.05f);
    EXPECT_FLOAT_EQ(WalkerX(), 1000);
    EXPECT_LE(Moving->GetAccumulator()->Length(), TPositionAccumulator::kMaxNodes + TPositionAccumulator::kGrowBy);
    Moving->Start();
    Moving->UpdateMovement();
    EXPECT_FLOAT_EQ(WalkerX(), 1200);
}

// Gaps shorter than the time between pushes (the sender's clock runs fast): advancing by the
// looks' time runs the replay up to the newest node, and only a seek 5 s or more after the last
// one puts it back half a second (of gaps) behind.
TEST_F(Accumulator, AReplayThatRanAheadIsSentBackFiveSecondsAfterItsLastSeek) {
    std::vector<float> lag;  // behind the newest node, at each look
    for (int k = 0; k <= 70; ++k) {
        const double at = 0.1 * k;
        Push({at, float(10 * k), k ? 0.05f : 0, 0});
        lag.push_back(float(10 * k) - Look(0.5, at).Position.x);
    }
    // Sought back after its first second, it then catches up with the newest node.
    for (int k = 25; k <= 50; ++k) EXPECT_NEAR(lag[size_t(k)], 0, 1e-3) << 0.1 * k;
    EXPECT_GE(*std::max_element(lag.begin() + 55, lag.end()), 90.0f) << "never sent back behind";
}

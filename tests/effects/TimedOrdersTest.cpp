/*
 * Checks how timed orders run: progress steps while the duration lasts, then one final state, on
 * the game, real or non-pausable clock. Tests create an order, choose its clock, start it and play
 * turns of a known length, then read what a recording subclass noted from the shared clocks in
 * CFFlags(). They also cover layers, saving and resuming, killing, and sleeping while a mobile is
 * hidden. Most run on LaunchFixture's turns, and the last one on the game's task controller with a
 * manual clock. Recorded values must be read before Collect(), which frees killed orders.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LaunchFixture.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TaskControlerKardun.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "effects/functions/XalFunctionClasses.h"

namespace {

// A timed order that records what it is asked to apply.
class TRecordingTimedOrder : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TRecordingTimedOrder, TOrder_NewEffet_WithTimer)
public:
    // The value noted is the one the order applies, after any shaping function: with a square
    // function, halfway through is noted as 0.25.
    void ApplyAvancement(float p) override {
        TOrder_NewEffet_WithTimer::ApplyAvancement(p);
        Progress.push_back(p);
        // Game time is noted whatever clock the order itself follows.
        StepTimes.push_back(CFFlags()->FGameTime);
    }
    void ApplyFinal() override {
        TOrder_NewEffet_WithTimer::ApplyFinal();
        ++Finals;
        FinalGameTime = CFFlags()->FGameTime;
        FinalRealTime = CFFlags()->FRealTime;
    }
    std::vector<float> Progress;
    std::vector<double> StepTimes;
    int Finals = 0;
    // -1 marks an order whose final state has not come, since the clocks do not go below 0 here.
    double FinalGameTime = -1, FinalRealTime = -1;
};

// One that asks to step every fourth turn only.
class TSlowTimedOrder : public TRecordingTimedOrder {
    XAL_CLASS(TSlowTimedOrder, TRecordingTimedOrder)
public:
    // The period is asked for again at every step, so the order still requests four turns near its
    // end, where the timer must override it.
    void ApplyAvancement(float p) override {
        TRecordingTimedOrder::ApplyAvancement(p);
        SetTurnPeriod(4);
    }
};

using TimedOrders = LaunchFixture;

}  // namespace

XAL_IMPLEMENT_CLASS(TRecordingTimedOrder)
XAL_IMPLEMENT_CLASS(TSlowTimedOrder)

// An order that steps every fourth turn steps every turn once at most 0.1 s of it remain.
TEST_F(TimedOrders, TheLastTenthOfASecondStepsEveryTurn) {
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TSlowTimedOrder>(nullptr, 1.0f, 0);
    TContainerOrder::StartOrder(o);
    // 1.2 s of play, enough to pass the 1 s duration.
    for (int i = 0; i < 120; ++i) Turn(0.01);
    ASSERT_EQ(o->Finals, 1);
    const double start = o->StepTimes.empty() ? 0 : o->StepTimes.front();
    int slow = 0, fast = 0;
    for (size_t i = 1; i < o->StepTimes.size(); ++i) {
        const double gap = o->StepTimes[i] - o->StepTimes[i - 1];
        // What remained at the earlier of the two steps, since that is when the wait for the next
        // one was settled.
        const double remaining = 1.0 - (o->StepTimes[i - 1] - start);
        // Steps that fall within 1 ms of the 0.1 s limit are judged by neither branch, because
        // rounding could put them on either side.
        if (remaining < 0.099) {
            EXPECT_NEAR(gap, 0.01, 1e-6) << "at " << remaining << " s from the end";
            ++fast;
        } else if (remaining > 0.101) {
            EXPECT_NEAR(gap, 0.04, 1e-6) << "at " << remaining << " s from the end";
            ++slow;
        }
    }
    // Keeps the loop from passing with nothing checked. Steps at 0, 0.04 and so on up to 0.88 s
    // open 23 slow gaps; from 0.92 s on, about seven gaps of 0.01 s follow.
    EXPECT_GE(slow, 20);
    EXPECT_GE(fast, 5);
    o->Kill();
    Collect();
}

TEST_F(TimedOrders, ProgressRunsFromZeroBelowOneAndTheFinalStateComesOnce) {
    struct {
        const char* Name;
        float Duree;
        // Decides who ends the order: under a parent it dies once finished, while a free one stays
        // until the test kills it.
        bool UnderParent;
    } cases[] = {
        {"half a second under a parent", 0.5f, true},
        {"half a second, free order (no parent kills it)", 0.5f, false},
        {"zero duration", 0.0f, true},
        {"negative duration", -1.0f, false},
    };
    for (const auto& c : cases) {
        auto* parent = c.UnderParent ? TContainerOrder::CreateWithPere<TContainerOrder>(nullptr) : nullptr;
        auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(parent, c.Duree, 4);
        // Only the root is started; a parent starts the order below it.
        TContainerOrder::StartOrder(parent ? parent : static_cast<TContainerOrder*>(o));
        for (int i = 0; i < 30; ++i) Turn();
        if (c.Duree > 0) {
            ASSERT_FALSE(o->Progress.empty()) << c.Name;
            EXPECT_EQ(o->Progress.front(), 0.0f) << c.Name;
            for (float p : o->Progress) EXPECT_LT(p, 1.0f) << c.Name;
            EXPECT_GE(float(o->FinalGameTime), c.Duree) << c.Name;
        } else {
            // With no time to run, the order goes straight to its final state, without even a step
            // at 0.
            EXPECT_TRUE(o->Progress.empty()) << c.Name;
        }
        EXPECT_EQ(o->Finals, 1) << c.Name;
        EXPECT_FALSE(o->HasTimer()) << c.Name;
        if (parent) {
            EXPECT_TRUE(o->IsXalDead()) << c.Name << ": the finished order left its parent";
            parent->Kill();
        } else {
            o->Kill();
        }
        // Comes last because the checks above still read the order, dead or not.
        Collect();
    }
}

TEST_F(TimedOrders, AShapingFunctionSeesTheRawProgress) {
    auto* sqr = XalNew<TXalUnaryFunctionSqr>();
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 1.0f, 0);
    o->SetUnaryFunctionAvancement(sqr);
    TContainerOrder::StartOrder(o);
    for (int i = 0; i < 10; ++i) Turn(0.05);  // 0.5 s
    ASSERT_GE(o->Progress.size(), 2u);
    // Over a duration of 1 s the raw progress equals the elapsed seconds, so 0.5 s must give 0.25
    // here, not 0.5.
    const double elapsed = GameTime() - o->GetStartTime();
    EXPECT_NEAR(o->Progress.back(), elapsed * elapsed, 1e-4);
    o->Kill();
    // The test owns the function and frees it only after killing the order that uses it.
    XalFree(sqr);
}

TEST_F(TimedOrders, PausingFreezesGameClockOrdersAndNotTheOthers) {
    auto* game = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 1);
    auto* nonPausable = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 1);
    // Set before the start, so that the order runs on the non-pausable clock from its first step.
    nonPausable->SetNonPausable(true);
    TContainerOrder::StartOrder(game);
    TContainerOrder::StartOrder(nonPausable);
    for (int i = 0; i < 20; ++i) Turn(0.05);  // 1 s of play
    // Ten seconds is far more than the second each order has left, so one that ignores the pause
    // is sure to finish.
    for (int i = 0; i < 200; ++i) Turn(0.05, true);  // 10 s of pause
    EXPECT_EQ(game->Finals, 0) << "frozen during the pause";
    EXPECT_EQ(nonPausable->Finals, 1) << "its clock and layer go on";
    const double pauseEnd = GameTime();
    while (game->Finals == 0 && GameTime() < pauseEnd + 5) Turn(0.05);
    EXPECT_EQ(game->Finals, 1);
    // 2 s less the 1 s already played. The tolerance is one turn of 0.05 s, as an order can end
    // only on a turn.
    EXPECT_NEAR(game->FinalGameTime - pauseEnd, 1.0, 0.051) << "1 s of game time after the pause";
    game->Kill();
    nonPausable->Kill();
}

TEST_F(TimedOrders, ARealTimeOrderIsNotSlowedByTheGameSpeed) {
    auto* real = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 0);
    real->SetRealTime(true);
    auto* game = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 0);
    TContainerOrder::StartOrder(real);
    TContainerOrder::StartOrder(game);
    // At half speed the game clock reaches about 1.025 s, well short of the game order's 2 s,
    // while the real clock has just passed it.
    for (int i = 0; i < 41; ++i) Turn(0.05, false, 0.5);  // 2.05 s of real time, half of it in game
    EXPECT_EQ(real->Finals, 1);
    EXPECT_EQ(game->Finals, 0);
    real->Kill();
    game->Kill();
}

TEST_F(TimedOrders, WaitsEndOnTime) {
    auto* wait = TOrder_NewEffet_WaitPrecis::Create(nullptr, 1.5f, 0);
    auto* pere = TContainerOrder::CreateWithPere<TContainerOrder>(nullptr);
    TOrder_NewEffet_WaitOneTurn::Create(pere);
    TContainerOrder::StartOrder(wait);
    TContainerOrder::StartOrder(pere);
    EXPECT_EQ(pere->CountFils(), 1);
    // 0.125 is exact in binary, so twelve turns add up to exactly 1.5 and the end time can be
    // compared with equality.
    Turn(0.125);
    EXPECT_EQ(pere->CountFils(), 0) << "one turn after its start";
    double finishedAt = -1;
    // Stops at the first turn that finds the timer gone; the limit of 30 ends the loop if that
    // never happens.
    for (int i = 0; i < 30 && finishedAt < 0; ++i) {
        Turn(0.125);
        if (!wait->HasTimer()) finishedAt = GameTime();
    }
    EXPECT_EQ(finishedAt, 1.5) << "the first turn at or after 1.5 s, not a later one";
    pere->Kill();
    wait->Kill();
}

TEST_F(TimedOrders, ASavedOrderGoesOnWithItsElapsedTime) {
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 0);
    o->SetRealTime(true);
    TContainerOrder::StartOrder(o);
    for (int i = 0; i < 14; ++i) Turn(0.05);
    // This is elapsed time, 14 × 0.05 = 0.7 s, and not a point on the clock. That is what lets it
    // be restored under a different clock reading.
    const float saved = o->GetPublishedDureeActuel();
    EXPECT_NEAR(saved, 0.7f, 1e-5);
    o->Kill();

    // Loaded later, with the game clock having lagged the real one.
    CFFlags()->FRealTime += 100;
    auto* loaded = static_cast<TRecordingTimedOrder*>(TRecordingTimedOrder::StaticClass()->CreateForLoad());
    // The published values are set by hand, as a load would do, and all of them before XalLoaded()
    // is called.
    loaded->_Published_DureeEnSecondes = 2.0f;
    loaded->_Published_RealTime = true;
    loaded->_Published_NotFirstTimer = true;
    loaded->SetPublishedDureeActuel(saved);
    loaded->XalLoaded();
    const double loadTime = CFFlags()->FRealTime;
    TContainerOrder::ResumeOrder(loaded);
    while (loaded->Finals == 0 && CFFlags()->FRealTime < loadTime + 5) Turn(0.05);
    // 2 − 0.7 = 1.3 s are left, give or take one turn. An order that began again would take 2 s.
    EXPECT_NEAR(loaded->FinalRealTime - loadTime, 1.3, 0.051);
    loaded->Kill();
}

TEST_F(TimedOrders, LayersFollowTheNumberAndTheClockKind) {
    auto* pausable = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 1.0f, 3);
    auto* nonPausable = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 1.0f, 3);
    // Changed after creation, so the layer has to follow the current clock kind and not the one
    // the order was made with.
    nonPausable->SetNonPausable(true);
    auto* outside = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 1.0f, 9);
    outside->SetNonPausable(true);
    auto* base = TContainerOrder::CreateWithPere<TOrderPatternWithTimer>(nullptr);
    EXPECT_EQ(pausable->GetCalque(), Pausable[3]);
    EXPECT_EQ(nonPausable->GetCalque(), NonPausable[3]);
    EXPECT_EQ(outside->GetCalque(), NonPausable[5]) << "taken as the last non-pausable layer";
    EXPECT_EQ(base->GetCalque(), Pattern);
    // The casts give the list a single element type, which the loop needs to deduce it. None of
    // these orders was started, so killing them is all the cleanup here.
    for (TContainerOrder* o : {static_cast<TContainerOrder*>(pausable), static_cast<TContainerOrder*>(nonPausable),
                               static_cast<TContainerOrder*>(outside), static_cast<TContainerOrder*>(base)})
        o->Kill();
}

TEST_F(TimedOrders, AKilledOrderIsNeverSteppedAgain) {
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 5.0f, 2);
    TContainerOrder::StartOrder(o);
    Turn();
    // Copied now because the order can no longer be read after Collect().
    const size_t steps = o->Progress.size();
    o->Kill();
    Collect();  // the order's memory is gone: a step now would be a use after free
    for (int i = 0; i < 10; ++i) Turn();
    // One step as the order starts and one for the single turn played.
    EXPECT_EQ(steps, 2u);
}

namespace {

// A drawing family: it sleeps on a long period while its mobile is out of sight.
class TSleepyOrder : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TSleepyOrder, TOrder_NewEffet_WithTimer)
public:
    void FirstStep() override {
        // The mobile is found before the base class runs, so that FMobile is already set for any
        // step taken from there.
        FMobile = AttachToEffetSupport();
        TOrder_NewEffet_WithTimer::FirstStep();
    }
    void ApplyAvancement(float p) override {
        // True while the mobile is out of sight. The step then ends here with nothing drawn, and
        // the next one is put off by a second.
        if (SleepIfInvisible(FMobile, 1.0f)) {
            ++Sleeps;
            return;
        }
        TOrder_NewEffet_WithTimer::ApplyAvancement(p);
        ++Draws;
    }
    // Without this, a mobile coming back into view would stay undrawn until the current sleep ran
    // out.
    void OnMobileVisibilityChanged() override { WakeUpWhenVisible(FMobile); }
    int Sleeps = 0, Draws = 0;

private:
    TMobile* FMobile = nullptr;
};

class TEffetSleepy : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetSleepy, TEffetDescriptorTerminal)
public:
    // The order hangs under the one the launch provides. Its 100 s are far longer than the test,
    // so it never finishes by itself.
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) override {
        Last = TOrder_NewEffet_WithTimer::CreateTimed<TSleepyOrder>(order, 100.0f, 0);
    }
    // The order of the latest launch, borrowed: it must not be used once that order has been
    // collected.
    TSleepyOrder* Last = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TSleepyOrder)
XAL_IMPLEMENT_CLASS(TEffetSleepy)

TEST_F(TimedOrders, AnOrderSleepsWhileItsMobileIsOutOfSightAndWakesWithIt) {
    TunitBalise* unit = NewUnit();
    auto* sleepy = XalNew<TEffetSleepy>();
    LaunchOnUnit(sleepy, unit);
    TSleepyOrder* o = sleepy->Last;
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < 4; ++i) Turn(0.05);
    // One draw at the launch and one for each of the four turns.
    EXPECT_EQ(o->Draws, 5);
    unit->GetMobilePosition()->SetHidden(true);
    ASSERT_FALSE(unit->GetMobilePosition()->IsVisible());
    // Half a second, shorter than the one-second sleep, so a second sleep cannot have begun.
    for (int i = 0; i < 10; ++i) Turn(0.05);
    EXPECT_EQ(o->Sleeps, 1) << "one step, then a second's sleep";
    unit->GetMobilePosition()->SetHidden(false);
    // About half of the sleep is still to run, so a draw on this turn can only come from the
    // wake-up.
    Turn(0.05);
    EXPECT_EQ(o->Draws, 6) << "woken for the next turn";
    Turn(0.05);
    EXPECT_EQ(o->Draws, 7) << "and every turn again";
    unit->Kill();
    XalFree(sleepy);
}

// ---------------------------------------------------------------------------------------------
// With the game's own task controller, its clocks driven by a manual clock.

namespace {

class TimedOrdersOnTheController : public ::testing::Test {
protected:
    void SetUp() override {
        Clock.SleepsMoveTime = true;  // each turn lasts its nominal 50 ms
        // Installed before the controller is created, so that the controller does not start on the
        // system clock.
        platform::SetClock(&Clock);
        platform::Application().Reset();
        // Flags stays null when the global flags already exist, so TearDown frees them only if
        // this fixture made them.
        Flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        // The clocks start at 0 here, whatever a test before left in flags it shared.
        CFFlags()->FGameTime = CFFlags()->FRealTime = CFFlags()->FNonPausableTime = 0;
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        // The turn length is in microseconds: 50000 is the 50 ms mentioned above.
        Ctl = XalNew<TTaskControlerKardun>(50000);
        StepHooks() = {};
    }
    void TearDown() override {
        // Lets the collector free the orders killed by the test while its singletons and the
        // controller still exist.
        for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
        ClearBigModes();
        XalFreeAndNil(Ctl);
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFreeAndNil(Flags);
        platform::Application().Reset();
        // Clock is a member of this fixture, so the platform must drop its pointer before the
        // fixture is destroyed.
        platform::SetClock(nullptr);
    }
    platform::TManualClock Clock;
    TCFFlags* Flags = nullptr;
    TTaskControlerKardun* Ctl = nullptr;
};

}  // namespace

TEST_F(TimedOrdersOnTheController, EffectLayersAreTheControllersAndPauseFreezesThem) {
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 3);
    auto* np = TOrder_NewEffet_WithTimer::CreateTimed<TRecordingTimedOrder>(nullptr, 2.0f, 3);
    np->SetNonPausable(true);
    auto* base = TContainerOrder::CreateWithPere<TOrderPatternWithTimer>(nullptr);
    // The order must report the very layer object the controller holds for number 3, not merely an
    // equal number.
    EXPECT_EQ(o->GetCalque(), Ctl->CalqueTimer(3));
    EXPECT_EQ(np->GetCalque(), Ctl->CalqueTimerNonPausable(3));
    EXPECT_EQ(base->GetCalque(), Ctl->CalqueOdrPatternTimer());
    base->Kill();

    TContainerOrder::StartOrder(o);
    // At 50 ms a turn, about 20 steps reach 1 s. The bound of 1000 ends the loop if the clock
    // stands still.
    for (int i = 0; i < 1000 && Ctl->GetGameTime() < 1.0; ++i) Ctl->Step();
    Ctl->SetPauseMode(true);
    const double pausedAt = Ctl->GetGameTime();
    const size_t steps = o->Progress.size();
    // 100 steps last 5 s on the manual clock, so without the freeze the order would have finished
    // long before the end.
    for (int i = 0; i < 100; ++i) Ctl->Step();
    EXPECT_EQ(Ctl->GetGameTime(), pausedAt);
    EXPECT_EQ(o->Progress.size(), steps) << "a pausable layer stands still";
    EXPECT_EQ(o->Finals, 0);
    Ctl->SetPauseMode(false);
    for (int i = 0; i < 1000 && o->Finals == 0; ++i) Ctl->Step();
    EXPECT_EQ(o->Finals, 1);
    // About 1 s of the 2 s is left, and the tolerance is a little over one 50 ms turn. Had the
    // pause been counted, the order would have ended on the first step after it.
    EXPECT_NEAR(o->FinalGameTime - pausedAt, 1.0, 0.06) << "the rest of the duration, no jump";
    o->Kill();  // a free order: no parent kills it once finished
    np->Kill();
}

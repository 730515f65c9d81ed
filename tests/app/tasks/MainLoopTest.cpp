/*
 * Checks the main loop, from one step of the controller up to the orderly end of the program. A
 * step pumps the platform's events, calls the input hook, runs the task layers and, unless
 * rendering is suspended, draws and presents a frame. RunLoop repeats steps until the module asks
 * to stop or an exception reaches its handlers. A quit travels as EQuitGame; QuitGameInOrder then
 * calls the quit hooks and ends by throwing TProcessHalt with the exit status. Hooks, big modes
 * and the platform application are global, so they are reset between uses.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/AppTestSupport.h"
#include "app/modules/QuitGame.h"
#include "app/modules/XalClusterWithApplicationRun.h"
#include "app/modules/XalClusterWithApplicationRun_Vargants.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TaskControlerKardun.h"
#include "platform/Application.h"
#include "foundation/object/XalException.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"

namespace {

// Creates the game's controller and records the calls of the three step hooks in Trace, so tests
// can compare their order.
class TKardunFixture : public TAppFixture {
protected:
    void SetUp() override {
        TAppFixture::SetUp();
        Ctl = XalNew<TTaskControlerKardun>(50000);
        StepHooks() = {};
        StepHooks().SwapInput = [this] { Trace.push_back("input"); };
        StepHooks().DrawFrame = [this] { Trace.push_back("draw"); };
        StepHooks().PresentFrame = [this] { Trace.push_back("present"); };
    }
    void TearDown() override {
        // The hooks hold references to this fixture or to locals of the test, so they must be gone
        // before anything else is torn down.
        StepHooks() = {};
        QuitHooks() = {};
        // Killed objects are not released at once. These passes collect them while the controller
        // still exists.
        for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
        ClearBigModes();
        XalFreeAndNil(Ctl);
        TAppFixture::TearDown();
    }
    TTaskControlerKardun* Ctl = nullptr;
    std::vector<std::string> Trace;
};

using GameControler = TKardunFixture;

TEST_F(GameControler, MainHasItsTwentyEightChildLayersInOrder) {
    std::vector<std::string> names;
    for (TCalqueTask* l : CalqueMain()->Children()) names.push_back(l->GetName());
    std::vector<std::string> expected = {"ZODOZ Divers", "DARE Effets", "ZODOZ IA Micro Decideur",
                                         "DARE Odr Pattern Timer [GC]", "ZODOZ OrderMoveWithPilote",
                                         "DARE AnimLod3D 1", "DARE AnimLod3D 2"};
    // The two families alternate up to 5, then only the pausable one goes on. With the 7 names
    // above, 11 pausable layers, 6 non-pausable ones and the 4 names below, the total is 28.
    for (int n = 0; n <= 10; ++n) {
        expected.push_back(n == 0 ? "ZODOZ OrderTimerEffetTimer0" : "DARE OrderTimerEffetTimer" + std::to_string(n));
        if (n <= 5) expected.push_back("DARE OrderEffetTimerNonPausableCalqueArray" + std::to_string(n));
    }
    for (const char* n : {"DARE OrderTimerEffetPostCalque", "ZODOZ OrderDeplaceUnitCalque", "ZODOZ PathControler",
                          "ZODOZ Nettoyage"})
        expected.push_back(n);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 28u);
    EXPECT_TRUE(Ctl->CalquePathControler()->ManagesLoad());
    // This layer is not among the children listed above, so the search by name reaches beyond the
    // main layer.
    EXPECT_EQ(Ctl->FindLayer("DARE CalqueTourInfo"), Ctl->CalqueTourInfoLayer());
}

TEST_F(GameControler, NonPausableTimerLayersUnderMainRunDuringPause) {
    auto* timer = XalNew<TRecordingTask>(Ctl->CalqueTimerNonPausable(3), "np", nullptr);
    // Both tasks book themselves again for the next turn, so the number of runs equals the number
    // of turns their layer had.
    timer->Then = [](TRecordingTask* t) { t->ScheduleIn(1); };
    auto* paused = XalNew<TRecordingTask>(Ctl->CalqueTimer(3), "p", nullptr);
    paused->Then = [](TRecordingTask* t) { t->ScheduleIn(1); };
    Ctl->SetPauseMode(true);
    for (int i = 0; i < 3; ++i) Ctl->Step();
    EXPECT_EQ(timer->Runs, 3);
    // The pause works layer by layer: both layers sit under the main one, yet only the pausable
    // one stands still.
    EXPECT_EQ(paused->Runs, 0);
}

TEST_F(GameControler, SuspendedRenderingStillRunsEverythingElse) {
    auto* t = XalNew<TRecordingTask>(CalqueMain(), "main", nullptr);
    // Forms over the game draw after the scenes, before the frame is shown.
    platform::Application().SetOverlay([this] { Trace.push_back("overlay"); });
    Ctl->Step();
    EXPECT_TRUE(Ctl->IsRenderingSuspended());
    // Rendering is suspended from the start, so only the input hook is called, while the task
    // still runs.
    EXPECT_EQ(Trace, (std::vector<std::string>{"input"}));
    EXPECT_EQ(t->Runs, 1);
    Ctl->SetRenderingSuspended(false);
    // Cleared so that the second comparison covers one step only.
    Trace.clear();
    Ctl->Step();
    EXPECT_EQ(Trace, (std::vector<std::string>{"input", "draw", "overlay", "present"}));
    // The overlay captures this fixture, while the application outlives it.
    platform::Application().SetOverlay(nullptr);
}

TEST_F(GameControler, TerminationFoundWhilePumpingRaisesQuitWithCodeOne) {
    auto* t = XalNew<TRecordingTask>(CalqueMain(), "main", nullptr);
    // The close is only queued here; the next step finds it while pumping events.
    platform::Application().PostWindowClose();
    try {
        Ctl->Step();
        FAIL() << "expected EQuitGame";
    } catch (const EQuitGame& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_FALSE(e.IsFailure());
        EXPECT_STREQ(e.what(), "Application.Terminated in UserInputEvent_Prepare");
    }
    // The exception leaves the step before the input hook and before the tasks.
    EXPECT_EQ(t->Runs, 0);
    EXPECT_TRUE(Trace.empty());
}

TEST_F(GameControler, TheCurrentBigModeLayerRunsEachStepAndCollectsKilledObjects) {
    auto* mode = XalNew<TGameBigMode_InGame>("GameBigMode_InGame");
    SetCurrentBigMode(mode);
    EXPECT_EQ(CurrentBigMode(), mode);
    auto* victim = XalNew<TRecordingTask>(CalqueDivers(), "victim", nullptr);
    // The counter is static and carries over from other tests, so only the difference counts.
    const int released = TRecordingTask::Released;
    victim->Kill();
    EXPECT_TRUE(victim->IsXalDead());
    // Kill only marks the task as dead. Its release may take up to three steps, and the loop stops
    // as soon as it has happened.
    for (int i = 0; i < 3 && TRecordingTask::Released == released; ++i) Ctl->Step();
    EXPECT_EQ(TRecordingTask::Released, released + 1);  // by the mode's turn task
    auto* other = XalNew<TGameBigModeKardun>();
    SetCurrentBigMode(other);
    // Setting a new mode keeps the former one as the previous mode and does not free it, so the
    // test frees both.
    EXPECT_EQ(PreviousBigMode(), mode);
    XalFree(other);
    XalFree(mode);
}

TEST_F(GameControler, BlendFactorIsCappedAtOne) {
    Ctl->SetDureeTourPrecedentEnSec(0.05f);
    // The values fit the turn's length divided by 0.1 second: 0.05 gives 0.5, while 0.5 would give
    // 5 and is capped at 1.
    EXPECT_FLOAT_EQ(Ctl->GetBlendFactor(), 0.5f);
    Ctl->SetDureeTourPrecedentEnSec(0.5f);
    EXPECT_FLOAT_EQ(Ctl->GetBlendFactor(), 1.0f);
}

// A loop module that records what ends its loop.
class TLoopModule : public TXalClusterWithApplicationRun {
    XAL_CLASS(TLoopModule, TXalClusterWithApplicationRun)
public:
    void OnQuitGame(const EQuitGame& e) override { Ended = "quit " + std::to_string(e.Code()); }
    void OnCriticalFailure(const std::exception& e) override { Ended = std::string("failure ") + e.what(); }
    // Counts each question before comparing, so StopAfter = n lets n steps run. Once the limit is
    // passed, Stop is no longer asked.
    bool ShouldStopLoop() override { return ++Asked > StopAfter || (Stop && Stop()); }
    std::function<bool()> Stop;
    std::string Ended;
    int Asked = 0;
    // Large enough that loops meant to end by an exception or by Stop are not cut short.
    int StopAfter = 1000000;
};
XAL_IMPLEMENT_CLASS(TLoopModule)

using MainLoop = TKardunFixture;

TEST_F(MainLoop, StopBeforeTheFirstStepMeansNoStep) {
    auto* m = XalNew<TLoopModule>();
    m->StopAfter = 0;
    m->RunLoop();
    EXPECT_EQ(Ctl->GetNoTour(), 0);
    // The question comes before the step: the first one already gives 1 > 0, so no turn is played.
    EXPECT_EQ(m->Asked, 1);
    m->StopAfter = 3;
    // The count would otherwise carry on from 1 and only two steps would run. From 0, questions 1
    // to 3 pass and the fourth stops the loop.
    m->Asked = 0;
    m->RunLoop();
    EXPECT_EQ(Ctl->GetNoTour(), 3);
    XalFree(m);
}

TEST_F(MainLoop, ExceptionsOfAStepGoToTheirHandlersAndEndTheLoop) {
    auto* m = XalNew<TLoopModule>();
    auto* t = XalNew<TRecordingTask>(CalqueMain(), "t", nullptr);
    t->Then = [](TRecordingTask* self) {
        self->ScheduleIn(1);
        // Thrown in the third turn, which is still counted, as the turn number below shows.
        if (self->Runs == 3) throw std::runtime_error("boom");
    };
    m->RunLoop();
    EXPECT_EQ(m->Ended, "failure boom");
    EXPECT_EQ(Ctl->GetNoTour(), 3);
    platform::Application().PostQuitMessage(0);
    m->RunLoop();
    // The code is 1 although 0 was posted: it comes from the step that finds the application
    // terminated, not from the message.
    EXPECT_EQ(m->Ended, "quit 1");
    XalFree(m);
}

// Turns run in one second of the clock, the loop's sleeps moving it, while each turn's work
// lasts `workMs`: an idle loop waits for its next turn instead of spinning, and a late turn
// does not wait at all.
TEST_F(MainLoop, TurnsPerSecondFollowTheTurnLengthNotTheSpeedOfTheMachine) {
    Clock.SleepsMoveTime = true;
    int workMs = 0;
    auto* work = XalNew<TRecordingTask>(CalqueMain(), "work", nullptr);
    // The work is played by moving the clock forward, so the result does not depend on the
    // machine.
    work->Then = [this, &workMs](TRecordingTask* self) {
        Clock.AdvanceMs(workMs);
        self->ScheduleIn(1);
    };
    // A turn lasts 50 ms, so work of up to 50 ms is padded to that length and gives 1000 / 50 = 20
    // turns. With 80 ms, 12 turns end at 960 ms and the 13th at 1040, past the second.
    const std::pair<int, int> cases[] = {{0, 20}, {1, 20}, {49, 20}, {50, 20}, {80, 13}};
    for (auto [ms, turns] : cases) {
        workMs = ms;
        auto* m = XalNew<TLoopModule>();
        m->StopAfter = 1000;  // a spinning loop ends too
        const int64_t start = Clock.NowNs();
        // The controller is shared by the cases and its turn number keeps growing, so the
        // difference is taken.
        const int firstTurn = Ctl->GetNoTour();
        m->Stop = [&] { return Clock.NowNs() - start >= 1000000000; };
        m->RunLoop();
        EXPECT_EQ(Ctl->GetNoTour() - firstTurn, turns) << ms << " ms of work a turn";
        XalFree(m);
    }
    // The last case ran at 80 ms a turn. The ratio is smoothed, so it takes a number of idle turns
    // to come back to 1.
    workMs = 0;
    // Idle turns last their nominal length, so the game's clock keeps pace with the real one.
    for (int i = 0; i < 40; ++i) Ctl->Step();
    EXPECT_NEAR(Ctl->GetSmoothedRatio(), 1.0f, 0.01f);
}

// With no controller there are no turns to play, and RunLoop falls back on the application's own
// message loop.
TEST(MainLoopWithoutControler, RunsTheApplicationsOwnLoopUntilTerminated) {
    platform::TManualClock clock;
    platform::SetClock(&clock);
    platform::Application().Reset();
    // Posted before the loop starts, since nothing else here would end it.
    platform::Application().PostWindowClose();
    auto* m = XalNew<TLoopModule>();
    m->RunLoop();
    EXPECT_TRUE(platform::Application().Terminated());
    // This way out calls neither handler: the loop simply returns.
    EXPECT_EQ(m->Ended, "");
    XalFree(m);
    platform::Application().Reset();
    // The clock is a local variable, so the platform must let go of it before the test returns.
    platform::SetClock(nullptr);
}

using OrderlyQuit = TKardunFixture;

// Turns the final halt into a value that can be compared. A result of -1 means that the quit
// returned without halting.
int QuitStatus(const EQuitGame& e) {
    try {
        QuitGameInOrder(e);
    } catch (const platform::TProcessHalt& h) {
        return h.Code;
    }
    return -1;
}

TEST_F(OrderlyQuit, ReleasesInOrderStoresTheSettingsAndEndsWithTheRightStatus) {
    std::vector<std::string> steps;
    QuitHooks().ReleaseSound = [&] { steps.push_back("sound"); };
    QuitHooks().ReleaseDevice = [&] { steps.push_back("device"); };
    QuitHooks().StopUserInput = [&] { steps.push_back("input"); };
    QuitHooks().StoreGraphicSettings = [&](bool worked) {
        steps.push_back(worked ? "worked" : "ask");
        return true;
    };
    struct TCase {
        EQuitGame Quit;
        const char* Settings;
        int Status;
    };
    // The two results depend on different things. The code picks the settings case, 1 for "worked"
    // and 0 for "ask", while the failure flag alone decides the exit status.
    const TCase cases[] = {
        {EQuitGame("window closed", 1), "worked", 0},
        {EQuitGame("Exit to windows", 0), "ask", 0},
        {EQuitGame("critical failure", 0, true), "ask", 1},
        {EQuitGame("aborted after an error", 1, true), "worked", 1},
    };
    for (const TCase& c : cases) {
        steps.clear();
        EXPECT_EQ(QuitStatus(c.Quit), c.Status) << c.Quit.what();
        // The settings are stored last, once sound, device and input have been released.
        EXPECT_EQ(steps, (std::vector<std::string>{"sound", "device", "input", c.Settings})) << c.Quit.what();
        EXPECT_TRUE(platform::Application().Terminated());  // the posted quit was processed
        platform::Application().Reset();
    }
}

// The log says the settings were recorded only once they were; a failed write is said as such
// and the quit goes on.
TEST_F(OrderlyQuit, TheSettingsAreLoggedAsRecordedOnlyAfterTheWriteWorked) {
    std::vector<std::string> log;
    platform::SetDebugOutputOn(true);
    // The sink captures nothing and reaches the vector through its context pointer.
    platform::SetDebugSink([](std::string_view, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
    }, &log);
    auto quitLog = [&](bool written, int code) {
        log.clear();
        QuitHooks().StoreGraphicSettings = [&log, written](bool) {
            // The hook writes into the same list as the log, so the position of "write" shows
            // whether the message came before or after it.
            log.push_back("write");
            return written;
        };
        // The status is 0 even when the write failed: lost settings do not turn the quit into a
        // failure.
        EXPECT_EQ(QuitStatus(EQuitGame("window closed", code)), 0);
        platform::Application().Reset();
        std::vector<std::string> settings;
        // Keeps the write mark and the lines about settings, so other log lines of the quit do not
        // disturb the comparison.
        for (const std::string& l : log)
            if (l == "write" || l.find("settings") != std::string::npos) settings.push_back(l);
        return settings;
    };
    EXPECT_EQ(quitLog(true, 1), (std::vector<std::string>{"write", "Quit : graphic settings recorded as working"}));
    EXPECT_EQ(quitLog(true, 0), (std::vector<std::string>{"write", "Quit : next start asks about the last working settings"}));
    EXPECT_EQ(quitLog(false, 1), (std::vector<std::string>{"write", "Quit : the graphic settings could not be recorded"}));
    // The sink still points at the local log, so it is removed before the test returns.
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);
}

TEST_F(OrderlyQuit, GameLoopModuleQuitsInOrderOnAClosedWindow) {
    auto* m = XalNew<TXalClusterWithApplicationRun_Vargants>();
    bool settings = false;
    // The assignment is also the return value, so the hook reports success only when called with
    // "worked".
    QuitHooks().StoreGraphicSettings = [&](bool worked) { return settings = worked; };
    platform::Application().PostWindowClose();
    int status = -1;
    try {
        // This module's handling of the quit goes through the orderly quit, so a halt comes out of
        // RunLoop instead of a normal return.
        m->RunLoop();
    } catch (const platform::TProcessHalt& h) {
        status = h.Code;
    }
    EXPECT_EQ(status, 0);
    // A closed window has code 1, so the settings are stored as working.
    EXPECT_TRUE(settings);
    XalFree(m);
}

TEST(CriticalFailure, ShowsTheMessage) {
    platform::TScopedDialogs dialogs;
    ShowCriticalFailure("disk on fire");
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Last().Text, "Critical Failure with message : disk on fire");
}

}  // namespace

#include "app/modules/XalCluster_Application.h"

namespace {

TEST(SingleInstanceCheck, ASecondInstanceIsToldAndEndsAsAFailure) {
    platform::TScopedDialogs dialogs;
    platform::TSingleInstanceLock running;
    // The lock is taken in this same process, and the check still counts it as a running instance.
    // The names must match for that.
    ASSERT_TRUE(running.Acquire("Single Instance Test"));
    int status = -1;
    try {
        CheckSingleInstance("Single Instance Test");
    } catch (const platform::TProcessHalt& h) {
        status = h.Code;
    }
    // The second instance ends with a failure status, after a single dialog.
    EXPECT_EQ(status, 1);
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Last().Text, "Une instance seulement");
}

}  // namespace

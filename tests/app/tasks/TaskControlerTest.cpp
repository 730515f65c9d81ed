#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "app/AppTestSupport.h"
#include "app/tasks/TaskMicroControler.h"
#include "app/tasks/TimeInfoStatistique.h"
#include "app/tasks/UltraRapideTaskControler.h"
#include "foundation/services/MicroTimer.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/TempFolder.h"
#include "qdl/QDLImports.h"
#include "qdl/files/DataFatComponent_RealDisk.h"
#include "qdl/files/NewMultiDat.h"

namespace {

using TaskControler = TControlerFixture;

TEST_F(TaskControler, FiftyMillisecondStepsSmoothTowardsOne) {
    EXPECT_EQ(Ctl->GetTurnsPerSecond(), 20);
    const float expected[] = {0.2f, 0.36f, 0.488f, 0.5904f, 0.67232f};
    for (float e : expected) {
        StepFor(Ctl, 50);
        EXPECT_NEAR(Ctl->GetSmoothedRatio(), e, 1e-5);
    }
    // Every clock moved by the same smoothed length at speed 1.
    const double sum = (0.2 + 0.36 + 0.488 + 0.5904 + 0.67232) / 20.0;
    EXPECT_NEAR(Flags->FRealTime, sum, 1e-6);
    EXPECT_NEAR(Flags->FGameTime, sum, 1e-6);
    EXPECT_NEAR(Flags->FNonPausableTime, sum, 1e-6);
    EXPECT_NEAR(Ctl->GetDureeTourPrecedentEnSec(), 0.67232 / 20.0, 1e-6);
    EXPECT_EQ(Flags->FTurnNumber, 5);
    EXPECT_EQ(Flags->FStepCount, 5);
}

TEST_F(TaskControler, LongStepAddsAtMostTwoNominalTurnsOfGameTime) {
    StepFor(Ctl, 300);  // r = 6: 0.2 * 6 = 1.2
    EXPECT_NEAR(Ctl->GetSmoothedRatio(), 1.2, 1e-5);
    EXPECT_NEAR(Flags->FGameTime, 0.06, 1e-6);
    const double game = Flags->FGameTime, real = Flags->FRealTime;
    StepFor(Ctl, 300);  // 0.96 + 1.2 = 2.16: stored as 2, game time capped at 0.1 s
    EXPECT_FLOAT_EQ(Ctl->GetSmoothedRatio(), 2.0f);
    EXPECT_NEAR(Flags->FGameTime - game, 0.1, 1e-6);
    // The real clock takes the step's length before the cap.
    EXPECT_NEAR(Flags->FRealTime - real, 2.16 / 20, 1e-6);
}

TEST_F(TaskControler, AfterAWaitTheClocksKeepTheWallClocksPace) {
    // Each wait is one step that held the loop (a map's load, a stall); the steps after it
    // take their nominal 50 ms (the idle part sleeps to it). Over the two seconds after the
    // wait the game clock moves two seconds at most: it never catches the wait up.
    Clock.SleepsMoveTime = true;
    for (int waitMs : {300, 1000, 22000}) {
        SCOPED_TRACE(waitMs);
        StepFor(Ctl, 10, 40);  // settled at the nominal turn
        const double gameBefore = Flags->FGameTime;
        StepFor(Ctl, waitMs);
        EXPECT_LE(Flags->FGameTime - gameBefore, 0.1 + 1e-6);  // the wait adds two turns at most
        const double game = Flags->FGameTime, real = Flags->FRealTime;
        const int64_t wall = Clock.NowNs();
        for (int i = 0; i < 40; ++i) {
            StepFor(Ctl, 10);
            const double wallSeconds = double(Clock.NowNs() - wall) / 1e9;
            ASSERT_LE(Flags->FGameTime - game, wallSeconds + 1e-6) << "step " << i;
            ASSERT_LE(Flags->FRealTime - real, wallSeconds + 1e-6) << "step " << i;
        }
        EXPECT_NEAR(double(Clock.NowNs() - wall) / 1e9, 2.0, 1e-9);
        EXPECT_NEAR(Flags->FGameTime - game, 2.0, 0.01);
        EXPECT_NEAR(Ctl->GetDureeTourPrecedentEnSec(), 0.05, 1e-4);
    }
}

TEST_F(TaskControler, ExactTurnsCountOneNominalTurnEachAndNeverSleep) {
    Clock.SleepsMoveTime = true;
    // An ordinary short step sleeps to its nominal end.
    int64_t before = Clock.NowNs();
    StepFor(Ctl, 10);
    EXPECT_EQ(Clock.NowNs() - before, 50000000);

    Ctl->SetExactTurns(true);
    const double game = Flags->FGameTime;
    before = Clock.NowNs();
    // Short, long and empty steps alike: one nominal turn each on the game clock, no sleep.
    for (int ms : {1, 10, 300, 0}) StepFor(Ctl, ms);
    EXPECT_EQ(Clock.NowNs() - before, 311000000);
    EXPECT_NEAR(Flags->FGameTime - game, 4 * 0.05, 1e-6);
    EXPECT_FLOAT_EQ(Ctl->GetDureeTourPrecedentEnSec(), 0.05f);
    EXPECT_FLOAT_EQ(Ctl->GetSmoothedRatio(), 1.0f);

    // Off again: the measured length counts and the step sleeps once more.
    Ctl->SetExactTurns(false);
    before = Clock.NowNs();
    StepFor(Ctl, 10);
    EXPECT_EQ(Clock.NowNs() - before, 50000000);
}

TEST_F(TaskControler, GameSpeedIsClampedAndScalesGameTime) {
    const std::pair<float, float> cases[] = {{0.05f, 0.1f}, {12.0f, 10.0f}, {2.0f, 2.0f}, {-1.0f, 0.1f}};
    for (auto [in, out] : cases) {
        Ctl->SetVitesseDuJeu(in);
        EXPECT_FLOAT_EQ(Ctl->GetVitesseDuJeu(), out) << in;
    }
    Ctl->SetVitesseDuJeu(2.0f);
    StepFor(Ctl, 50);
    EXPECT_NEAR(Flags->FGameTime, 2 * 0.2 / 20, 1e-6);
    EXPECT_NEAR(Flags->FRealTime, 0.2 / 20, 1e-6);
    // Slow motion: the game clock takes an eighth of the (smoothed, 0.36) step at that speed,
    // the real clock all of it.
    Flags->FSlowMotion = true;
    const double game = Flags->FGameTime, real = Flags->FRealTime;
    StepFor(Ctl, 50);
    Flags->FSlowMotion = false;
    EXPECT_NEAR(Flags->FGameTime - game, 2 * 0.36 / 8 / 20, 1e-6);
    EXPECT_NEAR(Flags->FRealTime - real, 0.36 / 20, 1e-6);
}

TEST_F(TaskControler, PauseStopsMainLayerAndGameClockButNotSystem) {
    TRecordingTask* main = NewTask(CalqueMain(), "main");
    main->Then = [](TRecordingTask* t) { t->ScheduleIn(5); };
    TRecordingTask* sys = NewTask(CalqueSystem(), "system");
    sys->Then = [](TRecordingTask* t) { t->ScheduleIn(1); };
    StepFor(Ctl, 50);
    ASSERT_EQ(main->Runs, 1);
    Ctl->SetPauseMode(true);
    const double game = Flags->FGameTime, nonPausable = Flags->FNonPausableTime;
    const int32_t turn = Ctl->GetNoTour();
    StepFor(Ctl, 50, 20);
    EXPECT_EQ(main->Runs, 1);
    EXPECT_EQ(sys->Runs, 21);
    EXPECT_EQ(Flags->FGameTime, game);
    EXPECT_EQ(Ctl->GetNoTour(), turn);
    EXPECT_GT(Flags->FNonPausableTime, nonPausable);
    // Delays count turns of the layer: the ring resumes where it stood.
    Ctl->SetPauseMode(false);
    StepFor(Ctl, 50, 4);
    EXPECT_EQ(main->Runs, 1);
    StepFor(Ctl, 50);
    EXPECT_EQ(main->Runs, 2);
}

TEST_F(TaskControler, TasksOfOneSlotRunNewestFirst) {
    TRecordingTask* a = NewTask(CalqueDivers(), "a");
    TRecordingTask* b = NewTask(CalqueDivers(), "b");
    a->ScheduleIn(3);
    b->ScheduleIn(3);
    Ctl->Step();
    Ctl->Step();
    EXPECT_TRUE(Log.empty());
    Ctl->Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TaskControler, TimedTaskWithSameDueTimeRunsBeforeTheOneAlreadyTimed) {
    auto goAway = [](TRecordingTask* t) { t->ScheduleIn(100); };
    TRecordingTask* first = NewTask(CalqueSystem(), "first");
    first->Then = goAway;
    first->ScheduleAt(0.1);
    StepFor(Ctl, 50);  // merges "first" into the timed list
    TRecordingTask* second = NewTask(CalqueSystem(), "second");
    second->Then = goAway;
    second->ScheduleAt(0.1 - Flags->FNonPausableTime);
    EXPECT_TRUE(Log.empty());
    StepFor(Ctl, 50, 20);
    EXPECT_EQ(Log, (std::vector<std::string>{"second", "first"}));
}

TEST_F(TaskControler, TaskThatNeverReschedulesRunsNextTurnThenEvery300) {
    TRecordingTask* idle = NewTask(CalqueDivers(), "idle");
    Ctl->Step();
    EXPECT_EQ(idle->Runs, 1);
    for (int i = 0; i < 299; ++i) Ctl->Step();
    EXPECT_EQ(idle->Runs, 1);
    Ctl->Step();
    EXPECT_EQ(idle->Runs, 2);
    // A delay of 0 or 300 puts it back into the slot being walked: 300 turns again, no rerun.
    idle->Then = [](TRecordingTask* t) { t->ScheduleIn(0); };
    for (int i = 0; i < 300; ++i) Ctl->Step();
    EXPECT_EQ(idle->Runs, 3);
}

TEST_F(TaskControler, KilledTaskNeverRunsAgainAndMayKillAnother) {
    TRecordingTask* victim = NewTask(CalqueDivers(), "victim");
    TRecordingTask* killer = NewTask(CalqueDivers(), "killer");  // newest: runs first
    killer->Then = [victim](TRecordingTask* t) {
        victim->Kill();
        t->Kill();
    };
    for (int i = 0; i < 301; ++i) Ctl->Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"killer"}));
}

TEST_F(TaskControler, NegativeDelayGoesToTheNextTurnAndIsReported) {
    TRecordingTask* t = NewTask(CalqueDivers(), "t");
    Ctl->Step();
    const int32_t faults = TaskFaultCount();
    t->ScheduleIn(-7);
    EXPECT_EQ(TaskFaultCount(), faults + 1);
    t->ScheduleIn(-1000000);
    Ctl->Step();
    EXPECT_EQ(t->Runs, 2);
}

TEST_F(TaskControler, TimedTaskThatStaysAtTheHeadIsMovedToTheNextTurn) {
    TRecordingTask* stuck = NewTask(CalqueSystem(), "stuck");
    stuck->ScheduleAt(0);
    stuck->Then = [](TRecordingTask* t) {
        if (t->Runs == 1) t->SetDueTime(0);  // stays at the head of the timed list
    };
    const int32_t faults = TaskFaultCount();
    Ctl->Step();  // would never end without the mend
    EXPECT_EQ(stuck->Runs, 1);
    EXPECT_EQ(TaskFaultCount(), faults + 1);
    Ctl->Step();
    EXPECT_EQ(stuck->Runs, 2);
}

TEST_F(TaskControler, TimerInSecondsRunsOnItsLayerClock) {
    struct TCounter : TSuperXalObject, IIOnTimer, IIGetTimerWaitEnSecondes {
        void OnTimer() override { ++Calls; }
        double GetTimerWaitEnSecondes() override { return 0.5; }
        int Calls = 0;
    };
    TCounter* listener = XalNew<TCounter>();
    auto* timer = TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(listener, CalqueMain(), listener);
    StepFor(Ctl, 50, 60);  // the ratio climbs to 1: about 2.8 s of game time
    EXPECT_GE(listener->Calls, 5);
    EXPECT_LE(listener->Calls, 7);
    const int calls = listener->Calls;
    Ctl->SetPauseMode(true);
    StepFor(Ctl, 50, 40);
    EXPECT_EQ(listener->Calls, calls);
    timer->Kill();
    XalFree(listener);
}

TEST_F(TaskControler, RestoredClocksKeepWhatTimedTasksHadLeftToWait) {
    Ctl->SetExactTurns(true);
    StepFor(Ctl, 50, 10);  // 0.5 s on both clocks
    auto goAway = [](TRecordingTask* t) { t->ScheduleIn(1000); };
    TRecordingTask* game = NewTask(CalqueMain(), "game");
    game->Then = goAway;
    game->ScheduleAt(2.0);
    TRecordingTask* system = NewTask(CalqueSystem(), "system");
    system->Then = goAway;
    system->ScheduleAt(1.0);
    // Set as a saved match had them: one clock forward, the other back.
    Ctl->RestoreClocks(499, 100.0, 0.25);
    EXPECT_EQ(Ctl->GetNoTour(), 499);
    EXPECT_EQ(Ctl->GetGameTime(), 100.0);
    EXPECT_EQ(Flags->FGameTime, 100.0);
    EXPECT_EQ(Flags->FNonPausableTime, 0.25);
    EXPECT_EQ(Flags->FTurnNumber, 499);
    Ctl->Step();
    EXPECT_EQ(Ctl->GetNoTour(), 500);
    EXPECT_EQ(Ctl->GetGameTime(), 100.05);
    StepFor(Ctl, 50, 17);
    EXPECT_TRUE(Log.empty());
    StepFor(Ctl, 50, 4);  // 1.0 s after it was timed: about turn 20
    EXPECT_EQ(Log, (std::vector<std::string>{"system"}));
    StepFor(Ctl, 50, 16);
    EXPECT_EQ(Log.size(), 1u);
    StepFor(Ctl, 50, 4);  // 2.0 s: about turn 40
    EXPECT_EQ(Log, (std::vector<std::string>{"system", "game"}));
}

class TPoller : public TSuperXalObject, public IIOnTimer {
    XAL_CLASS(TPoller, TSuperXalObject)
public:
    void OnTimer() override {
        ++Calls;
        if (Throw) throw std::runtime_error("listener failed");
    }
    int Calls = 0;
    bool Throw = false;
};
XAL_IMPLEMENT_CLASS(TPoller)

TEST_F(TaskControler, UltraRapidTaskIsCalledAtMostEvery15Milliseconds) {
    TUltraRapideTaskControler* u = Ctl->GetUltraRapide();
    ASSERT_NE(u, nullptr);
    TPoller* p = XalNew<TPoller>();
    u->AddTask(p, 15000);
    for (int ms = 0; ms < 150; ++ms) {
        u->Run();
        u->Run();
        Clock.AdvanceMs(1);
    }
    EXPECT_GE(p->Calls, 9);
    EXPECT_LE(p->Calls, 10);
    // Polled after every task a layer executes.
    const int before = p->Calls;
    for (int i = 0; i < 3; ++i) {
        TRecordingTask* t = NewTask(CalqueDivers(), "t");
        t->Then = [this](TRecordingTask* self) {
            Clock.AdvanceMs(20);
            self->Kill();
        };
    }
    Ctl->Step();
    EXPECT_EQ(p->Calls, before + 3);
    u->RemoveTasksOf(p);
    EXPECT_EQ(u->GetCount(), 0);
    XalFree(p);
}

TEST_F(TaskControler, UltraRapidGuardIsClearedWhenAListenerRaises) {
    TUltraRapideTaskControler* u = Ctl->GetUltraRapide();
    TPoller* p = XalNew<TPoller>();
    p->Throw = true;
    u->AddTask(p, 15000);
    Clock.AdvanceMs(20);
    EXPECT_THROW(u->Run(), std::runtime_error);
    EXPECT_FALSE(u->IsRunning());
    p->Throw = false;
    Clock.AdvanceMs(20);
    u->Run();
    EXPECT_EQ(p->Calls, 2);
    u->RemoveTasksOf(p);
    XalFree(p);
}

// A long load reads file after file without a step: the file sources poll the ultra-rapid tasks
// between reads while the controller exists, and stop once it is gone.
TEST_F(TaskControler, UltraRapidTasksRunBetweenFileReads) {
    TTempFolder dir;
    std::ofstream(dir / "Unit.qdl") << "x";
    auto* files = XalNew<TNewMultiDat>();
    files->AddSource(TDataFatComponent_RealDisk::CreateOnFolder(dir.Path));
    TPoller* p = XalNew<TPoller>();
    Ctl->GetUltraRapide()->AddTask(p, 15000);
    // As the program fills the data language's slot.
    QDLImports().UltraRapidTasks = &RunUltraRapidTasksBetweenFileReads;
    for (int read = 0; read < 3; ++read) {
        Clock.AdvanceMs(20);
        XalFree(files->OpenFile("Unit.qdl"));
    }
    EXPECT_EQ(p->Calls, 3);
    // Within its period the task is not called again, however many files are read.
    XalFree(files->OpenFile("Unit.qdl"));
    EXPECT_EQ(p->Calls, 3);

    for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
    XalFreeAndNil(Ctl);
    Clock.AdvanceMs(20);
    XalFree(files->OpenFile("Unit.qdl"));
    EXPECT_EQ(p->Calls, 3);
    QDLImports().UltraRapidTasks = nullptr;
    XalFree(files);
    XalFree(p);
}

TEST_F(TaskControler, LayersAreCreatedInOrderWithTheirChildren) {
    std::vector<std::string> names;
    for (TCalqueTask* l : Ctl->Layers()) names.push_back(l->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"DARE Reseau", "ZODOZ Main", "ZODOZ Divers", "DARE Non Pausable",
                                               "DARE System", "DARE Effets"}));
    ASSERT_EQ(CalqueMain()->Children().size(), 2u);
    EXPECT_EQ(CalqueMain()->Children()[1], CalqueEffets());
    EXPECT_FALSE(CalqueReseau()->IsPausable());
    EXPECT_EQ(NonPausableTaskLayer(), CalqueNonPausable());
}

// Every 20 steps the accumulated step lengths, divided by 20, are published by name, the maxima
// beside them; the accumulators then start again from 0.
TEST_F(TaskControler, StatisticsArePublishedByNameAsTwentyStepAverages) {
    TRecordingTask* task = NewTask(CalqueMain(), "every turn");
    task->Then = [](TRecordingTask* t) { t->ScheduleIn(1); };
    auto window = [](int from) {  // mean and maximum of the step lengths in ms, steps from .. from + 19
        double sum = 0, max = 0;
        for (int n = from; n < from + 20; ++n) {
            const double ms = (1.0 - std::pow(0.8, n)) * 50.0;  // the smoothed ratio from 0, in ms
            sum += ms;
            max = std::max(max, ms);
        }
        return std::pair<double, double>{sum / 20, max};
    };
    StepFor(Ctl, 50, 19);
    EXPECT_EQ(GetFloatProp(Ctl, "AffichDureeDuTour"), 0.0);
    StepFor(Ctl, 50);
    auto [mean, max] = window(1);
    EXPECT_NEAR(GetFloatProp(Ctl, "AffichDureeDuTour"), mean, 1e-3);
    EXPECT_NEAR(GetFloatProp(Ctl, "AffichMaxDureeDuTour"), max, 1e-3);
    EXPECT_FLOAT_EQ(float(GetFloatProp(Ctl, "AffichNombreRunParTour")), 1.0f);
    EXPECT_EQ(GetOrdProp(Ctl, "AffichMaxNombreRunParTour"), 1);
    // Nothing fills the AI, sound and free accumulators yet; other code may.
    for (const char* name : {"AffichDureeDuIA", "AffichMaxDureeDuFreeD3", "AffichDureeAutre", "AffichMaxDureeDuVeryFast"})
        EXPECT_GE(GetFloatProp(Ctl, name), 0.0) << name;
    EXPECT_EQ(GetObjectProp(Ctl, "TimeInfoStatistique"), Ctl->GetTimeInfoStatistique());

    // The next window counts only its own steps.
    Ctl->AddToStat(TTaskControler::StatIA, 40.0f);
    StepFor(Ctl, 50, 20);
    std::tie(mean, max) = window(21);
    EXPECT_NEAR(GetFloatProp(Ctl, "AffichDureeDuTour"), mean, 1e-3);
    EXPECT_NEAR(GetFloatProp(Ctl, "AffichMaxDureeDuTour"), max, 1e-3);
    EXPECT_FLOAT_EQ(float(GetFloatProp(Ctl, "AffichDureeDuIA")), 2.0f);
}

TEST(TimeInfoStatistique, MeanAfterNPlusTwoSamplesAndStepsPerSecond) {
    TTimeInfoStatistique* s = XalNew<TTimeInfoStatistique>("RefreshRate", "MS", 10, 0.0f, 40.0f, 0.001f);
    for (int i = 0; i < 11; ++i) s->AddSample(1, 50.0f);
    EXPECT_FALSE(s->GetValueOk());
    s->AddSample(1, 80.0f);
    EXPECT_TRUE(s->GetValueOk());
    EXPECT_FLOAT_EQ(s->GetDureeMoyenne(), 53.0f);
    EXPECT_FLOAT_EQ(s->GetDureeMax(), 80.0f);
    EXPECT_FLOAT_EQ(s->GetDureeMin(), 50.0f);
    EXPECT_NEAR(s->GetEcartTypeProportion(), 30.0 / 10 / 53, 1e-6);
    for (int i = 0; i < 20; ++i) s->AddSample(1, 50.0f);
    EXPECT_NEAR(s->GetValueACalculerParSeconde(), 20.0, 1.0);
    EXPECT_EQ(s->GetInfo().rfind("RefreshRate : ", 0), 0u);
    XalFree(s);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppTestSupport.h"
#include "app/tasks/TaskPlacement.h"

namespace {

using TaskPlacement = TControlerFixture;

// What a load does: tasks rebuilt in another order than the saved ones, then put where the
// saved ones waited; both sets must then run on the same turns, in the same order.
TEST_F(TaskPlacement, RebuiltTasksRunOnTheSavedTurnsInTheSavedOrder) {
    auto goAway = [](TRecordingTask* t) { t->ScheduleIn(200); };
    Ctl->Step();
    Ctl->Step();
    // The saved match: a and b share the slot 3 turns ahead (b runs first), c waits 300 turns
    // (in the slot under the cursor), d and e are timed at one due time (e first), f comes after.
    TRecordingTask* a = NewTask(CalqueDivers(), "a");
    TRecordingTask* b = NewTask(CalqueDivers(), "b");
    TRecordingTask* c = NewTask(CalqueDivers(), "c");
    a->ScheduleIn(3);
    b->ScheduleIn(3);
    c->ScheduleIn(0);
    TRecordingTask* d = NewTask(CalqueDivers(), "d");
    TRecordingTask* e = NewTask(CalqueDivers(), "e");
    TRecordingTask* f = NewTask(CalqueDivers(), "f");
    d->ScheduleAt(1.0);
    e->ScheduleAt(1.0);
    f->ScheduleAt(2.0);
    // The three wait in the incoming list until the next turn sorts them in.
    std::vector<TRecordingTask*> saved{a, b, c, d, e, f};
    std::vector<TTaskPlace> places;
    for (TRecordingTask* t : saved) places.push_back(FindTaskPlace(t));
    EXPECT_EQ(places[0].TurnsAhead, 3);
    EXPECT_EQ(places[1].SlotRank, 0);
    EXPECT_EQ(places[0].SlotRank, 1);
    EXPECT_EQ(places[2].TurnsAhead, 300);
    EXPECT_GE(places[3].TimedRank, TTaskPlace::kIncomingRank);
    for (TRecordingTask* t : saved) t->Then = goAway;

    // The rebuilt ones, made in reverse order and all due next turn at first.
    std::vector<std::string> rebuiltLog;
    std::vector<TRecordingTask*> rebuilt(saved.size());
    TTaskPlacer placer;
    for (int i = int(saved.size()) - 1; i >= 0; --i) {
        rebuilt[size_t(i)] = XalNew<TRecordingTask>(CalqueDivers(), "r" + saved[size_t(i)]->Name, &rebuiltLog);
        rebuilt[size_t(i)]->Then = goAway;
        rebuilt[size_t(i)]->SetDueTime(saved[size_t(i)]->GetDueTime());
    }
    for (size_t i = 0; i < saved.size(); ++i) placer.Add(rebuilt[i], places[i]);
    placer.PlaceAll();
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i]->Name);
        const TTaskPlace p = FindTaskPlace(rebuilt[i]);
        EXPECT_EQ(p.TurnsAhead, places[i].TurnsAhead);
    }

    for (int turn = 0; turn < 60; ++turn) StepFor(Ctl, 50);
    std::vector<std::string> expected;
    for (const std::string& s : Log) expected.push_back("r" + s);
    EXPECT_EQ(Log, (std::vector<std::string>{"b", "a", "e", "d", "f"}));
    EXPECT_EQ(rebuiltLog, expected);
    for (int turn = 0; turn < 250; ++turn) StepFor(Ctl, 50);
    // c came round with the ring, its copy with it.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "c"), 1);
    EXPECT_EQ(std::count(rebuiltLog.begin(), rebuiltLog.end(), "rc"), 1);
}

TEST_F(TaskPlacement, NothingIsSaidOfADeadTaskAndNothingPlacedWithoutAPlace) {
    TRecordingTask* t = NewTask(CalqueDivers(), "t");
    t->Kill();
    EXPECT_FALSE(FindTaskPlace(t).IsSaid());
    TRecordingTask* u = NewTask(CalqueDivers(), "u");
    TTaskPlacer placer;
    placer.Add(u, TTaskPlace{});
    EXPECT_TRUE(placer.IsEmpty());
    placer.Add(nullptr, TTaskPlace{3, 0, -1});
    EXPECT_TRUE(placer.IsEmpty());
    Ctl->Step();
    EXPECT_EQ(Log, (std::vector<std::string>{"u"}));
}

}  // namespace

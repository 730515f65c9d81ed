/*
 * Checks the layer that spreads its tasks over a ring of slots, and tasks that run on every turn.
 * A task asked for after some delay goes to the least loaded slot of a window that begins at that
 * delay, and the layer keeps a load for its slots to choose by. Stepping the controller moves the
 * cursor along the ring, which runs the tasks of the slot reached and later clears its load.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/AppTestSupport.h"
#include "app/tasks/CalqueTaskGestionCharge.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TaskGC.h"
#include "app/tasks/TourInfoThingsToDo.h"

namespace {

using LoadSpreading = TControlerFixture;

// Where a task landed: its distance from the cursor.
int32_t DistanceOf(TTask* task, TCalqueTask* layer) {
    TTaskMicroControler* m = layer->GetMicroControler();
    // Compares list pointers, starting from distance 0, the cursor's own slot. The result is -1
    // when the task is not waiting on the ring.
    for (int32_t k = 0; k < m->GetSlotCount(); ++k)
        if (m->SlotListIfAny(m->SlotIndex(k)) == task->GetHoldingList()) return k;
    return -1;
}

TEST_F(LoadSpreading, TasksSpreadOverTheLeastLoadedSlotsOfTheWindow) {
    auto* layer = XalNew<TCalqueTaskGestionCharge>(CalqueMain(), "spread");
    std::vector<int32_t> landed;
    for (int i = 0; i < 6; ++i) {
        TRecordingTask* t = NewTask(layer, "t");
        t->ScheduleIn(3);
        landed.push_back(DistanceOf(t, layer));
    }
    // All six ask for 3. The first takes slot 3, which then has load 1, so the next goes to 4, and
    // so on up to 8: among equal loads the nearest slot wins.
    EXPECT_EQ(landed, (std::vector<int32_t>{3, 4, 5, 6, 7, 8}));
    // A delay of 1 is never spread.
    TRecordingTask* next = NewTask(layer, "next");
    next->ScheduleIn(1);
    EXPECT_EQ(DistanceOf(next, layer), 1);
    // A task with a delay of 1 is not counted in the load either.
    EXPECT_EQ(layer->LoadOf(1), 0);
}

TEST_F(LoadSpreading, LongDelaysStayOnTheRingWithoutOverflow) {
    auto* layer = XalNew<TCalqueTaskGestionCharge>(CalqueMain(), "spread");
    // The ring has 300 slots, so 303 already goes past one round, and the largest values would
    // overflow if the spread were simply added to them.
    for (int32_t asked : {303, INT32_MAX, INT32_MAX - 2}) {
        int32_t delay = asked;
        layer->AdjustDelay(NewTask(layer, "t"), delay);
        EXPECT_GE(delay, 0) << asked;
        // The distance moved round the ring, from 0 to 299. For example, 303 turned into 4 differs
        // by -299, which gives 1. The 64-bit difference cannot overflow.
        const int64_t shift = ((int64_t(delay) - asked) % 300 + 300) % 300;
        EXPECT_LE(shift, 10) << asked;
        EXPECT_GT(layer->LoadOf(delay), 0) << asked;
    }
}

TEST_F(LoadSpreading, SlotLoadStartsAgainWhenTheCursorLeavesIt) {
    auto* layer = XalNew<TCalqueTaskGestionCharge>(CalqueMain(), "spread");
    TRecordingTask* t = NewTask(layer, "t");
    t->ScheduleIn(2);
    EXPECT_EQ(layer->LoadOf(2), 1);
    t->Then = [](TRecordingTask* self) { self->ScheduleIn(300); };  // the same slot, next time round
    Ctl->Step();
    Ctl->Step();
    EXPECT_EQ(t->Runs, 1);
    Ctl->Step();  // the cursor left the slot: a task asked for it sees an empty slot
    EXPECT_EQ(layer->LoadOf(299), 0);
    TRecordingTask* u = NewTask(layer, "u");
    // The slot left one step ago is 299 ahead. Its load is back to 0, so the task gets exactly the
    // delay it asked for.
    u->ScheduleIn(299);
    EXPECT_EQ(DistanceOf(u, layer), 299);
}

TEST_F(LoadSpreading, ExecuteWithHookUnloadsTheSlot) {
    auto* layer = XalNew<TCalqueTaskGestionCharge>(CalqueMain(), "spread");
    TRecordingTask* t = NewTask(layer, "t");
    t->ScheduleIn(4);
    // Runs the task at once, before the cursor reaches its slot, so the load has to be taken off
    // here.
    TCalqueTask::ExecuteWithHook(t);
    EXPECT_EQ(t->Runs, 1);
    EXPECT_EQ(layer->LoadOf(4), 0);
}

TEST_F(LoadSpreading, ScaleDelayFollowsTheReferenceLoad) {
    auto* base = XalNew<TCalqueTaskGestionCharge>(CalqueMain(), "base");
    auto* ai = XalNew<TCalqueTaskGestionCharge_IADecideur>(CalqueMain(), "ai");
    // The results fit delay * load / reference with a reference of 8 for the base layer, 10 * 12 /
    // 8 = 15, and 6 for the other, 10 * 12 / 6 = 20. A load under the reference shortens the
    // delay.
    EXPECT_EQ(base->ScaleDelay(10, 12), 15);
    EXPECT_EQ(ai->ScaleDelay(10, 12), 20);
    EXPECT_EQ(base->ScaleDelay(10, 8), 10);
    EXPECT_EQ(base->ScaleDelay(10, 4), 5);
    EXPECT_EQ(ai->GetWindow(), 10);
    EXPECT_EQ(ai->SpreadWindowKind3(), 4);
}

// Counts the calls it gets through the interface, as a stand-alone object the turn task can point
// at.
class TTurnListener : public TSuperXalObject, public IIOnTourInfo {
    XAL_CLASS(TTurnListener, TSuperXalObject)
public:
    void OnTourInfo() override { ++Calls; }
    int Calls = 0;
};
XAL_IMPLEMENT_CLASS(TTurnListener)

TEST_F(LoadSpreading, TurnTasksRunEveryTurnOfTheirLayer) {
    auto* mode = XalNew<TGameBigModeKardun>();
    ASSERT_NE(mode->GetTaskLayer(), nullptr);
    EXPECT_EQ(mode->GetTaskLayer()->GetName(), "TGameBigModeKardun");
    TTurnListener* l = XalNew<TTurnListener>();
    auto* task = XalNew<TTourInfoThingsToDo_IIOnTourInfo>(mode, l);
    // The task name joins the task's class and the listener's class.
    EXPECT_EQ(task->GetTaskName(), "TTourInfoThingsToDo_IIOnTourInfo TTurnListener");
    Ctl->SetPauseMode(true);  // the mode's layer does not pause
    for (int i = 0; i < 5; ++i) mode->RunTaskLayer();
    EXPECT_EQ(l->Calls, 5);
    task->Kill();
    // Kill takes effect before the next run, so the count stays at 5 and the listener can then be
    // freed.
    mode->RunTaskLayer();
    EXPECT_EQ(l->Calls, 5);
    XalFree(l);
    XalFree(mode);
}

TEST_F(LoadSpreading, CollectorTaskRunsEveryTurn) {
    auto* gc = XalNew<TTaskGC>(CalqueSystem(), nullptr);
    Ctl->Step();
    Ctl->Step();
    // Still at distance 1 after two steps: the task books itself again for the next turn.
    EXPECT_EQ(DistanceOf(gc, CalqueSystem()), 1);
    gc->Kill();
}

}  // namespace

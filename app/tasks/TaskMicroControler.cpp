#include "app/tasks/TaskMicroControler.h"

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskRealTimeSorter.h"
#include "app/tasks/UltraRapideTaskControler.h"
#include "foundation/services/Task.h"

XAL_IMPLEMENT_CLASS(TTaskMicroControler)

void FreeTaskList(TXalList*& list) {
    if (!list) return;
    // The tasks go with the list; they must not call back into their layer on the way.
    for (TXalListNode* n = list->Head(); n; n = n->GetNext())
        if (auto* t = dynamic_cast<TTask*>(n)) t->ForgetLayer();
    XalFreeAndNil(list);
}

void TTaskMicroControler::AfterConstruction() {
    inherited::AfterConstruction();
    CreateTurnRing(FSlotCount);
    FSorter = XalNew<TTaskRealTimeSorter>(this);
}

void TTaskMicroControler::ReleaseResources() {
    for (TXalList*& l : FSlots) FreeTaskList(l);
    XalFreeAndNil(FSorter);
    inherited::ReleaseResources();
}

void TTaskMicroControler::CreateTurnRing(int32_t slots) {
    FSlotCount = slots < 1 ? 1 : slots;
    FSlots.assign(size_t(FSlotCount), nullptr);
    FCursor = -1;
}

TXalList* TTaskMicroControler::CreateSlotList() { return XalNew<TXalList>(); }

int32_t TTaskMicroControler::SlotIndex(int32_t turns) const {
    // Most delays are short: no division on the way.
    if (turns >= 0 && turns < FSlotCount) {
        const int32_t i = FCursor + turns;
        return i < 0 ? i + FSlotCount : (i >= FSlotCount ? i - FSlotCount : i);
    }
    const int64_t i = (int64_t(FCursor) + turns) % FSlotCount;
    return int32_t(i < 0 ? i + FSlotCount : i);
}

TXalList* TTaskMicroControler::SlotList(int32_t index) {
    TXalList*& l = FSlots[size_t(index)];
    if (!l) l = CreateSlotList();
    return l;
}

void TTaskMicroControler::PlaceIn(TTask* task, int32_t turns) {
    TXalList* list = SlotList(SlotIndex(turns < 0 ? 1 : turns));
    static_cast<TXalListNode*>(task)->Unlink();
    list->AddFirst(task);
}

void TTaskMicroControler::ExecuteTask(TTask* task) {
    TTaskControler* c = TaskControler();
    if (c) c->CountExecutedTask();
    task->Execute();
    ++FTasksRunThisTurn;
    if (c && c->GetUltraRapide()) c->GetUltraRapide()->Run();
}

void TTaskMicroControler::RunTurn() {
    if (FCursor >= 0) OnCursorLeaves(FCursor);
    FCursor = (FCursor + 1) % FSlotCount;
    TXalList* list = SlotList(FCursor);
    FTasksRunThisTurn = 0;
    // The list's cursor survives the task leaving the slot, killing itself or another task,
    // and a task put at the head of this slot waits for the ring to come round.
    for (list->First(); !list->IsDone(); list->Next()) {
        auto* task = static_cast<TTask*>(list->Cursor());
        if (task->IsTaskDead()) continue;
        ExecuteTask(task);
    }
    FSorter->Merge();
    if (FLayer) FSorter->RunDue(FLayer->LayerClock());
}

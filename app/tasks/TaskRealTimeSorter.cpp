/*
 * Keeps tasks timed in seconds in two lists: Add drops them unsorted into the incoming one, Merge
 * sorts that batch into the timed one, and RunDue executes from the timed head. The micro
 * controller's RunTurn calls Merge, then RunDue, after its slot tasks, so a task those add with a
 * due time already reached still runs that turn.
 */
#include "app/tasks/TaskRealTimeSorter.h"

#include <algorithm>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskMicroControler.h"
#include "foundation/services/Task.h"

XAL_IMPLEMENT_CLASS(TTaskRealTimeSorter)

void TTaskRealTimeSorter::AfterConstruction() {
    inherited::AfterConstruction();
    FTimed = XalNew<TXalListWithAdd>();
    FIncoming = XalNew<TXalList>();
}

void TTaskRealTimeSorter::ReleaseResources() {
    TXalList* timed = FTimed;
    FTimed = nullptr;
    FreeTaskList(timed);
    FreeTaskList(FIncoming);
    inherited::ReleaseResources();
}

void TTaskRealTimeSorter::Add(TTask* task, double dueTime) {
    task->SetDueTime(dueTime);
    static_cast<TXalListNode*>(task)->Unlink();
    FIncoming->AddFirst(task);
}

// Keys are floats, and equal keys keep the incoming order, newest first. Timed 1.0, 2.0 merged
// with 1.5, 2.0 gives 1.0, 1.5, the new 2.0, the old 2.0.
void TTaskRealTimeSorter::Merge() {
    if (FIncoming->IsEmpty()) return;
    std::vector<TKeyed>& sorted = FSorted;
    sorted.clear();
    for (TXalListNode* n = FIncoming->Head(); n; n = n->GetNext())
        sorted.push_back({float(static_cast<TTask*>(n)->GetDueTime()), static_cast<TTask*>(n)});
    const auto earlier = [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; };
    // A turn's few: an insertion sort, stable and making nothing; a large batch (a map's load)
    // sorts the library's way.
    if (sorted.size() <= 32) {
        for (size_t i = 1; i < sorted.size(); ++i)
            for (size_t j = i; j > 0 && earlier(sorted[j], sorted[j - 1]); --j) std::swap(sorted[j], sorted[j - 1]);
    } else {
        std::stable_sort(sorted.begin(), sorted.end(), earlier);
    }
    FIncoming->UnlinkAll();
    TXalListNode* cur = FTimed->Head();
    // The batch ascends, so cur never has to go back: one walk of the timed list places
    // everything.
    for (const TKeyed& k : sorted) {
        while (cur && float(static_cast<TTask*>(cur)->GetDueTime()) < k.Key) cur = cur->GetNext();
        if (!cur) FTimed->AddLast(k.Task);
        else if (!cur->GetPrev()) FTimed->AddFirst(k.Task);
        else FTimed->InsertAfter(k.Task, cur->GetPrev());
    }
}

// The same delta on every task keeps the order, so nothing is sorted again.
void TTaskRealTimeSorter::ShiftDueTimes(double delta) {
    for (TXalList* list : {static_cast<TXalList*>(FTimed), FIncoming})
        if (list)
            for (TXalListNode* n = list->Head(); n; n = n->GetNext()) {
                auto* task = static_cast<TTask*>(n);
                task->SetDueTime(task->GetDueTime() + delta);
            }
}

void TTaskRealTimeSorter::RunDue(double clock) {
    while (TXalListNode* head = FTimed->Head()) {
        auto* task = static_cast<TTask*>(head);
        if (task->GetDueTime() > clock) break;
        if (task->IsTaskDead()) {
            head->Unlink();
            continue;
        }
        // A task that times itself again lands in the incoming list, so this loop cannot meet it
        // again before the next Merge.
        FMicro->ExecuteTask(task);
        // The pointer test comes first, so the task is read only while still listed; one that died
        // at the head is unlinked on the next pass.
        if (FTimed->Head() == head && !task->IsTaskDead()) {
            ReportTaskFault(task->GetTaskName() + " ran from the timed list without rescheduling itself;"
                            " moved to the next turn");
            FMicro->PlaceIn(task, 1);
        }
    }
}

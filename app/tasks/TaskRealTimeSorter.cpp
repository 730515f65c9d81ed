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

void TTaskRealTimeSorter::Merge() {
    if (FIncoming->IsEmpty()) return;
    struct TKeyed {
        float Key;
        TTask* Task;
    };
    std::vector<TKeyed> sorted;
    sorted.reserve(size_t(FIncoming->GetCount()));
    for (TXalListNode* n = FIncoming->Head(); n; n = n->GetNext())
        sorted.push_back({float(static_cast<TTask*>(n)->GetDueTime()), static_cast<TTask*>(n)});
    std::stable_sort(sorted.begin(), sorted.end(), [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; });
    FIncoming->UnlinkAll();
    TXalListNode* cur = FTimed->Head();
    for (const TKeyed& k : sorted) {
        while (cur && float(static_cast<TTask*>(cur)->GetDueTime()) < k.Key) cur = cur->GetNext();
        if (!cur) FTimed->AddLast(k.Task);
        else if (!cur->GetPrev()) FTimed->AddFirst(k.Task);
        else FTimed->InsertAfter(k.Task, cur->GetPrev());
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
        FMicro->ExecuteTask(task);
        if (FTimed->Head() == head && !task->IsTaskDead()) {
            ReportTaskFault(task->GetTaskName() + " ran from the timed list without rescheduling itself;"
                            " moved to the next turn");
            FMicro->PlaceIn(task, 1);
        }
    }
}

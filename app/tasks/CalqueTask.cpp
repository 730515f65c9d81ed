/*
 * Runs a layer's tasks and those of its child layers, turn by turn. Construction enters the layer
 * in the controller and in its parent, then makes the micro controller; Run advances that and goes
 * down to the children. Tasks are scheduled in turns through ScheduleIn or in seconds of the
 * layer's clock through ScheduleAt. Faults are counted in the task controller when there is one.
 */
#include "app/tasks/CalqueTask.h"

#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskMicroControler.h"
#include "app/tasks/TaskRealTimeSorter.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS(TCalqueTask)
XAL_IMPLEMENT_CLASS(TCalqueTaskNonPausable)

void ReportTaskFault(const std::string& text) {
    if (TTaskControler* c = TaskControler()) c->CountTaskFault();
    SendDebugMessage("Task fault : " + text);
}
int32_t TaskFaultCount() {
    const TTaskControler* c = TaskControler();
    return c ? c->GetTaskFaultCount() : 0;
}

void TCalqueTask::AfterConstruction() {
    inherited::AfterConstruction();
    FManagesLoad = ManagesLoad();
    if (TTaskControler* c = TaskControler()) c->AddLayer(this);
    if (FParent) FParent->FChildren.push_back(this);
    FMicro = CreateMicroControler(kTurnSlots);
}

void TCalqueTask::ReleaseResources() {
    XalFreeAndNil(FMicro);
    if (FStatList) FStatList->ClearAndFree();
    XalFreeAndNil(FStatList);
    inherited::ReleaseResources();
}

void TCalqueTask::ResetStatList() {
    if (FStatList) FStatList->ClearAndFree();
    else FStatList = XalNew<TNewList>();
}

TTaskMicroControler* TCalqueTask::CreateMicroControler(int32_t slots) {
    return XalNew<TTaskMicroControler>(this, slots);
}

bool TCalqueTask::IsStandingStill() const {
    const TTaskControler* c = TaskControler();
    return c && c->GetPauseMode() && IsPausable();
}

void TCalqueTask::Run() {
    // A pause skips only this layer's own turn: the children still run and each decides for
    // itself.
    if (!IsStandingStill() && FMicro) FMicro->RunTurn();
    // A child added while its parent runs waits for the next turn.
    const size_t n = FChildren.size();
    // Indexed, since a push_back during the loop may move the vector's storage.
    for (size_t i = 0; i < n; ++i) FChildren[i]->Run();
}

void TCalqueTask::ExecuteWithHook(TTask* task) {
    if (!task || task->IsTaskDead()) return;
    // The hook belongs to the task's own layer, which need not be this one.
    if (auto* layer = dynamic_cast<TCalqueTask*>(task->GetLayer())) layer->BeforeExecute(task);
    task->Execute();
}

void TCalqueTask::ScheduleIn(TTask* task, int32_t turns) {
    if (!task || !FMicro) return;
    if (turns < 0) {
        // Would index before the ring: the next turn, and said once.
        if (!FNegativeDelayReported) {
            FNegativeDelayReported = true;
            ReportTaskFault("negative delay " + std::to_string(turns) + " for " + task->GetTaskName() +
                            " in layer " + FName + " taken as the next turn");
        } else if (TTaskControler* c = TaskControler()) {
            // Later negative delays are counted without a message, so three of them give a count
            // of 3 and one line.
            c->CountTaskFault();
        }
        turns = 1;
    }
    // A delay of 1 skips AdjustDelay, also when it was -3 and has just been corrected.
    if (turns != 1 && FManagesLoad) AdjustDelay(task, turns);
    FMicro->PlaceIn(task, turns);
}

void TCalqueTask::ScheduleAt(TTask* task, double seconds) {
    if (!task || !FMicro) return;
    // Stored as a due time: at clock 120, a delay of 2.5 gives 122.5.
    FMicro->GetSorter()->Add(task, LayerClock() + seconds);
}

void TCalqueTask::Unlink(TTask* task) {
    if (task) static_cast<TXalListNode*>(task)->Unlink();
}

double TCalqueTask::LayerClock() const {
    if (const TTaskControler* c = TaskControler())
        return IsPausable() ? c->GetGameTime() : c->GetNonPausableTime();
    if (const TCFFlags* f = CFFlags()) return IsPausable() ? f->FGameTime : f->FNonPausableTime;
    return 0;
}

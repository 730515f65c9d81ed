#pragma once
// The one task class of the program: per-turn work that sits in exactly one list of a task
// layer (a turn slot, or the layer's timed lists) and runs when it comes due. A task is a
// list node, so moving it between slots never allocates; a killed task leaves its list at once
// and is released by the deferred-kill collector later.

#include <string>

#include "foundation/object/KillableXalObject.h"
#include "foundation/services/TaskLayer.h"

class TTask : public TKillableXalListNode {
    XAL_CLASS(TTask, TKillableXalListNode)
public:
    TTask() = default;
    TTask(IITaskLayer* layer, TSuperXalObject* owner) : FLayer(layer), FOwner(owner) {}
    // Enters the layer for the next turn.
    void AfterConstruction() override;
    // A task released without a kill still leaves its layer.
    void ReleaseResources() override;
    // Leaves whatever list holds it: a killed task is never run again.
    void OnKill() override;

    // The task's work; it reschedules itself from here when it goes on.
    virtual void Execute() {}
    // The name shown in the task statistics.
    virtual std::string GetTaskName() const { return ClassName(); }
    bool IsTaskDead() const { return IsXalDead() || IsDying(); }

    void ScheduleIn(int32_t turns);
    void ScheduleNext() { ScheduleIn(1); }
    void ScheduleAt(double seconds);

    IITaskLayer* GetLayer() const { return FLayer; }
    // The layer is going away with this task: nothing to tell it any more.
    void ForgetLayer() { FLayer = nullptr; }
    // The list that holds the task (a turn slot or a timed list); nil while it is in none.
    TXalList* GetHoldingList() const { return TXalListNode::GetOwner(); }
    TSuperXalObject* GetOwner() const { return FOwner; }
    // Seconds on the layer's clock; meaningful while the task is timed.
    double GetDueTime() const { return FDueTime; }
    void SetDueTime(double t) { FDueTime = t; }

protected:
    IITaskLayer* FLayer = nullptr;
    TSuperXalObject* FOwner = nullptr;
    double FDueTime = 0;
};

#pragma once
// Task layers. A layer holds a ring of 300 turn slots and a sorter of tasks timed in seconds;
// running the layer runs one turn of its ring and the timed tasks that came due, then its child
// layers in creation order. A pausable layer stands still while the controller is paused; each
// child decides for itself, whatever its parent did.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/Task.h"

class TNewList;
class TTaskMicroControler;

class TCalqueTask : public TSuperXalObject, public IITaskLayer {
    XAL_CLASS(TCalqueTask, TSuperXalObject)
public:
    static constexpr int32_t kTurnSlots = 300;

    TCalqueTask() = default;
    TCalqueTask(TCalqueTask* parent, std::string name) : FName(std::move(name)), FParent(parent) {}
    // Joins the controller's list of layers and the parent's children, then builds the ring.
    void AfterConstruction() override;
    // Releases the tasks still in the ring or the timed lists.
    void ReleaseResources() override;

    // ---- virtual operations ----
    virtual bool ManagesLoad() const { return false; }
    virtual bool IsPausable() const { return true; }
    virtual void BeforeExecute(TTask* task) { (void)task; }
    virtual TTaskMicroControler* CreateMicroControler(int32_t slots);
    virtual void AdjustDelay(TTask* task, int32_t& delay) { (void)task, (void)delay; }
    virtual void AdjustDelayKind2(TTask* task, int32_t& delay) { (void)task, (void)delay; }
    virtual void AdjustDelayKind3(TTask* task, int32_t& delay) { (void)task, (void)delay; }

    // One turn of this layer (unless paused) and of its children.
    void Run();
    // The layer's BeforeExecute, then the task's Execute: runs a task at once, outside its turn.
    static void ExecuteWithHook(TTask* task);

    // ---- IITaskLayer ----
    // A delay other than 1 is first adjusted by a layer that manages load. A negative delay is
    // taken as 1 and reported.
    void ScheduleIn(TTask* task, int32_t turns) override;
    void ScheduleAt(TTask* task, double seconds) override;
    void Unlink(TTask* task) override;

    // The game clock for a pausable layer, the non-pausable clock otherwise (seconds).
    double LayerClock() const;
    bool IsStandingStill() const;

    const std::string& GetName() const { return FName; }
    TCalqueTask* GetParent() const { return FParent; }
    const std::vector<TCalqueTask*>& Children() const { return FChildren; }
    TTaskMicroControler* GetMicroControler() const { return FMicro; }
    // The layer's debug statistics list (owned with its items); nil until first reset.
    TNewList* GetStatList() const { return FStatList; }
    // Creates the list empty, or empties it and frees its items.
    void ResetStatList();

private:
    std::string FName;
    TCalqueTask* FParent = nullptr;
    std::vector<TCalqueTask*> FChildren;
    TTaskMicroControler* FMicro = nullptr;
    TNewList* FStatList = nullptr;
    bool FManagesLoad = false;
    // A negative delay is said once per layer, then only counted.
    bool FNegativeDelayReported = false;
};

// Runs every turn, paused or not.
class TCalqueTaskNonPausable : public TCalqueTask {
    XAL_CLASS(TCalqueTaskNonPausable, TCalqueTask)
public:
    using TCalqueTask::TCalqueTask;
    bool IsPausable() const override { return false; }
};

// Faults of task code that the layers mend instead of hanging or reading outside the ring:
// counted by the task controller, and sent to the developer messages.
void ReportTaskFault(const std::string& text);
int32_t TaskFaultCount();

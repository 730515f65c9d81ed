#pragma once
// The turn machinery of one layer: a ring of turn slots whose lists are created the first
// time a slot is addressed, and the sorter of timed tasks. Tasks are list nodes: scheduling
// relinks a task at the head of its new slot, in constant time.

#include <cstdint>
#include <vector>

#include "foundation/containers/XalList.h"
#include "foundation/object/SuperXalObject.h"

class TCalqueTask;
class TTask;
class TTaskRealTimeSorter;

class TTaskMicroControler : public TSuperXalObject {
    XAL_CLASS(TTaskMicroControler, TSuperXalObject)
public:
    TTaskMicroControler() = default;
    TTaskMicroControler(TCalqueTask* layer, int32_t slots) : FLayer(layer), FSlotCount(slots < 1 ? 1 : slots) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual void CreateTurnRing(int32_t slots);
    // The list class of a slot.
    virtual TXalList* CreateSlotList();
    // The cursor has left `slot` for the next one.
    virtual void OnCursorLeaves(int32_t slot) { (void)slot; }

    // Advances the cursor, runs the slot's tasks newest first, then the due timed tasks.
    void RunTurn();
    // Counts, executes and polls the ultra-rapid tasks: the one way a layer runs a task.
    void ExecuteTask(TTask* task);
    // Moves the task to the head of the slot `turns` ahead of the cursor (turns >= 0).
    void PlaceIn(TTask* task, int32_t turns);

    // The slot `turns` ahead of the cursor, and its list (created when needed).
    int32_t SlotIndex(int32_t turns) const;
    TXalList* SlotList(int32_t index);
    TXalList* SlotListIfAny(int32_t index) const { return FSlots[size_t(index)]; }
    int32_t GetCursor() const { return FCursor; }
    int32_t GetSlotCount() const { return FSlotCount; }
    int32_t GetTasksRunThisTurn() const { return FTasksRunThisTurn; }
    TCalqueTask* GetLayer() const { return FLayer; }
    TTaskRealTimeSorter* GetSorter() const { return FSorter; }

protected:
    TCalqueTask* FLayer = nullptr;
    int32_t FSlotCount = 300;
    // Before the first slot: the first turn runs slot 0.
    int32_t FCursor = -1;
    std::vector<TXalList*> FSlots;
    TTaskRealTimeSorter* FSorter = nullptr;
    int32_t FTasksRunThisTurn = 0;
};

// Releases a task list whose tasks must not call back into a layer being released.
void FreeTaskList(TXalList*& list);

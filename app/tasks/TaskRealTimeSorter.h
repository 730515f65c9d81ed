#pragma once
// Tasks timed in seconds: newly timed tasks wait in the incoming list until the next turn,
// where they are sorted as one batch and merged into the sorted timed list. Only the head of
// the timed list is ever tested for being due.

#include <vector>

#include "foundation/containers/XalList.h"
#include "foundation/object/SuperXalObject.h"

class TTask;
class TTaskMicroControler;

class TTaskRealTimeSorter : public TSuperXalObject {
    XAL_CLASS(TTaskRealTimeSorter, TSuperXalObject)
public:
    TTaskRealTimeSorter() = default;
    explicit TTaskRealTimeSorter(TTaskMicroControler* micro) : FMicro(micro) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Due time = `dueTime`; the task goes to the head of the incoming list.
    void Add(TTask* task, double dueTime);
    // Sorts the incoming tasks and merges them in: a task goes before a timed task due at the
    // same time.
    void Merge();
    // Executes the head while it is due at or before `clock`. A task still at the head after
    // running would run for ever: it is moved to the next turn and reported.
    void RunDue(double clock);
    // Every waiting task comes due `delta` seconds later: the clock was set by as much, and
    // each keeps what it had left to wait.
    void ShiftDueTimes(double delta);

    TXalListWithAdd* Timed() const { return FTimed; }
    TXalList* Incoming() const { return FIncoming; }

private:
    struct TKeyed {
        float Key;
        TTask* Task;
    };
    TTaskMicroControler* FMicro = nullptr;
    // The batch being sorted, kept between turns: a turn merges a few tasks and makes nothing.
    std::vector<TKeyed> FSorted;
    TXalListWithAdd* FTimed = nullptr;
    TXalList* FIncoming = nullptr;
};

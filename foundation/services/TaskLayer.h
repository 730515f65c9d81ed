#pragma once
// What the foundation's tasks need from the application's task layers: a layer runs each due
// task once (Execute) and lets it reschedule itself a number of turns or seconds ahead. The
// task controller and its layers live above the foundation and implement this interface; the
// task class itself (TTask) lives here so that the foundation's timers can be tasks.

#include <cstdint>

class TTask;

class IITaskLayer {
public:
    virtual ~IITaskLayer() = default;
    // Moves the task to the turn slot `turns` ahead of the current one (1: next turn). A task
    // is in one place at a time: scheduling takes it out of where it was.
    virtual void ScheduleIn(TTask* task, int32_t turns) = 0;
    // Moves the task to the layer's timed list, due `seconds` ahead on the layer's clock.
    virtual void ScheduleAt(TTask* task, double seconds) = 0;
    // Takes the task out of the layer; nothing when it is not there.
    virtual void Unlink(TTask* task) = 0;
};

// The layer whose tasks run every turn, paused or not ("DARE Non Pausable"); nil until the
// application creates it.
IITaskLayer* NonPausableTaskLayer();
void SetNonPausableTaskLayer(IITaskLayer* layer);

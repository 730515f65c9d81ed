#pragma once
// Turn tasks: work that runs on every turn of its layer until killed.

#include <string>

#include "foundation/services/Task.h"

class TGameBigMode;

class TTourInfoThingsToDo : public TTask {
    XAL_CLASS(TTourInfoThingsToDo, TTask)
public:
    using TTask::TTask;
    // DoIt unless paused and SkipWhenPaused, then the next turn.
    void Execute() override;
    virtual void DoIt() {}
    virtual bool SkipWhenPaused() const { return false; }
};

class IIOnTourInfo : public virtual IIXalUnknown {
public:
    virtual void OnTourInfo() = 0;
};

// Calls a listener once a turn.
class TTourInfoThingsToDo_IIOnTourInfo : public TTourInfoThingsToDo {
    XAL_CLASS(TTourInfoThingsToDo_IIOnTourInfo, TTourInfoThingsToDo)
public:
    TTourInfoThingsToDo_IIOnTourInfo() = default;
    // In the mode's layer, or in "DARE CalqueTourInfo" without a mode.
    TTourInfoThingsToDo_IIOnTourInfo(TGameBigMode* mode, IIOnTourInfo* listener);
    void DoIt() override;
    void OnKill() override;
    void ReleaseResources() override;
    // The class name, " " and the listener's class name.
    std::string GetTaskName() const override;
    IIOnTourInfo* GetListener() const { return FListener; }

private:
    IIOnTourInfo* FListener = nullptr;
};

// One pass of the deferred-kill collector a turn.
class TThingToDo_XalGC_ForKillObject : public TTourInfoThingsToDo {
    XAL_CLASS(TThingToDo_XalGC_ForKillObject, TTourInfoThingsToDo)
public:
    using TTourInfoThingsToDo::TTourInfoThingsToDo;
    void DoIt() override;
};

// The layer of the turn tasks without a mode; nil until the game's controller creates it.
IITaskLayer* CalqueTourInfo();
void SetCalqueTourInfo(IITaskLayer* layer);

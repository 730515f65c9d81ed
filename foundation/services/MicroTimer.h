#pragma once
// Periodic tasks: a micro-timer sits in a task layer, calls OnTimer when it comes due and,
// unless it died meanwhile, reschedules itself a period ahead. The listener variants call an
// IIOnTimer every period, fixed or asked of an IIGetTimerWait each time.

#include <cstdint>
#include <string>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/services/TaskLayer.h"

// Called when a timer comes due.
class IIOnTimer : public virtual IIXalUnknown {
public:
    virtual void OnTimer() = 0;
};

// The number of turns to wait until the next call.
class IIGetTimerWait : public virtual IIXalUnknown {
public:
    virtual int32_t GetTimerWait() = 0;
};

class TMicroTimer : public TKillableSuperXalObject, public IITask {
    XAL_CLASS(TMicroTimer, TKillableSuperXalObject)
public:
    TMicroTimer() = default;
    TMicroTimer(IITaskLayer* layer, TSuperXalObject* owner) : FLayer(layer), FOwner(owner) {}
    // Enters the layer for the next turn.
    void AfterConstruction() override;
    // A timer released without a kill still leaves its layer.
    void ReleaseResources() override;
    // Leaves the turn slot: a killed timer is never run again.
    void OnKill() override;

    // ---- IITask ----
    void Execute() override;
    std::string GetTaskName() const override { return ClassName(); }
    bool IsTaskDead() const override { return IsXalDead(); }

    virtual int32_t GetTimerWait() { return 1; }
    virtual double GetWaitSeconds() { return 0; }
    virtual bool UsesSeconds() { return false; }
    virtual void OnTimer() = 0;

    void ScheduleIn(int32_t turns);
    void ScheduleAt(double seconds);
    IITaskLayer* GetLayer() const { return FLayer; }
    TSuperXalObject* GetOwner() const { return FOwner; }

protected:
    IITaskLayer* FLayer = nullptr;
    TSuperXalObject* FOwner = nullptr;
};

class TMicroTimer_IIOnTimer : public TMicroTimer {
    XAL_CLASS(TMicroTimer_IIOnTimer, TMicroTimer)
    // Timers come and go by the hundred: 4 KB pages of cells.
    XAL_CELL_ALLOCATED(TMicroTimer_IIOnTimer, TCellPages::Page4K)
public:
    TMicroTimer_IIOnTimer() = default;
    TMicroTimer_IIOnTimer(IIOnTimer* listener, IITaskLayer* layer, int32_t period);
    // Period 1.
    static TMicroTimer_IIOnTimer* Create(IIOnTimer* listener, IITaskLayer* layer);
    static TMicroTimer_IIOnTimer* CreatePeriod(IIOnTimer* listener, IITaskLayer* layer, int32_t period);

    // At least 1 turn: a zero or negative period would stall the layer on one slot.
    int32_t GetTimerWait() override { return FPeriod < 1 ? 1 : FPeriod; }
    // Calls the listener; a listener that died meanwhile is not called, and the timer dies too.
    void OnTimer() override;
    // Drops the listener, then leaves the layer.
    void OnKill() override;
    void ReleaseResources() override;
    // The class name and the listener's; the class name and " Killed" once dead.
    std::string GetTaskName() const override;

    IIOnTimer* GetListener() const { return FListener; }
    int32_t GetPeriod() const { return FPeriod; }

protected:
    void DropListener();

    IIOnTimer* FListener = nullptr;
    int32_t FPeriod = 1;
};

class TMicroTimer_IIOnTimer_IIGetTimerWait : public TMicroTimer_IIOnTimer {
    XAL_CLASS(TMicroTimer_IIOnTimer_IIGetTimerWait, TMicroTimer_IIOnTimer)
    XAL_CELL_ALLOCATED(TMicroTimer_IIOnTimer_IIGetTimerWait, TCellPages::Page4K)
public:
    TMicroTimer_IIOnTimer_IIGetTimerWait() = default;
    TMicroTimer_IIOnTimer_IIGetTimerWait(IIGetTimerWait* provider, IIOnTimer* listener, IITaskLayer* layer);
    static TMicroTimer_IIOnTimer_IIGetTimerWait* Create(IIGetTimerWait* provider, IIOnTimer* listener,
                                                        IITaskLayer* layer);

    // Asks the provider each time; at least 1 turn.
    int32_t GetTimerWait() override;
    void OnKill() override;
    void ReleaseResources() override;
    IIGetTimerWait* GetProvider() const { return FProvider; }

private:
    void DropProvider();

    IIGetTimerWait* FProvider = nullptr;
};

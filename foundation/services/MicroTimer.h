#pragma once
// Periodic tasks: a micro-timer is a task that calls OnTimer when it comes due and, unless it
// died meanwhile, reschedules itself a period ahead. The listener variants call an IIOnTimer
// every period, fixed or asked each time of an IIGetTimerWait (turns) or an
// IIGetTimerWaitEnSecondes (seconds on the layer's clock).

#include <cstdint>
#include <string>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/services/Task.h"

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

// The number of seconds to wait until the next call.
class IIGetTimerWaitEnSecondes : public virtual IIXalUnknown {
public:
    virtual double GetTimerWaitEnSecondes() = 0;
};

// Enters its layer for the next turn when created (TTask); a killed timer is never run again.
class TMicroTimer : public TTask {
    XAL_CLASS(TMicroTimer, TTask)
public:
    TMicroTimer() = default;
    TMicroTimer(IITaskLayer* layer, TSuperXalObject* owner) : TTask(layer, owner) {}

    void Execute() override;

    virtual int32_t GetTimerWait() { return 1; }
    virtual double GetWaitSeconds() { return 0; }
    virtual bool UsesSeconds() { return false; }
    virtual void OnTimer() = 0;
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

// Asks the provider for the wait in seconds before every wait, then calls the listener.
class TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes : public TMicroTimer_IIOnTimer {
    XAL_CLASS(TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes, TMicroTimer_IIOnTimer)
    XAL_CELL_ALLOCATED(TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes, TCellPages::Page4K)
public:
    TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes() = default;
    TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes(IIOnTimer* listener, IITaskLayer* layer,
                                                   IIGetTimerWaitEnSecondes* provider);
    static TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes* Create(IIOnTimer* listener, IITaskLayer* layer,
                                                                  IIGetTimerWaitEnSecondes* provider);

    bool UsesSeconds() override { return true; }
    // Asks the provider each time; 0 without a live provider. Never negative.
    double GetWaitSeconds() override;
    // Drops the provider before the listener and the layer.
    void OnKill() override;
    void ReleaseResources() override;
    IIGetTimerWaitEnSecondes* GetProvider() const { return FProvider; }

private:
    void DropProvider();

    IIGetTimerWaitEnSecondes* FProvider = nullptr;
};

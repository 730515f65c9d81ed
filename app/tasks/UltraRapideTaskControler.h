#pragma once
// Ultra-rapid tasks: listeners polled between ordinary tasks (and between file reads), each
// called when its period has elapsed on the counter, so that work such as the sound
// notifications is served about every 15 ms however long the turn's other work takes.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class IIOnTimer;
class TXalProfile;

class TUltraRapideTask : public TSuperXalObject {
    XAL_CLASS(TUltraRapideTask, TSuperXalObject)
public:
    TUltraRapideTask() = default;
    TUltraRapideTask(IIOnTimer* listener, int64_t periodTicks, int64_t nextDue)
        : FListener(listener), FPeriodTicks(periodTicks), FNextDue(nextDue) {}
    // Calls the listener when its due value is below `reading`, and sets the next due value.
    void Poll(int64_t reading);
    IIOnTimer* GetListener() const { return FListener; }
    void Forget() { FListener = nullptr; }
    int64_t GetNextDue() const { return FNextDue; }

private:
    IIOnTimer* FListener = nullptr;
    int64_t FPeriodTicks = 0;
    int64_t FNextDue = 0;
};

class TUltraRapideTaskControler : public TSuperXalObject {
    XAL_CLASS(TUltraRapideTaskControler, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TUltraRapideTaskControler* Global();

    // Due now, then every `periodMicroseconds`.
    void AddTask(IIOnTimer* listener, int64_t periodMicroseconds);
    void RemoveTasksOf(IIOnTimer* listener);
    // Polls every task, last registered first. Does nothing when already running; the guard
    // is cleared even when a listener raises.
    void Run();
    bool IsRunning() const { return FRunning; }
    int32_t GetCount() const { return int32_t(FTasks.size()); }

private:
    void Compact();

    std::vector<TUltraRapideTask*> FTasks;
    bool FRunning = false;
    bool FNeedsCompact = false;
};

// The profile of the layer that is running (nil between layers): the ultra-rapid run stops it
// while it polls, so the layer is not charged for the polling.
TXalProfile* CurrentLayerProfile();
// Runs the ultra-rapid tasks of the controller, when there is one (between file reads, a long
// load keeps the cursor and the sound served).
void RunUltraRapidTasksBetweenFileReads();
void SetCurrentLayerProfile(TXalProfile* p);

/*
 * Polls registered listeners between other pieces of work, through one global controller. Run
 * walks the list backwards and gives each task a fresh counter reading; Poll calls the listener
 * once its due value has passed. FRunning blocks nested runs and makes a removal during the walk
 * only forget the listener, leaving the freeing to Compact when the guard closes.
 */
#include "app/tasks/UltraRapideTaskControler.h"

#include <algorithm>

#include "foundation/services/MicroTimer.h"
#include "foundation/services/XalProfile.h"
#include "foundation/text/XalUtils.h"
#include "qdl/files/NewMultiDat.h"

XAL_IMPLEMENT_CLASS(TUltraRapideTask)
XAL_IMPLEMENT_CLASS(TUltraRapideTaskControler)

namespace {
TUltraRapideTaskControler* gUltraRapide = nullptr;
TXalProfile* gCurrentLayerProfile = nullptr;
}  // namespace

void RunUltraRapidTasksBetweenFileReads() {
    if (gUltraRapide) gUltraRapide->Run();
}

TXalProfile* CurrentLayerProfile() { return gCurrentLayerProfile; }
void SetCurrentLayerProfile(TXalProfile* p) { gCurrentLayerProfile = p; }

void TUltraRapideTask::Poll(int64_t reading) {
    if (!FListener || FNextDue >= reading) return;
    // Counted from this reading, not from the old due value, so missed periods are dropped: with a
    // period of 100, due at 500 and polled at 730, the listener is called once and is next due at
    // 830. Set before the call, so a listener that raises still waits a full period.
    FNextDue = reading + FPeriodTicks;
    FListener->OnTimer();
}

TUltraRapideTaskControler* TUltraRapideTaskControler::Global() { return gUltraRapide; }

void TUltraRapideTaskControler::AfterConstruction() {
    inherited::AfterConstruction();
    gUltraRapide = this;
}

void TUltraRapideTaskControler::ReleaseResources() {
    for (TUltraRapideTask*& t : FTasks) XalFreeAndNil(t);
    FTasks.clear();
    if (gUltraRapide == this) gUltraRapide = nullptr;
    inherited::ReleaseResources();
}

void TUltraRapideTaskControler::AddTask(IIOnTimer* listener, int64_t periodMicroseconds) {
    const int64_t ticks = int64_t(double(periodMicroseconds) * CycleTicksPerMicrosecond());
    FTasks.push_back(XalNew<TUltraRapideTask>(listener, ticks, ReadCycleCounterInt()));
}

void TUltraRapideTaskControler::RemoveTasksOf(IIOnTimer* listener) {
    for (TUltraRapideTask*& t : FTasks)
        if (t && t->GetListener() == listener) {
            if (FRunning) {
                // The run walks the list: forget now, free once it is over.
                t->Forget();
                FNeedsCompact = true;
            } else {
                XalFreeAndNil(t);
            }
        }
    if (!FRunning) Compact();
}

void TUltraRapideTaskControler::Compact() {
    for (TUltraRapideTask*& t : FTasks)
        if (t && !t->GetListener()) XalFreeAndNil(t);
    // Erasing shifts the indices, so this waits until no walk is under way.
    FTasks.erase(std::remove(FTasks.begin(), FTasks.end(), nullptr), FTasks.end());
    FNeedsCompact = false;
}

void TUltraRapideTaskControler::Run() {
    // Called after every task: with nothing registered it must cost next to nothing.
    if (FRunning || FTasks.empty()) return;
    struct TGuard {
        TUltraRapideTaskControler* Self;
        TXalProfile* Layer;
        TXalProfile* VeryFast;
        ~TGuard() {
            TXalProfile::Stop(VeryFast);
            if (Layer) TXalProfile::Start(Layer);
            Self->FRunning = false;
            if (Self->FNeedsCompact) Self->Compact();
        }
    };
    FRunning = true;
    // Only a profile that is running is kept here, so the guard does not start one that was idle.
    TXalProfile* layer = gCurrentLayerProfile && gCurrentLayerProfile->IsRunning() ? gCurrentLayerProfile : nullptr;
    TGuard guard{this, layer, GetTaskProfile(TTaskProfileSlot::VeryFast)};
    TXalProfile::Stop(guard.Layer);
    TXalProfile::Start(guard.VeryFast);
    // Tasks added by a listener wait for the next run.
    for (size_t i = FTasks.size(); i-- > 0;) {
        // A removal during the run keeps its slot, but ReleaseResources empties the list, so the
        // bound is checked again at each step.
        if (i >= FTasks.size()) continue;
        if (TUltraRapideTask* t = FTasks[i]) t->Poll(ReadCycleCounterInt());
    }
}

/*
 * Runs periodic timers on a task layer. Execute calls OnTimer, then asks for the next wait in
 * turns or seconds and reschedules, so a wait may change between calls. The listener variants
 * forward OnTimer to a listener, and two of them take the wait from a provider. Listener and
 * provider are held from the constructor until the timer is killed or releases its resources,
 * whichever comes first.
 */
#include "foundation/services/MicroTimer.h"

namespace {
IITaskLayer* gNonPausableLayer = nullptr;

// Counted references: objects that count references keep the listener alive while the timer
// holds it; for the others the reference is a plain pointer.
void AddRefOf(IIXalUnknown* i) {
    if (!i) return;
    TSuperXalObject* o = i->GetXalObject();
    if (o->IsRefCounted()) o->AddRef();
}
void ReleaseRefOf(IIXalUnknown* i) {
    if (!i) return;
    TSuperXalObject* o = i->GetXalObject();
    // IsRefCounted must answer here as it did in AddRefOf, or the count goes out of balance.
    if (o->IsRefCounted()) o->ReleaseRef();
}
}  // namespace

IITaskLayer* NonPausableTaskLayer() { return gNonPausableLayer; }
void SetNonPausableTaskLayer(IITaskLayer* layer) { gNonPausableLayer = layer; }

XAL_IMPLEMENT_CLASS(TMicroTimer)
XAL_IMPLEMENT_CLASS(TMicroTimer_IIOnTimer)
XAL_IMPLEMENT_CLASS(TMicroTimer_IIOnTimer_IIGetTimerWait)
XAL_IMPLEMENT_CLASS(TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes)

// ---- TMicroTimer ----
void TMicroTimer::Execute() {
    if (IsTaskDead()) return;
    OnTimer();
    // OnTimer may have killed this timer, as the listener variant does when its listener is dead;
    // a dead timer must not be scheduled again.
    if (IsTaskDead()) return;
    // Only one of the two waits is asked for, so a timer that uses seconds ignores GetTimerWait.
    if (UsesSeconds()) ScheduleAt(GetWaitSeconds());
    else ScheduleIn(GetTimerWait());
}

// ---- TMicroTimer_IIOnTimer ----
TMicroTimer_IIOnTimer::TMicroTimer_IIOnTimer(IIOnTimer* listener, IITaskLayer* layer, int32_t period)
    : TMicroTimer(layer, nullptr), FListener(listener), FPeriod(period) {
    AddRefOf(FListener);
}

TMicroTimer_IIOnTimer* TMicroTimer_IIOnTimer::Create(IIOnTimer* listener, IITaskLayer* layer) {
    return XalNew<TMicroTimer_IIOnTimer>(listener, layer, 1);
}

TMicroTimer_IIOnTimer* TMicroTimer_IIOnTimer::CreatePeriod(IIOnTimer* listener, IITaskLayer* layer, int32_t period) {
    return XalNew<TMicroTimer_IIOnTimer>(listener, layer, period);
}

void TMicroTimer_IIOnTimer::OnTimer() {
    if (!FListener) return;
    if (!FListener->IsXalAlive()) {
        // Execute finds the timer dead on return and skips the rescheduling.
        Kill();
        return;
    }
    FListener->OnTimer();
}

void TMicroTimer_IIOnTimer::DropListener() {
    // The field is cleared before the release, because the release may destroy the listener and
    // run code that comes back to this timer. A second call finds nil and does nothing, so OnKill
    // followed by ReleaseResources releases just once.
    IIOnTimer* l = FListener;
    FListener = nullptr;
    ReleaseRefOf(l);
}

void TMicroTimer_IIOnTimer::OnKill() {
    DropListener();
    inherited::OnKill();
}

void TMicroTimer_IIOnTimer::ReleaseResources() {
    DropListener();
    inherited::ReleaseResources();
}

std::string TMicroTimer_IIOnTimer::GetTaskName() const {
    // The nil test must precede the listener's IsXalAlive: DropListener leaves the field nil, and
    // the name can still be asked for afterwards.
    if (IsXalDead() || IsDying() || !FListener || !FListener->IsXalAlive()) return ClassName() + " Killed";
    return ClassName() + " " + FListener->GetClassType()->ClassName();
}

// ---- TMicroTimer_IIOnTimer_IIGetTimerWait ----
TMicroTimer_IIOnTimer_IIGetTimerWait::TMicroTimer_IIOnTimer_IIGetTimerWait(IIGetTimerWait* provider,
                                                                           IIOnTimer* listener, IITaskLayer* layer)
    : TMicroTimer_IIOnTimer(listener, layer, 1), FProvider(provider) {
    AddRefOf(FProvider);
}

TMicroTimer_IIOnTimer_IIGetTimerWait* TMicroTimer_IIOnTimer_IIGetTimerWait::Create(IIGetTimerWait* provider,
                                                                                   IIOnTimer* listener,
                                                                                   IITaskLayer* layer) {
    return XalNew<TMicroTimer_IIOnTimer_IIGetTimerWait>(provider, listener, layer);
}

int32_t TMicroTimer_IIOnTimer_IIGetTimerWait::GetTimerWait() {
    // Without a live provider the wait is the base period, which the constructor sets to 1.
    if (!FProvider || !FProvider->IsXalAlive()) return inherited::GetTimerWait();
    const int32_t w = FProvider->GetTimerWait();
    // An answer of 0 or -5 becomes 1 turn; 3 stays 3.
    return w < 1 ? 1 : w;
}

void TMicroTimer_IIOnTimer_IIGetTimerWait::DropProvider() {
    // Same order as DropListener: clear first, then release, so repeated calls are harmless.
    IIGetTimerWait* p = FProvider;
    FProvider = nullptr;
    ReleaseRefOf(p);
}

void TMicroTimer_IIOnTimer_IIGetTimerWait::OnKill() {
    // The provider goes first, then the inherited call drops the listener and continues the kill.
    DropProvider();
    inherited::OnKill();
}

void TMicroTimer_IIOnTimer_IIGetTimerWait::ReleaseResources() {
    DropProvider();
    inherited::ReleaseResources();
}

// ---- TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes ----
TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes(
    IIOnTimer* listener, IITaskLayer* layer, IIGetTimerWaitEnSecondes* provider)
    : TMicroTimer_IIOnTimer(listener, layer, 1), FProvider(provider) {
    AddRefOf(FProvider);
}

TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes* TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(
    IIOnTimer* listener, IITaskLayer* layer, IIGetTimerWaitEnSecondes* provider) {
    return XalNew<TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes>(listener, layer, provider);
}

double TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::GetWaitSeconds() {
    if (!FProvider || !FProvider->IsXalAlive()) return 0;
    const double w = FProvider->GetTimerWaitEnSecondes();
    // -2.5 gives 0 and 0.25 stays 0.25; a NaN also gives 0, since it fails the comparison.
    return w > 0 ? w : 0;
}

void TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::DropProvider() {
    IIGetTimerWaitEnSecondes* p = FProvider;
    FProvider = nullptr;
    ReleaseRefOf(p);
}

void TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::OnKill() {
    DropProvider();
    inherited::OnKill();
}

void TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::ReleaseResources() {
    DropProvider();
    inherited::ReleaseResources();
}

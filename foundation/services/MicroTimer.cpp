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
    if (o->IsRefCounted()) o->ReleaseRef();
}
}  // namespace

IITaskLayer* NonPausableTaskLayer() { return gNonPausableLayer; }
void SetNonPausableTaskLayer(IITaskLayer* layer) { gNonPausableLayer = layer; }

XAL_IMPLEMENT_CLASS(TMicroTimer)
XAL_IMPLEMENT_CLASS(TMicroTimer_IIOnTimer)
XAL_IMPLEMENT_CLASS(TMicroTimer_IIOnTimer_IIGetTimerWait)

// ---- TMicroTimer ----
void TMicroTimer::AfterConstruction() {
    inherited::AfterConstruction();
    if (FLayer) FLayer->ScheduleIn(this, 1);
}

void TMicroTimer::ReleaseResources() {
    if (FLayer) FLayer->Unlink(this);
    FLayer = nullptr;
    inherited::ReleaseResources();
}

void TMicroTimer::OnKill() {
    if (FLayer) FLayer->Unlink(this);
    inherited::OnKill();
}

void TMicroTimer::Execute() {
    if (IsXalDead()) return;
    OnTimer();
    if (IsXalDead() || IsDying()) return;
    if (UsesSeconds()) ScheduleAt(GetWaitSeconds());
    else ScheduleIn(GetTimerWait());
}

void TMicroTimer::ScheduleIn(int32_t turns) {
    if (FLayer) FLayer->ScheduleIn(this, turns);
}

void TMicroTimer::ScheduleAt(double seconds) {
    if (FLayer) FLayer->ScheduleAt(this, seconds);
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
        Kill();
        return;
    }
    FListener->OnTimer();
}

void TMicroTimer_IIOnTimer::DropListener() {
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
    if (!FProvider || !FProvider->IsXalAlive()) return inherited::GetTimerWait();
    const int32_t w = FProvider->GetTimerWait();
    return w < 1 ? 1 : w;
}

void TMicroTimer_IIOnTimer_IIGetTimerWait::DropProvider() {
    IIGetTimerWait* p = FProvider;
    FProvider = nullptr;
    ReleaseRefOf(p);
}

void TMicroTimer_IIOnTimer_IIGetTimerWait::OnKill() {
    DropProvider();
    inherited::OnKill();
}

void TMicroTimer_IIOnTimer_IIGetTimerWait::ReleaseResources() {
    DropProvider();
    inherited::ReleaseResources();
}

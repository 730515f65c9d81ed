/*
 * Publishes totals through latching: additions gather in a running total, and a latch copies it to
 * the visible value and restarts it. Frame-dated counters latch themselves when an addition
 * arrives in a new frame. They join one global list on construction, and that list's timer pokes
 * them with additions of 0.
 */
#include "foundation/services/SimpleCounter.h"

#include "foundation/services/CFFlags.h"
#include "foundation/object/QDLDatabaseHook.h"

namespace {
TSimpleCounterWithFrameDateNewList* gFrameCounters = nullptr;
// Frame 0 until the global flags exist.
int32_t CurrentFrameNumber() {
    const TCFFlags* f = CFFlags();
    return f ? f->FFrameNumber : 0;
}
}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSimpleCounter)
void TSimpleCounter::BindProperties(TPropertyBinder<TSimpleCounter>& b) {
    b.readonly("Count", &TSimpleCounter::GetCount);
    b.readonly("KiloCount", &TSimpleCounter::GetKiloCount);
    b.readonly("MegaCount", &TSimpleCounter::GetMegaCount);
}
XAL_IMPLEMENT_CLASS(TSimpleAccumulationCounter)
XAL_IMPLEMENT_CLASS(TSimpleCounterObjectCounter)
XAL_IMPLEMENT_CLASS(TSimpleCounterWithFrameDate)
XAL_IMPLEMENT_CLASS(TSimpleCounterWithFrameDateNewList)

void TSimpleCounter::Add(int64_t amount) {
    FRunningTotal += amount;
    // With FFollows set the value mirrors the running total at each addition, so such a counter
    // needs no latch.
    if (FFollows) FValue = FRunningTotal;
}

void TSimpleCounter::Latch() {
    FValue = FRunningTotal;
    FRunningTotal = 0;
}

void TSimpleCounter::Register(const std::string& name) { XalRegisterInQDLDatabase(this, "@COUNTER/" + name); }

void TSimpleCounterWithFrameDate::AfterConstruction() {
    inherited::AfterConstruction();
    // The new list stores itself in gFrameCounters from its own AfterConstruction, which is why
    // the result is unused and the next line can rely on the pointer.
    if (!gFrameCounters) XalNew<TSimpleCounterWithFrameDateNewList>();
    gFrameCounters->Add(this);
}

void TSimpleCounterWithFrameDate::ReleaseResources() {
    // The list does not own its counters but calls them every turn: a released counter leaves.
    if (gFrameCounters) gFrameCounters->Remove(this);
    inherited::ReleaseResources();
}

// Adding 5 and 3 in frame 7, then 2 in frame 8, leaves a value of 8 and a running total of 2.
void TSimpleCounterWithFrameDate::Add(int64_t amount) {
    const int32_t frame = CurrentFrameNumber();
    if (frame != FFrameNumber) {
        FFrameNumber = frame;
        Latch();
    }
    inherited::Add(amount);
}

TSimpleCounterWithFrameDateNewList* TSimpleCounterWithFrameDateNewList::Global() { return gFrameCounters; }

void TSimpleCounterWithFrameDateNewList::AfterConstruction() {
    inherited::AfterConstruction();
    if (IITaskLayer* layer = NonPausableTaskLayer())
        FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
    gFrameCounters = this;
}

void TSimpleCounterWithFrameDateNewList::ReleaseResources() {
    if (FTimer) {
        TMicroTimer_IIOnTimer* t = FTimer;
        // The field is emptied before the kill, so code reached from Kill finds no timer here.
        FTimer = nullptr;
        if (!t->IsXalDead()) t->Kill();
    }
    if (gFrameCounters == this) gFrameCounters = nullptr;
    inherited::ReleaseResources();
}

void TSimpleCounterWithFrameDateNewList::OnTimer() {
    // Adding 0 alters no total but runs the frame check; a frame without additions therefore
    // latches 0.
    for (int32_t i = 0; i < GetCount(); ++i) GetCounter(i)->Add(0);
}

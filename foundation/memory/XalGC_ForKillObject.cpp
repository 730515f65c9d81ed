#include "foundation/memory/XalGC_ForKillObject.h"

XAL_IMPLEMENT_CLASS(TXalGC_ForKillObject)

namespace {
TXalGC_ForKillObject* gKillGC = nullptr;
}

TSuperNewList* TXalGC_ForKillObject::CreateSlotList() { return XalNew<TNewList>(kSlotCapacity); }

void TXalGC_ForKillObject::ReleaseResources() {
    if (gKillGC == this) gKillGC = nullptr;
    // Releases may kill further objects: go round until nothing waits (a few turns at most).
    for (int i = 0; FWaiting > 0 && i < 4 * GetSize(); ++i) Step();
    TXalAnneauListPointer::ReleaseResources();
}

void TXalGC_ForKillObject::Add(TSuperXalObject* o) {
    if (!o) return;
    static_cast<TNewList*>(GetRelativeList(FDelay))->Add(o);
    ++FWaiting;
}

void TXalGC_ForKillObject::Step() {
    Next();
    FreeCurrent();
}

// Each object leaves the slot before it is released, so a release that raises leaves only
// objects not yet released behind and nothing is released twice when the slot comes round.
void TXalGC_ForKillObject::FreeCurrent() {
    auto* slot = static_cast<TNewList*>(GetCurrentList());
    if (!slot) return;
    FReleasedLastStep = slot->GetCount();
    int i = 0;
    try {
        // The count is read again each time: objects killed by a release land in other slots,
        // but a ring of fewer slots than the delay would reach this one.
        for (; i < slot->GetCount(); ++i) {
            TSuperXalObject* o = slot->GetItem(i);
            slot->Put(i, nullptr);
            --FWaiting;
            XalFree(o);
        }
    } catch (...) {
        for (int k = 0; k <= i; ++k) slot->Delete(0);
        throw;
    }
    slot->ResetCount();
    // A burst (a match's whole world killed at its end) lands in whichever slot is current: left
    // at its peak size, each later match would widen one more slot of the ring.
    if (slot->GetCapacity() > kSlotCapacity) slot->SetCapacity(kSlotCapacity);
}

TXalGC_ForKillObject* XalGC_ForKillObjectInstance() {
    if (!gKillGC) gKillGC = XalNew<TXalGC_ForKillObject>();
    return gKillGC;
}

TXalGC_ForKillObject* SetXalGC_ForKillObjectInstance(TXalGC_ForKillObject* gc) {
    TXalGC_ForKillObject* old = gKillGC;
    gKillGC = gc;
    return old;
}

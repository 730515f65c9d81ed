#include "foundation/XalGC_ForKillObject.h"

#include <cstddef>

XAL_IMPLEMENT_CLASS(TXalGC_ForKillObject)

namespace {
TXalGC_ForKillObject* gKillGC = nullptr;
}

TXalGC_ForKillObject::TXalGC_ForKillObject(int slots, int delay) : FDelay(delay) {
    FRing.resize(size_t(slots > 1 ? slots : 2));
    for (auto& slot : FRing) slot.reserve(kSlotCapacity);
}

void TXalGC_ForKillObject::ReleaseResources() {
    if (gKillGC == this) gKillGC = nullptr;
    for (int i = 0; i < int(FRing.size()); ++i) {
        FCursor = i;
        FreeCurrent();
    }
    FRing.clear();
    FCursor = 0;
    TSuperXalObject::ReleaseResources();
}

void TXalGC_ForKillObject::Add(TSuperXalObject* o) {
    if (!o) return;
    FRing[size_t((FCursor + FDelay) % int(FRing.size()))].push_back(o);
    ++FWaiting;
}

void TXalGC_ForKillObject::Step() {
    Next();
    FreeCurrent();
}

// Each object leaves the slot before it is released, so a release that raises leaves only
// objects not yet released behind and nothing is released twice when the slot comes round.
void TXalGC_ForKillObject::FreeCurrent() {
    if (FRing.empty()) return;
    auto& slot = FRing[size_t(FCursor)];
    FReleasedLastStep = int(slot.size());
    size_t i = 0;
    try {
        // The size is read again each time: objects killed by a release land in other slots,
        // but a ring of fewer slots than the delay would reach this one.
        for (; i < slot.size(); ++i) {
            TSuperXalObject* o = slot[i];
            slot[i] = nullptr;
            --FWaiting;
            XalFree(o);
        }
    } catch (...) {
        slot.erase(slot.begin(), slot.begin() + std::ptrdiff_t(i + 1));
        throw;
    }
    slot.clear();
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

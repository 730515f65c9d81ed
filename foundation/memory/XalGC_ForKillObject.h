#pragma once
// The deferred-kill collector: a killed object waits `Delay` steps in a ring before XalFree,
// so code that still holds it in the same turn can test IsXalDead instead of touching freed
// memory. One Step per turn; an object killed during turn t survives turn t and the next.

#include "foundation/containers/XalAnneau.h"

class TXalGC_ForKillObject : public TXalAnneauListPointer {
    XAL_CLASS(TXalGC_ForKillObject, TXalAnneauListPointer)
public:
    static constexpr int kDefaultSlots = 200;
    static constexpr int kDefaultDelay = 2;
    // The size a slot's list is made with, and goes back to once a burst has been released.
    static constexpr int kSlotCapacity = 64;

    // Build it with XalNew (the ring makes its slot lists in its set-up step).
    TXalGC_ForKillObject() : TXalGC_ForKillObject(kDefaultSlots, kDefaultDelay) {}
    TXalGC_ForKillObject(int slots, int delay) : TXalAnneauListPointer(slots), FDelay(delay) {}
    // Releases whatever still waits (the collector lives for the whole run; this serves tear-down).
    void ReleaseResources() override;
    TSuperNewList* CreateSlotList() override;

    // Files the object `Delay` slots after the current one.
    void Add(TSuperXalObject* o);
    // Next, then FreeCurrent.
    void Step();
    // Releases the current slot's objects in order; a failure propagates to the caller.
    void FreeCurrent();

    int CurrentSlot() const { return GetIndex(); }
    int Delay() const { return FDelay; }
    int Waiting() const { return FWaiting; }
    int ReleasedLastStep() const { return FReleasedLastStep; }

private:
    int FDelay;
    int FWaiting = 0;
    int FReleasedLastStep = 0;
};

// The one instance; created on first use when the start-up set-up has not made it yet.
TXalGC_ForKillObject* XalGC_ForKillObjectInstance();
// Makes `gc` the instance and answers the previous one, which the caller now owns.
TXalGC_ForKillObject* SetXalGC_ForKillObjectInstance(TXalGC_ForKillObject* gc);

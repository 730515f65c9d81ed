#pragma once
// 64-bit counters that the developers' inspector reads by name in the object database
// ("@COUNTER/<name>"): plain counters show their running total when latched, accumulation
// counters show every addition at once, per-frame counters show the previous frame's total.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/MicroTimer.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

class TSimpleCounter : public TSuperXalObject {
    XAL_CLASS(TSimpleCounter, TSuperXalObject)
public:
    virtual void Add(int64_t amount);
    // The value takes the running total, which starts again from 0.
    void Latch();
    // Enters the counter in the object database as "@COUNTER/" + name.
    void Register(const std::string& name);

    int64_t GetValue() const { return FValue; }
    int64_t GetRunningTotal() const { return FRunningTotal; }
    double GetCount() const { return double(FValue); }
    double GetKiloCount() const { return double(FValue) / 1024.0; }
    double GetMegaCount() const { return double(FValue) / 1048576.0; }

protected:
    int64_t FValue = 0;
    int64_t FRunningTotal = 0;
    uint8_t FFollows = 0;
};

class TSimpleAccumulationCounter : public TSimpleCounter {
    XAL_CLASS(TSimpleAccumulationCounter, TSimpleCounter)
public:
    TSimpleAccumulationCounter() { FFollows = 1; }
    void Increment() { Add(1); }
    void Decrement() { Add(-1); }
};

// Counts live objects of a kind (textures, buffers).
class TSimpleCounterObjectCounter : public TSimpleAccumulationCounter {
    XAL_CLASS(TSimpleCounterObjectCounter, TSimpleAccumulationCounter)
};

class TSimpleCounterWithFrameDate : public TSimpleCounter {
    XAL_CLASS(TSimpleCounterWithFrameDate, TSimpleCounter)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Latches first when the frame changed since the last addition.
    void Add(int64_t amount) override;
    int32_t GetFrameNumber() const { return FFrameNumber; }

private:
    int32_t FFrameNumber = 0;
};

// The one list of per-frame counters (it does not own them) and the timer that latches them
// every turn of the non-pausable layer, so a counter that saw no addition still moves on.
class TSimpleCounterWithFrameDateNewList : public TNewList, public virtual IIOnTimer {
    XAL_CLASS(TSimpleCounterWithFrameDateNewList, TNewList)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void OnTimer() override;

    static TSimpleCounterWithFrameDateNewList* Global();
    TSimpleCounterWithFrameDate* GetCounter(int32_t i) const {
        return static_cast<TSimpleCounterWithFrameDate*>(GetItem(i));
    }
    TMicroTimer_IIOnTimer* GetTimer() const { return FTimer; }

private:
    TMicroTimer_IIOnTimer* FTimer = nullptr;
};

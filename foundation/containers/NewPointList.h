#pragma once
// A small growable array of integer 2D points (case coordinates), such as the cases a unit
// occupies. It grows by small steps while small and by a quarter once large.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

struct TPointInt {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TPointInt&) const = default;
};

// The point no valid case ever has; RemoveInvalid drops it.
inline constexpr TPointInt kInvalidPointInt{-2000000000, -2000000001};

class TSuperNewPointList : public TSuperXalObject {
    XAL_CLASS(TSuperNewPointList, TSuperXalObject)
public:
    // ---- virtual operations ----
    // The index of the point; -1 here.
    virtual int32_t IndexOf(const TPointInt& p) const {
        (void)p;
        return -1;
    }
    virtual void RemoveInvalid() {}

    // Count and capacity back to 0, the storage freed.
    void ReleaseResources() override;
    int64_t GetMemorySize() const override;

    // Appends, growing first when full; the new point's index.
    int32_t Add(const TPointInt& p);
    // Removes the point, the following ones moving down; an index outside the list does nothing.
    void Delete(int32_t index);
    // A copy of the point; (0, 0) outside the list.
    TPointInt GetItem(int32_t index) const;
    void SetItem(int32_t index, const TPointInt& p);
    // Grows the capacity to at least n when needed; new points are (0, 0). A negative n is 0.
    void SetCount(int32_t n);
    // Reallocates to n points; below the count, the count drops to n (the points past it go).
    void SetCapacity(int32_t n);
    // Count 0; the storage stays.
    void Clear() { FCount = 0; }

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return int32_t(FItems.size()); }
    // The next capacity of a full list: +4 below 9, +16 up to 64, then +a quarter.
    static int32_t GrownCapacity(int32_t capacity);

protected:
    std::vector<TPointInt> FItems;  // its size is the capacity
    int32_t FCount = 0;
};

class TNewPointList : public TSuperNewPointList {
    XAL_CLASS(TNewPointList, TSuperNewPointList)
public:
    // A linear search; -1 when absent.
    int32_t IndexOf(const TPointInt& p) const override;
    // Every invalid point goes, from the last index to the first; the others keep their order.
    void RemoveInvalid() override;
};

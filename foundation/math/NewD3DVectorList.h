#pragma once
// Growable arrays of vectors stored by value: curves, poly-lines and editor paths.

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

// Raised when a text does not hold a vector list.
class EVectorListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Marks a vector that was never set; only x and y take part in comparisons with it.
extern const TD3DVector InvalidVectorMarker;

class TSuperNewD3DVectorList : public TSuperXalObject {
    XAL_CLASS(TSuperNewD3DVectorList, TSuperXalObject)
public:
    void ReleaseResources() override;
    int64_t GetTotalMemorySize() const override;

    // -1 in this class.
    virtual int IndexOf(const TD3DVector& v) const { (void)v; return -1; }
    // Nothing in this class.
    virtual void RemoveInvalid() {}

    int Add(const TD3DVector& v);
    // Indexes are not range-tested: callers keep them within 0..GetCount()-1.
    void GetItem(int i, TD3DVector& v) const { v = FItems[size_t(i)]; }
    const TD3DVector& Item(int i) const { return FItems[size_t(i)]; }
    void Delete(int i);
    // Never below the count.
    void SetCapacity(int n);
    // Vectors beyond the old count read as zero.
    void SetCount(int n);
    void Clear();

    int GetCount() const { return FCount; }
    int GetCapacity() const { return int(FItems.size()); }

protected:
    // The array's size is the capacity.
    std::vector<TD3DVector> FItems;
    int FCount = 0;
};

class TNewD3DVectorList : public TSuperNewD3DVectorList {
    XAL_CLASS(TNewD3DVectorList, TSuperNewD3DVectorList)
public:
    // The first vector with the same x and y (z is not compared); -1 when none.
    int IndexOf(const TD3DVector& v) const override;
    // Deletes every vector whose x and y are those of InvalidVectorMarker.
    void RemoveInvalid() override;
    // Clear, then the pieces of the text between "#", each "x;y;z" with "." decimals.
    // EVectorListError, with the list left empty, when a piece is not a vector.
    void LoadFromText(const std::string& text);
};

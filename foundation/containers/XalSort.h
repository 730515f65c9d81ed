#pragma once
// Objects sorted by a float key: fill, then walk from First in ascending key order.

#include "foundation/containers/NewList.h"

// One (key, object) pair; the object is not owned.
class TSortCell : public TSuperXalObject {
    XAL_CLASS(TSortCell, TSuperXalObject)
public:
    TSortCell() = default;
    TSortCell(TSuperXalObject* obj, float key) : SortKey(key), Object(obj) {}
    float SortKey = 0;
    TSuperXalObject* Object = nullptr;
};

class TXalSort : public TSuperXalObject {
    XAL_CLASS(TXalSort, TSuperXalObject)
public:
    TXalSort();
    ~TXalSort() override;
    void ReleaseResources() override;

    // Answers whether the cells are known to be in order (true for a single cell).
    bool Add(TSuperXalObject* obj, float key);
    void First();
    bool IsDone() const { return FReadIndex >= FCells->GetCount(); }
    void Next() { ++FReadIndex; }
    // Nil when the walk is done.
    TSuperXalObject* GetCurrent() const;
    int GetCount() const { return FCells->GetCount(); }
    // Ascending key order (not stable).
    void EnsureSorted();
    // Releases every cell; the read position and the sorted mark stay as they are.
    void Clear();

private:
    bool FSorted = true;
    int FReadIndex = 0;
    TNewList* FCells = nullptr;
};

/*
 * Collects objects with float keys in cells it owns and sorts them lazily: Add only appends, and
 * First sorts when needed before it resets the read position, so a walk starts with First.
 */
#include "foundation/containers/XalSort.h"

XAL_IMPLEMENT_CLASS(TSortCell)
XAL_IMPLEMENT_CLASS(TXalSort)

TXalSort::TXalSort() : FCells(XalNew<TNewList>()) {}

TXalSort::~TXalSort() {
    if (FCells) {
        FCells->ClearAndFree();
        XalFree(FCells);
    }
}

void TXalSort::ReleaseResources() {
    Clear();
    XalFreeAndNil(FCells);
    TSuperXalObject::ReleaseResources();
}

bool TXalSort::Add(TSuperXalObject* obj, float key) {
    FCells->Add(XalNew<TSortCell>(obj, key));
    // A second cell drops the mark even when its key is already in order, so the next First sorts
    // again.
    FSorted = FCells->GetCount() == 1;
    return FSorted;
}

void TXalSort::First() {
    EnsureSorted();
    FReadIndex = 0;
}

TSuperXalObject* TXalSort::GetCurrent() const {
    if (IsDone()) return nullptr;
    return static_cast<TSortCell*>(FCells->GetItem(FReadIndex))->Object;
}

void TXalSort::EnsureSorted() {
    if (FSorted) return;
    FCells->Sort([](TSuperXalObject* a, TSuperXalObject* b) {
        const float d = static_cast<TSortCell*>(a)->SortKey - static_cast<TSortCell*>(b)->SortKey;
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    });
    FSorted = true;
}

void TXalSort::Clear() {
    if (FCells) FCells->ClearAndFree();
}

/*
 * Keeps integer points in a vector whose size serves as the capacity, while FCount says how many
 * leading slots are live. Add and SetCount go through SetCapacity when they need more room; reads,
 * writes and deletions outside the live range are ignored or answered with a default. Slots past
 * FCount may hold old points and must not be read as items.
 */
#include "foundation/containers/NewPointList.h"

#include <algorithm>

XAL_IMPLEMENT_CLASS(TSuperNewPointList)
XAL_MARK_INTERNAL(TSuperNewPointList)
XAL_IMPLEMENT_CLASS(TNewPointList)
XAL_MARK_INTERNAL(TNewPointList)

void TSuperNewPointList::ReleaseResources() {
    FCount = 0;
    // Swapping with an empty vector gives up the storage, which clear() would keep.
    std::vector<TPointInt>().swap(FItems);
    TSuperXalObject::ReleaseResources();
}

int64_t TSuperNewPointList::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + int64_t(FItems.capacity() * sizeof(TPointInt));
}

int32_t TSuperNewPointList::GrownCapacity(int32_t capacity) {
    // From empty, the capacities run 0, 4, 8, 12, 28, 44, 60, 76, 95.
    if (capacity > 64) return capacity + capacity / 4;
    if (capacity < 9) return capacity + 4;
    return capacity + 16;
}

int32_t TSuperNewPointList::Add(const TPointInt& p) {
    if (FCount == Capacity()) SetCapacity(GrownCapacity(Capacity()));
    FItems[size_t(FCount)] = p;
    return FCount++;
}

void TSuperNewPointList::Delete(int32_t index) {
    if (index < 0 || index >= FCount) return;
    std::copy(FItems.begin() + index + 1, FItems.begin() + FCount, FItems.begin() + index);
    --FCount;
}

TPointInt TSuperNewPointList::GetItem(int32_t index) const {
    return index >= 0 && index < FCount ? FItems[size_t(index)] : TPointInt{};
}

void TSuperNewPointList::SetItem(int32_t index, const TPointInt& p) {
    if (index >= 0 && index < FCount) FItems[size_t(index)] = p;
}

void TSuperNewPointList::SetCount(int32_t n) {
    n = std::max(n, 0);
    if (n > Capacity()) SetCapacity(n);
    // Delete and Clear leave old values behind, so reopened slots are reset here; when the count
    // shrinks, the range is empty.
    std::fill(FItems.begin() + std::min(FCount, n), FItems.begin() + n, TPointInt{});
    FCount = n;
}

void TSuperNewPointList::SetCapacity(int32_t n) {
    n = std::max(n, 0);
    // The count never exceeds the storage.
    FCount = std::min(FCount, n);
    FItems.resize(size_t(n));
    FItems.shrink_to_fit();
}

int32_t TNewPointList::IndexOf(const TPointInt& p) const {
    for (int32_t i = 0; i < FCount; ++i)
        if (FItems[size_t(i)] == p) return i;
    return -1;
}

void TNewPointList::RemoveInvalid() {
    // Going backwards, Delete shifts only points already checked, so none is skipped.
    for (int32_t i = FCount - 1; i >= 0; --i)
        if (FItems[size_t(i)] == kInvalidPointInt) Delete(i);
}

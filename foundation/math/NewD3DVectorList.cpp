/*
 * Stores vectors by value in an array whose size is the capacity, with a separate count of the
 * slots in use. Adding grows the array in steps, deleting shifts the later vectors down, and
 * clearing gives the storage back. The derived list adds a search on x and y, removal of marker
 * vectors, and loading from text.
 */
#include "foundation/math/NewD3DVectorList.h"

#include "foundation/text/NewStringList.h"

XAL_IMPLEMENT_CLASS(TSuperNewD3DVectorList)
XAL_IMPLEMENT_CLASS(TNewD3DVectorList)

const TD3DVector InvalidVectorMarker{-2000000000.0f, -2000000000.0f, 0.0f};

void TSuperNewD3DVectorList::ReleaseResources() {
    Clear();
    TSuperXalObject::ReleaseResources();
}

int64_t TSuperNewD3DVectorList::GetTotalMemorySize() const {
    return TSuperXalObject::GetTotalMemorySize() + int64_t(sizeof(TD3DVector)) * GetCapacity();
}

int TSuperNewD3DVectorList::Add(const TD3DVector& v) {
    const int cap = GetCapacity();
    // Growth from empty runs 4, 8, 12, 28, 44, 60, 76, then by a quarter: 76 becomes 95.
    if (FCount == cap) SetCapacity(cap + (cap > 64 ? cap / 4 : cap > 8 ? 16 : 4));
    FItems[size_t(FCount)] = v;
    return FCount++;
}

void TSuperNewD3DVectorList::Delete(int i) {
    FItems.erase(FItems.begin() + i);
    FItems.push_back(TD3DVector{});  // the capacity stays
    --FCount;
}

void TSuperNewD3DVectorList::SetCapacity(int n) {
    if (n < FCount) n = FCount;
    if (n == GetCapacity()) return;
    FItems.resize(size_t(n));
    FItems.shrink_to_fit();
}

void TSuperNewD3DVectorList::SetCount(int n) {
    if (n < 0) n = 0;
    if (n > GetCapacity()) SetCapacity(n);
    // Slots past the count can still hold old vectors after the count was lowered, so they are
    // zeroed when it rises again.
    for (int i = FCount; i < n; ++i) FItems[size_t(i)] = TD3DVector{};
    FCount = n;
}

void TSuperNewD3DVectorList::Clear() {
    // The count has to drop first, because SetCapacity refuses to go below it.
    SetCount(0);
    SetCapacity(0);
}

int TNewD3DVectorList::IndexOf(const TD3DVector& v) const {
    for (int i = 0; i < FCount; ++i)
        if (FItems[size_t(i)].x == v.x && FItems[size_t(i)].y == v.y) return i;
    return -1;
}

void TNewD3DVectorList::RemoveInvalid() {
    // Walking backwards means a deletion shifts only vectors that were already tested.
    for (int i = FCount - 1; i >= 0; --i)
        if (FItems[size_t(i)].x == InvalidVectorMarker.x && FItems[size_t(i)].y == InvalidVectorMarker.y) Delete(i);
}

void TNewD3DVectorList::LoadFromText(const std::string& text) {
    Clear();
    TNewStringList* pieces = TNewStringList::SplitToNewList(text, "#");
    try {
        for (int i = 0; i < pieces->GetCount(); ++i) Add(VecFromText(pieces->GetString(i)));
    } catch (const std::exception& e) {
        XalFree(pieces);
        Clear();
        throw EVectorListError(std::string("vector list: ") + e.what());
    }
    XalFree(pieces);
}

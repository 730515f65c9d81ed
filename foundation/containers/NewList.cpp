/*
 * Stores pointer-sized items behind one field, which holds either the single item itself or an
 * array; FCapacity tells which, so code that touches the storage must heed it. SetCapacity
 * converts between the two forms, and growth and resizing go through it. Object lists add freeing
 * and cloning on top, while integer and float lists pack their values into the same slots.
 * Deleting and clearing only forget items; ClearAndFree and, for adopted items, ReleaseResources
 * free them. TNewList instances also have an allocation path of their own.
 */
#include "foundation/containers/NewList.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/containers/ColBlock.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/object/XalException.h"
#include "foundation/text/XalUtils.h"

namespace {
TContentListTypeInfoHook gContentListHook = nullptr;
TListItemMonitorHook gItemMonitorHook = nullptr;

constexpr int kPileListCapacity = 64;

// constinit guarantees that this is set up before any code runs, so even a list built by a static
// constructor elsewhere can allocate from it.
constinit TCellManagerSet gNewListCells{TCellPages::Page64K, "TNewList"};

template <class L, class Fmt>
std::vector<std::string> ColLines(const L& list, int perLine, Fmt fmt) {
    std::vector<std::string> lines;
    const int n = list.GetCount();
    if (n == 0) return lines;
    if (perLine < 1) perLine = 1;
    std::string line;
    for (int i = 0; i < n; ++i) {
        line += fmt(list.GetItem(i));
        line += ',';
        // The last line is kept back even when full, so that the code after the loop has a line to
        // strip. With perLine 2, the values 1, 2, 3 give "1,2," and "3": every line but the last
        // keeps its comma.
        if ((i + 1) % perLine == 0 && i + 1 < n) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    line.pop_back();
    lines.push_back(std::move(line));
    return lines;
}
}  // namespace

XAL_IMPLEMENT_CLASS(TSuperNewList)
XAL_IMPLEMENT_CLASS(TSuperNewList_TSuperXalObject)
XAL_IMPLEMENT_CLASS(TNewListTpl)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewList)
void TNewList::BindProperties(TPropertyBinder<TNewList>& b) {
    b.prop("Count", &TNewList::GetCountProp, &TNewList::SetCountProp);
}
XAL_IMPLEMENT_CLASS(TNewListNoMemCount)
XAL_IMPLEMENT_CLASS(TNewList_Object)
XAL_IMPLEMENT_CLASS(TIntegerList)
XAL_IMPLEMENT_CLASS(TSingleList)
XAL_IMPLEMENT_CLASS(TIntegerObject)

void SetContentListTypeInfoHook(TContentListTypeInfoHook hook) { gContentListHook = hook; }
void SetListItemMonitorHook(TListItemMonitorHook hook) { gItemMonitorHook = hook; }

// ---- TSuperNewList ----
TSuperNewList::TSuperNewList() {
    // Temporary lists made in the pile should never have to move their arrays.
    if (IsCreatedInPile()) SetCapacity(kPileListCapacity);
}

TSuperNewList::TSuperNewList(int capacity) { SetCapacity(capacity); }

TSuperNewList::~TSuperNewList() {
    // Reached without ReleaseResources when a collector frees the list with Free().
    if (FCapacity >= 2) XalArrayFree(FItems, size_t(FCapacity) * sizeof(void*));
}

void TSuperNewList::ReleaseResources() {
    // Owned items must be freed first, because Clear drops the pointers needed to reach them.
    if (HasOwnedItems()) XalFreeOwnedItems(this);
    Clear();
    TSuperXalContainer::ReleaseResources();
}

int64_t TSuperNewList::GetTotalMemorySize() const {
    return TSuperXalContainer::GetTotalMemorySize() + int64_t(sizeof(void*)) * FCapacity;
}

void TSuperNewList::RegisterQDLTypeInfo(TXalClassRef self) {
    if (gContentListHook) gContentListHook(self);
}

TSuperNewList* TSuperNewList::Clone(TXalClassRef cls) const {
    TSuperXalObject* o = (cls ? cls : GetClassType())->CreateForCopy();
    auto* copy = dynamic_cast<TSuperNewList*>(o);
    if (!copy) {
        // The object just created is of no use to the caller, so it is freed before the exception
        // leaves.
        XalFree(o);
        throw EXalClassError("Clone: " + (cls ? cls : GetClassType())->ClassName() + " is not a list class");
    }
    copy->SetCapacity(FCount);
    for (int i = 0; i < FCount; ++i) copy->Add(GetItem(i));
    return copy;
}

void TSuperNewList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

void TSuperNewList::SetCount(int n) {
    if (n < 0) n = 0;
    if (FCapacity < n) SetCapacity(n);
    // New places must read as nil: a fresh array is not cleared here, and slots beyond the old
    // count may still hold items deleted earlier. Lowering the count keeps the capacity.
    if (n > FCount) {
        if (FCapacity == 1) FItems = nullptr;
        else std::memset(Slots() + FCount, 0, size_t(n - FCount) * sizeof(void*));
    }
    FCount = n;
}

void TNewList::SetCountProp(int n) {
    // Refused before anything changes, so the list stays as it was. The limit itself is accepted,
    // and a negative count becomes 0 in SetCount.
    if (n > kMaxPublishedListCount)
        throw EXalError("a list of " + std::to_string(n) + " items is more than data may ask for (at most " +
                        std::to_string(kMaxPublishedListCount) + ")");
    SetCount(n);
}

bool TSuperNewList::RegisterItemInMemMonitor(void* item) {
    if (gItemMonitorHook) gItemMonitorHook(this, item);
    return true;
}

// Sorts a copy, so that equal pointers become neighbours while the list keeps its order. Two nil
// items count as a duplicate.
bool TSuperNewList::AssertNoDoublon() const {
    if (FCount <= 1) return true;
    std::vector<void*> items(static_cast<size_t>(FCount));
    for (int i = 0; i < FCount; ++i) items[size_t(i)] = GetItem(i);
    std::sort(items.begin(), items.end());
    return std::adjacent_find(items.begin(), items.end()) == items.end();
}

// Writing past the end leaves nil items in the gap: with 2 items, i = 5 gives a count of 6, with
// items 2 to 4 nil.
void TSuperNewList::PutExpand(int i, void* item) {
    if (i > FCount - 1) SetCount(i + 1);
    Put(i, item);
}

// Starting from the inline form, capacity goes 1, 4, 8, 12, 28, 44, 60, 76, 95: fixed steps while
// small, then a quarter more each time, so that long lists move their array less often.
void TSuperNewList::Grow() {
    const int c = FCapacity;
    int delta;
    if (c > 64) delta = c / 4;
    else if (c > 8) delta = 16;
    else if (c > 1) delta = 4;
    else delta = 3;
    SetCapacity(c + delta);
}

// Reached from Add when the list has no array or the array is full. A first item stays inline; a
// second one makes Grow build an array with the first in slot 0.
int TSuperNewList::AddSlow(void* item) {
    if (FCapacity == 0 || (FCapacity == 1 && FCount == 0)) {
        FItems = item;
        FCapacity = 1;
        FCount = 1;
        return 0;
    }
    if (FCount == FCapacity) Grow();
    Slots()[FCount] = item;
    return FCount++;
}

void TSuperNewList::Insert(int i, void* item) {
    // In an empty list without an array the index is not used: the item simply becomes the only
    // one.
    if (FCapacity == 0 || (FCapacity == 1 && FCount == 0)) {
        FItems = item;
        FCapacity = 1;
        FCount = 1;
        return;
    }
    if (FCount == FCapacity) Grow();
    // Taken only after Grow, which may have moved the array.
    void** s = Slots();
    if (i < FCount) std::memmove(s + i + 1, s + i, size_t(FCount - i) * sizeof(void*));
    s[i] = item;
    ++FCount;
}

void TSuperNewList::Delete(int i) {
    // Lowered first, so that FCount - i is the number of items behind the gap: deleting index 1 of
    // 5 moves 3 slots. An inline item needs no move. The item itself is not freed.
    --FCount;
    if (FCapacity >= 2 && i < FCount) {
        void** s = Slots();
        std::memmove(s + i, s + i + 1, size_t(FCount - i) * sizeof(void*));
    }
}

int TSuperNewList::IndexOf(const void* item) const {
    if (FCapacity == 1) return (FCount == 1 && FItems == item) ? 0 : -1;
    void** s = Slots();
    for (int i = 0; i < FCount; ++i)
        if (s[i] == item) return i;
    return -1;
}

// Runs from the end, so that each deletion shifts only items already examined.
void TSuperNewList::Pack() {
    for (int i = FCount - 1; i >= 0; --i)
        if (!GetItem(i)) Delete(i);
}

// Moves the storage between its forms: none, inline or array. Shrinking below the count drops the
// items at the end without freeing them.
void TSuperNewList::SetCapacity(int n) {
    if (n < 0) n = 0;
    const int c = FCapacity;
    if (n == c) return;
    const size_t slot = sizeof(void*);
    if (c <= 1) {
        if (n >= 2) {
            void** a = static_cast<void**>(XalArrayAlloc(size_t(n) * slot, IsCreatedInPile()));
            // The inline item must be carried into the array before FItems is overwritten, as it
            // is held nowhere else.
            a[0] = (c == 1) ? FItems : nullptr;
            FItems = a;
        } else if (c == 0) {
            FItems = nullptr;
        }
    } else if (n == 1) {
        // Read before the array is freed; it then becomes the inline item.
        void* first = Slots()[0];
        XalArrayFree(FItems, size_t(c) * slot);
        FItems = first;
    } else if (n == 0) {
        XalArrayFree(FItems, size_t(c) * slot);
        FItems = nullptr;
    } else {
        FItems = XalArrayRealloc(FItems, size_t(c) * slot, size_t(n) * slot);
    }
    FCapacity = n;
    if (FCount > n) FCount = n;
}

void TSuperNewList::AssignList(const TSuperNewList* source) {
    if (!source || source == this) return;
    // Capacity only ever rises here; a list with enough room keeps its own storage.
    if (source->FCount > FCapacity) SetCapacity(source->FCapacity);
    FCount = source->FCount;
    for (int i = 0; i < FCount; ++i) Put(i, source->GetItem(i));
}

void TSuperNewList::AddList(const TSuperNewList* source) {
    if (!source) return;
    // The count is fixed beforehand, so adding a list to itself doubles it once instead of chasing
    // its own growing end.
    const int n = source->FCount;
    for (int i = 0; i < n; ++i) Add(source->GetItem(i));
}

void TSuperNewList::AppendList(const TSuperNewList* source) {
    if (!source) return;
    const int n = source->FCount;
    for (int i = 0; i < n; ++i) Append(source->GetItem(i));
}

void TSuperNewList::PrependList(const TSuperNewList* source) {
    if (!source) return;
    if (source == this) {
        // Each Insert shifts the very items being read, so a list put before itself works from a
        // copy: [a, b] becomes [a, b, a, b].
        std::vector<void*> copy(static_cast<size_t>(FCount));
        for (int i = 0; i < FCount; ++i) copy[size_t(i)] = GetItem(i);
        for (size_t i = copy.size(); i-- > 0;) Insert(0, copy[i]);
        return;
    }
    for (int i = source->FCount - 1; i >= 0; --i) Insert(0, source->GetItem(i));
}

// Copies the pointers, not the objects, and leaves the source unchanged; both lists then hold the
// same items, each in its own storage.
void TSuperNewList::SetContentList(const TSuperNewList* source) {
    if (!source || source == this) return;
    FCount = 0;
    SetCapacity(source->FCapacity);
    FCount = source->FCount;
    if (FCapacity == 1) {
        if (FCount > 0) FItems = source->FItems;
    } else if (FCount > 0) {
        std::memcpy(Slots(), source->Slots(), size_t(FCount) * sizeof(void*));
    }
}

void TSuperNewList::SortRaw(TCompareFn compare, void* ctx) {
    // Besides having nothing to sort, a shorter list may hold its item inline, where Slots() would
    // be no array.
    if (FCount <= 1) return;
    void** s = Slots();
    struct Q {
        static void Run(void** s, int l, int r, TCompareFn cmp, void* ctx) {
            int i;
            do {
                i = l;
                int j = r;
                // Kept by value, since the swaps may move the pivot item. The scans have no bounds
                // test and rely on the pivot to stop them, so compare must be consistent.
                void* pivot = s[(l + r) / 2];
                do {
                    while (cmp(s[i], pivot, ctx) < 0) ++i;
                    while (cmp(s[j], pivot, ctx) > 0) --j;
                    // Equal indexes count too, so that both move on and the loop ends. Sorting 3,
                    // 1, 2 with pivot 1 swaps to 1, 3, 2 and leaves i = 1, j = 0; the next round
                    // orders 3, 2.
                    if (i <= j) {
                        std::swap(s[i], s[j]);
                        ++i;
                        --j;
                    }
                } while (i <= j);
                // Only the left part recurses; the right part is handled by the outer loop with l
                // moved up to i.
                if (l < j) Run(s, l, j, cmp, ctx);
                l = i;
            } while (i < r);
        }
    };
    Q::Run(s, 0, FCount - 1, compare, ctx);
}

// ---- TSuperNewList_TSuperXalObject ----
void TSuperNewList_TSuperXalObject::ClearAndFree() {
    for (int i = FCount - 1; i >= 0; --i)
        if (i < FCount) XalFree(GetItem(i));
    SetCount(0);
}

void TSuperNewList_TSuperXalObject::Assign(const TSuperNewList_TSuperXalObject* source) {
    // Must come before Clear, which would empty the source as well. A nil source still leaves this
    // list empty.
    if (source == this) return;
    Clear();
    if (!source) return;
    for (int i = 0; i < source->FCount; ++i) {
        TSuperXalObject* item = source->GetItem(i);
        Add(item ? item->Clone() : nullptr);
    }
}

TSuperNewList_TSuperXalObject* TSuperNewList_TSuperXalObject::Clone(TXalClassRef cls) const {
    TXalClassRef k = cls ? cls : GetClassType();
    TSuperXalObject* o = k->CreateForCopy();
    auto* copy = dynamic_cast<TSuperNewList_TSuperXalObject*>(o);
    if (!copy) {
        XalFree(o);
        throw EXalClassError("Clone: " + k->ClassName() + " is not an object list class");
    }
    copy->SetCapacity(FCount);
    for (int i = 0; i < FCount; ++i) {
        TSuperXalObject* item = GetItem(i);
        if (!item || item->IsInQDLDatabase()) copy->Add(item);
        else copy->Add(item->Clone());
    }
    return copy;
}

void TSuperNewList_TSuperXalObject::AddRefAll() {
    for (int i = 0; i < FCount; ++i)
        if (TSuperXalObject* o = GetItem(i)) o->AddRef();
}

int TSuperNewList_TSuperXalObject::AddUnique(TSuperXalObject* item) {
    // A linear search by address, so nil too is added only once.
    if (IndexOf(item) != -1) return -1;
    return Add(item);
}

// ---- TNewListTpl, TNewList, TNewList_Object ----
int TNewListTpl::Remove(const TSuperXalObject* item) {
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
}

void TNewList::RegisterQDLTypeInfo(TXalClassRef self) { TSuperNewList::RegisterQDLTypeInfo(self); }

void* TNewList::operator new(size_t size) {
    // A larger descendant does not fit the cells. The pile is tried next, and the cells serve only
    // when it gives nothing.
    if (size != sizeof(TNewList)) return XalRootAlloc(size);
    if (void* p = XalPileTryAlloc(size)) return p;
    return gNewListCells.Alloc(size);
}

void TNewList::operator delete(void* p, size_t size) {
    // Must mirror operator new: memory goes back to the cells only if it has their size and did
    // not come from the pile.
    if (size != sizeof(TNewList) || XalPileOwns(p)) XalRootFree(p, size);
    else gNewListCells.Free(p, size);
}

TBlocMem_Manager* NewListCellManager() { return gNewListCells.Find(sizeof(TNewList)); }

int TNewList_Object::Remove(const void* item) {
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
}

// ---- value lists ----
std::vector<std::string> TIntegerList::ToColLines(int perLine) const {
    return ColLines(*this, perLine, [](int32_t v) { return std::to_string(v); });
}

// Carries the bits, not a converted number: 1.0f is held as 0x3F800000. A slot that SetCount
// filled with nil therefore reads back as 0.0.
void* TSingleList::ToItem(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
}

float TSingleList::FromItem(void* p) {
    const uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float TSingleList::Min() const {
    if (FCount == 0) return 0;
    float m = GetItem(0);
    // A NaN in first place stays the result, because no comparison with it is true; a later NaN is
    // passed over. Max behaves alike.
    for (int i = 1; i < FCount; ++i) m = std::min(m, GetItem(i));
    return m;
}

float TSingleList::Max() const {
    if (FCount == 0) return 0;
    float m = GetItem(0);
    for (int i = 1; i < FCount; ++i) m = std::max(m, GetItem(i));
    return m;
}

std::vector<std::string> TSingleList::ToColLines(int perLine) const {
    return ColLines(*this, perLine, [](float v) { return FloatToStrDot(double(v)); });
}

TColBlock* TIntegerList::ToColBlock(int perLine) const { return TColBlock::FromLines(ToColLines(perLine)); }
TColBlock* TSingleList::ToColBlock(int perLine) const { return TColBlock::FromLines(ToColLines(perLine)); }

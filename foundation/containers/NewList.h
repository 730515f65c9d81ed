#pragma once
// The growable lists every subsystem keeps its objects, integers and floats in.
//
// Items are pointer-sized. Three rules the rest of the program relies on:
//  - a list of capacity 1 keeps its only item inline and allocates no array;
//  - a list created in the pile takes its item array from the pile and reserves 64 slots;
//  - a list owns none of its items but those it adopted (a list property that owns its items,
//    see TSuperXalContainer): Clear forgets them, ClearAndFree releases them all, and releasing
//    the list releases the adopted ones it still holds.
// Indexes are not range-tested: callers keep them within 0..GetCount()-1.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalContainer.h"

// The largest count the published "Count" property takes (16 M items, 128 MB of slots).
inline constexpr int kMaxPublishedListCount = 1 << 24;

class TColBlock;

// List of raw pointer-sized items: storage, growth, insertion, deletion, search, sort.
class TSuperNewList : public TSuperXalContainer {
    XAL_CLASS(TSuperNewList, TSuperXalContainer)
public:
    using TCompareFn = int (*)(void* a, void* b, void* ctx);

    // Pile-allocated instances reserve 64 slots at once.
    TSuperNewList();
    // Reserves `capacity` slots (the pile rule does not apply).
    explicit TSuperNewList(int capacity);
    ~TSuperNewList() override;

    // ---- root slots ----
    void ReleaseResources() override;
    int64_t GetTotalMemorySize() const override;
    // Declares the extra property "ContentList" through the data layer's hook.
    static void RegisterQDLTypeInfo(TXalClassRef self);
    // A list of `cls` (own class when nil) with the same items (value lists copy them as they are).
    TSuperNewList* Clone(TXalClassRef cls = nullptr) const override;

    // ---- container ----
    void Clear() override;

    // ---- added virtual operations ----
    virtual bool IsHelpDebug() const { return true; }
    virtual void SetCount(int n);
    virtual int GetListTag() const { return 0; }
    virtual bool RegisterItemInMemMonitor(void* item);
    // True when no item is held twice.
    virtual bool AssertNoDoublon() const;
    virtual int AddEntry(void* item) { return Add(item); }

    int GetCount() const { return FCount; }
    int GetCapacity() const { return FCapacity; }
    bool IsEmpty() const { return FCount == 0; }
    // True while the items live in an array (capacity 2 or more), false while inline.
    bool HasItemArray() const { return FCapacity >= 2; }

    void* GetItem(int i) const { return FCapacity == 1 ? FItems : Slots()[i]; }
    void Put(int i, void* item) {
        if (FCapacity == 1) FItems = item; else Slots()[i] = item;
    }
    void PutExpand(int i, void* item);
    int Add(void* item) {
        if (FCount < FCapacity && FCapacity >= 2) {
            Slots()[FCount] = item;
            return FCount++;
        }
        return AddSlow(item);
    }
    // Appends like Add and answers -1.
    int Append(void* item) { Add(item); return -1; }
    void Insert(int i, void* item);
    void Delete(int i);
    void DeleteLast() { Delete(FCount - 1); }
    int IndexOf(const void* item) const;
    // Removes every nil item, keeping the order of the others.
    void Pack();
    void SetCapacity(int n);
    // Count 0, capacity and array kept.
    void ResetCount() { FCount = 0; }

    void AssignList(const TSuperNewList* source);
    void AddList(const TSuperNewList* source);
    void AppendList(const TSuperNewList* source);
    // Puts the source's items at the head in the order they had.
    void PrependList(const TSuperNewList* source);
    // The write side of "ContentList": takes over the source's capacity, count and items.
    void SetContentList(const TSuperNewList* source);

    // Quick sort (not stable); compare answers <0, 0 or >0.
    void SortRaw(TCompareFn compare, void* ctx);
    template <class F> void Sort(F compare) {
        SortRaw([](void* a, void* b, void* ctx) { return int((*static_cast<F*>(ctx))(a, b)); }, &compare);
    }

protected:
    void** Slots() const { return static_cast<void**>(FItems); }
    void Grow();
    int AddSlow(void* item);

    // Capacity 0: meaningless; 1: the item itself; 2 or more: an array of Capacity slots.
    void* FItems = nullptr;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
};

// List of root objects: ClearAndFree releases them; Assign copies them.
class TSuperNewList_TSuperXalObject : public TSuperNewList {
    XAL_CLASS(TSuperNewList_TSuperXalObject, TSuperNewList)
public:
    using TSuperNewList::TSuperNewList;

    // XalFree of every item from the last to the first; capacity and array kept.
    void ClearAndFree() override;
    // Clear, then a copy of each source item (through the item's Clone).
    virtual void Assign(const TSuperNewList_TSuperXalObject* source);
    // Nil items stay nil, items named in the database are shared, the others are cloned.
    TSuperNewList_TSuperXalObject* Clone(TXalClassRef cls = nullptr) const override;

    void AddRefAll();
    // Adds when absent and answers the index; -1 when already held.
    int AddUnique(TSuperXalObject* item);

    TSuperXalObject* GetItem(int i) const { return static_cast<TSuperXalObject*>(TSuperNewList::GetItem(i)); }
    void SetItem(int i, TSuperXalObject* item) { Put(i, item); }
    void SetItemExpand(int i, TSuperXalObject* item) { PutExpand(i, item); }
    int Add(TSuperXalObject* item) { return TSuperNewList::Add(item); }
    int Append(TSuperXalObject* item) { return TSuperNewList::Append(item); }
    int IndexOf(const TSuperXalObject* item) const { return TSuperNewList::IndexOf(item); }
    template <class F> void Sort(F compare) {
        TSuperNewList::Sort([&compare](void* a, void* b) {
            return compare(static_cast<TSuperXalObject*>(a), static_cast<TSuperXalObject*>(b));
        });
    }
};

// Typed object list: Remove, Last, Insert, AddItem.
class TNewListTpl : public TSuperNewList_TSuperXalObject {
    XAL_CLASS(TNewListTpl, TSuperNewList_TSuperXalObject)
public:
    using TSuperNewList_TSuperXalObject::TSuperNewList_TSuperXalObject;

    virtual int AddItem(TSuperXalObject* item) { return Add(item); }
    // Deletes the first occurrence (without releasing it) and answers its index; -1 when absent.
    int Remove(const TSuperXalObject* item);
    TSuperXalObject* Last() const { return GetItem(FCount - 1); }
    void Insert(int i, TSuperXalObject* item) { TSuperNewList::Insert(i, item); }
};

// The object list used everywhere; publishes Count.
class TNewList : public TNewListTpl {
    XAL_CLASS(TNewList, TNewListTpl)
public:
    using TNewListTpl::TNewListTpl;

    static void RegisterQDLTypeInfo(TXalClassRef self);

    // Instances of exactly TNewList's size (its same-size descendants too) come from one
    // class-wide cell allocator, unless the pile serves them; other sizes take the root's way.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

private:
    int GetCountProp() const { return FCount; }
    // The count a data file or a peer gives is outside input: a lying count must not take
    // gigabytes; the setter's refusal is reported like any refused value.
    void SetCountProp(int n);
};

// Object list that is never entered in the memory monitor.
class TNewListNoMemCount : public TNewList {
    XAL_CLASS(TNewListNoMemCount, TNewList)
public:
    using TNewList::TNewList;

    bool RegisterInMemMonitor() override { return true; }
    bool UnregisterFromMemMonitor() override { return true; }
    bool RegisterItemInMemMonitor(void*) override { return true; }
};

// List of plain objects (not root objects); the list never releases them.
class TNewList_Object : public TSuperNewList {
    XAL_CLASS(TNewList_Object, TSuperNewList)
public:
    using TSuperNewList::TSuperNewList;

    virtual int AddItem(void* item) { return Add(item); }
    int Remove(const void* item);
};

// 32-bit signed integers held in the items.
class TIntegerList : public TSuperNewList {
    XAL_CLASS(TIntegerList, TSuperNewList)
public:
    using TSuperNewList::TSuperNewList;

    int Add(int32_t value) { return TSuperNewList::Add(ToItem(value)); }
    int32_t GetItem(int i) const { return FromItem(TSuperNewList::GetItem(i)); }
    void SetItem(int i, int32_t value) { Put(i, ToItem(value)); }
    void PutExpand(int i, int32_t value) { TSuperNewList::PutExpand(i, ToItem(value)); }
    int IndexOf(int32_t value) const { return TSuperNewList::IndexOf(ToItem(value)); }
    // The values in text, `perLine` to a line, separated by ",", without the last ",".
    std::vector<std::string> ToColLines(int perLine) const;
    // The same lines as a new text block owned by the caller (no line for an empty list).
    TColBlock* ToColBlock(int perLine) const;

    static void* ToItem(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
    static int32_t FromItem(void* p) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(p)); }
};

// 32-bit floats whose bits are held in the items.
class TSingleList : public TSuperNewList {
    XAL_CLASS(TSingleList, TSuperNewList)
public:
    using TSuperNewList::TSuperNewList;

    int Add(float value) { return TSuperNewList::Add(ToItem(value)); }
    float GetItem(int i) const { return FromItem(TSuperNewList::GetItem(i)); }
    void SetItem(int i, float value) { Put(i, ToItem(value)); }
    // 0 for an empty list.
    float Min() const;
    float Max() const;
    // As TIntegerList::ToColLines, floats with 15 significant digits and "." as separator.
    std::vector<std::string> ToColLines(int perLine) const;
    TColBlock* ToColBlock(int perLine) const;

    static void* ToItem(float v);
    static float FromItem(void* p);
};

// An object carrying one integer.
class TIntegerObject : public TSuperXalObject {
    XAL_CLASS(TIntegerObject, TSuperXalObject)
public:
    explicit TIntegerObject(int32_t value = 0) : Value(value) {}
    int32_t Value;
};

// ---- hooks filled by other layers ----
// Declares "ContentList" (list-of-objects kind) for a list class; set by the property-access layer.
using TContentListTypeInfoHook = void (*)(TXalClassRef listClass);
void SetContentListTypeInfoHook(TContentListTypeInfoHook hook);
// Records that `list` holds `item`; set by the memory monitor while monitoring is on.
using TListItemMonitorHook = void (*)(TSuperNewList* list, void* item);
void SetListItemMonitorHook(TListItemMonitorHook hook);

class TBlocMem_Manager;
// The cell manager of TNewList instances; nil before the first one.
TBlocMem_Manager* NewListCellManager();

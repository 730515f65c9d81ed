#pragma once
// The doubly linked list whose nodes are objects themselves: tasks, mobiles, drawing commands
// and the items of formation lists move between lists without any allocation.
//
// A list has one walk cursor that survives the removal of the node it stands on:
//     list->First(); while (!list->IsDone()) { use list->Cursor(); list->Next(); }
// The body may remove or release the current node, remove the next one, or insert after the
// current one. Bookmarks are extra cursors that the list keeps valid when nodes leave it.
// A list owns its nodes (releasing it releases them), never the objects in their Data.

#include <cstdint>
#include <functional>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalObject.h"

class TXalList;
class TXalListBookMark;
class TSuperNewList_TSuperXalObject;

class IIXalCursorableReadOnly : public virtual IIXalUnknown {
public:
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool IsDone() const = 0;
    // The object that walks (the list itself); changes nothing.
    virtual TSuperXalObject* GetSelf() = 0;
};

class IIXalCursorable : public virtual IIXalCursorableReadOnly {};

class TXalListNode : public TSuperXalObject {
    XAL_CLASS(TXalListNode, TSuperXalObject)
    XAL_CELL_ALLOCATED_EXACT(TXalListNode, TCellPages::Page64K)
public:
    TXalListNode() = default;
    explicit TXalListNode(TSuperXalObject* data) : FData(data) {}
    // A free node carrying `data` (not owned).
    static TXalListNode* CreateFor(TSuperXalObject* data) { return XalNew<TXalListNode>(data); }

    // A released node leaves its list first.
    void ReleaseResources() override;

    // The owner's Remove when the node is in a list.
    void Unlink();
    void PrependTo(TXalList* list);
    void AppendTo(TXalList* list);

    TXalListNode* GetNext() const { return FNext; }
    TXalListNode* GetPrev() const { return FPrev; }
    TXalList* GetOwner() const { return FOwner; }
    TSuperXalObject* GetData() const { return FData; }
    void SetData(TSuperXalObject* data) { FData = data; }

private:
    friend class TXalList;
    TXalListNode* FNext = nullptr;
    TXalListNode* FPrev = nullptr;
    TXalList* FOwner = nullptr;
    TSuperXalObject* FData = nullptr;
};

// Always an ordinary object allocation (base of bookmarks and of larger node kinds).
class TXalListNode_AllocNormal : public TXalListNode {
    XAL_CLASS(TXalListNode_AllocNormal, TXalListNode)
    XAL_ROOT_ALLOCATED()
public:
    using TXalListNode::TXalListNode;
};

// A node carrying an integer, for the self test.
class TXalListNodeForTest : public TXalListNode {
    XAL_CLASS(TXalListNodeForTest, TXalListNode)
public:
    TXalListNodeForTest() = default;
    explicit TXalListNodeForTest(int value) : Value(value) {}
    int Value = 0;
};

class TXalList : public TSuperXalObject, public virtual IIXalCursorable {
    XAL_CLASS(TXalList, TSuperXalObject)
    XAL_CELL_ALLOCATED_EXACT(TXalList, TCellPages::Page64K)
public:
    struct TSavedCursor {
        TXalListNode* Cursor;
        TXalListNode* NextOfCursor;
    };
    // test(node, extra) answers true to go on.
    using TFindTest = bool (*)(TXalListNode* node, void* extra);
    using TForEachProc = void (*)(void* extra, TXalListNode* node);

    // Releases the nodes; bookmarks still held elsewhere are detached, not released.
    void ReleaseResources() override;
    int64_t GetTotalMemorySize() const override;

    // ---- linking; none allocates ----
    // `after` is a node of this list. A walk standing on `after` visits the node next.
    virtual void InsertAfter(TXalListNode* node, TXalListNode* after);
    virtual int ListKind() const { return 0; }
    virtual TXalClassRef NodeClass() const { return TXalListNode::StaticClass(); }
    // Unlinks the node from wherever it is, then InsertAfter.
    virtual void MoveAfter(TXalListNode* node, TXalListNode* after);
    virtual void AddFirst(TXalListNode* node);
    // `node` is in this list; it is unlinked, not released.
    virtual void Remove(TXalListNode* node);
    // Nothing in this class (it keeps no tail).
    virtual void AddLast(TXalListNode* node) { (void)node; }
    // Builds, links and moves test nodes; true when every invariant held.
    virtual bool SelfTest();

    // ---- walking with the list's cursor ----
    void First() override { SetCursor(FHead); }
    void Next() override { SetCursor(FNextOfCursor); }
    bool IsDone() const override { return FCursor == nullptr; }
    TSuperXalObject* GetSelf() override { return this; }
    void SetCursor(TXalListNode* node) {
        FCursor = node;
        FNextOfCursor = node ? node->FNext : nullptr;
    }
    TXalListNode* Cursor() const { return FCursor; }
    TXalListNode* NextOfCursor() const { return FNextOfCursor; }
    TSavedCursor SaveCursor() const { return {FCursor, FNextOfCursor}; }
    void RestoreCursor(const TSavedCursor& saved) {
        FCursor = saved.Cursor;
        FNextOfCursor = saved.NextOfCursor;
    }

    // These walk on the caller's behalf and keep a walk in progress where it was.
    TXalListNode* FindFirst(TFindTest test, void* extra);
    TXalListNode* FindNodeOfData(const TSuperXalObject* obj);
    // The node at 0-based position i; nil beyond the end.
    TXalListNode* GetNode(int i);
    // A new list of `cls` (a TSuperNewList_TSuperXalObject class) with every node's Data in order.
    TSuperNewList_TSuperXalObject* ToNewList(TXalClassRef cls);

    // proc for every node with the list's own cursor, which ends past the end.
    void ForEach(TForEachProc proc, void* extra);
    void FreeNodeOfData(const TSuperXalObject* obj);
    void FreeAllNodes();
    void UnlinkAll();
    // A new TXalListNode carrying obj, linked at the head.
    TXalListNode* AddObject(TSuperXalObject* obj);

    bool IsEmpty() const { return FHead == nullptr; }
    int GetCount() const { return FCount; }
    TXalListNode* Head() const { return FHead; }

    // ---- bookmarks ----
    // A bookmark of `cls` (TXalListBookMark when nil) on this list; the caller owns it.
    TXalListBookMark* CreateBookmark(TXalClassRef cls = nullptr);
    TXalList* EnsureBookmarkList();
    TXalList* Bookmarks() const { return FBookmarks; }

    // Checks links, owners and the count.
    bool CheckInvariants() const;

protected:
    void LinkAfter(TXalListNode* node, TXalListNode* after);

    int FCount = 0;
    TXalListNode* FHead = nullptr;
    TXalListNode* FCursor = nullptr;
    TXalListNode* FNextOfCursor = nullptr;
    TXalList* FBookmarks = nullptr;
};

// An extra cursor on a list; itself a node of that list's bookmark list.
class TXalListBookMark : public TXalListNode_AllocNormal {
    XAL_CLASS(TXalListBookMark, TXalListNode_AllocNormal)
public:
    explicit TXalListBookMark(TXalList* list = nullptr) { AttachTo(list); }
    // Puts the bookmark at the head of the list's bookmark list (once).
    void AttachTo(TXalList* list);
    TXalList* GetList() const { return FList; }

    void First() { SetCurrent(FList ? FList->Head() : nullptr); }
    void SetCurrent(TXalListNode* node) {
        FCursor = node;
        FNextOfCursor = node ? node->GetNext() : nullptr;
    }
    void Next() { SetCurrent(FNextOfCursor); }
    bool IsDone() const { return FCursor == nullptr; }
    TXalListNode* GetCurrent() const { return FCursor; }
    TSuperXalObject* GetCurrentData() const { return FCursor ? FCursor->GetData() : nullptr; }

    // Told by the list when a node leaves it.
    void NodeRemoved(TXalListNode* node);
    // Told by the list when it is released: the bookmark stays with its holder, on no list.
    void ListReleased();

private:
    TXalList* FList = nullptr;
    TXalListNode* FCursor = nullptr;
    TXalListNode* FNextOfCursor = nullptr;
};

// A list that also keeps its last node.
class TXalListWithAdd : public TXalList {
    XAL_CLASS(TXalListWithAdd, TXalList)
public:
    void InsertAfter(TXalListNode* node, TXalListNode* after) override;
    void AddFirst(TXalListNode* node) override;
    void Remove(TXalListNode* node) override;
    void AddLast(TXalListNode* node) override;
    bool SelfTest() override;
    TXalListNode* Tail() const { return FTail; }

protected:
    TXalListNode* FTail = nullptr;
};

// A list that calls a handler when a node is added or removed.
class TXalListWithEvent : public TXalListWithAdd {
    XAL_CLASS(TXalListWithEvent, TXalListWithAdd)
public:
    using THandler = std::function<void(TXalList* list, TXalListNode* node)>;
    void InsertAfter(TXalListNode* node, TXalListNode* after) override;
    void AddFirst(TXalListNode* node) override;
    void Remove(TXalListNode* node) override;
    // Goes through InsertAfter or AddFirst, so OnAdd runs once.
    void AddLast(TXalListNode* node) override { TXalListWithAdd::AddLast(node); }

    THandler OnAdd;
    THandler OnRemove;
};

/*
 * Keeps doubly linked lists whose nodes know their owner, with a walk position that survives the
 * removal of nodes. Inserting a node first takes it off its old list, and releasing a node unlinks
 * it. Releasing a list frees its nodes but only detaches its bookmarks, which are further walk
 * positions kept as nodes of a second list. The subclasses build on InsertAfter, AddFirst and
 * Remove to maintain a tail and to call add and remove handlers.
 */
#include "foundation/containers/XalList.h"

#include "foundation/containers/NewList.h"

XAL_IMPLEMENT_CLASS(TXalListNode)
XAL_IMPLEMENT_CLASS(TXalListNode_AllocNormal)
XAL_IMPLEMENT_CLASS(TXalListNodeForTest)
XAL_IMPLEMENT_CLASS(TXalListBookMark)
XAL_IMPLEMENT_CLASS(TXalListWithAdd)
XAL_IMPLEMENT_CLASS(TXalListWithEvent)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalList)
void TXalList::BindProperties(TPropertyBinder<TXalList>& b) { b.readonly("Count", &TXalList::GetCount); }

// ---- TXalListNode ----
void TXalListNode::ReleaseResources() {
    Unlink();
    TSuperXalObject::ReleaseResources();
}

void TXalListNode::Unlink() {
    if (FOwner) FOwner->Remove(this);
}

void TXalListNode::PrependTo(TXalList* list) { list->AddFirst(this); }
void TXalListNode::AppendTo(TXalList* list) { list->AddLast(this); }

// ---- TXalList ----
void TXalList::ReleaseResources() {
    // The nodes go first, while the bookmarks are still attached, so that each removal can move
    // the bookmarks on.
    FreeAllNodes();
    if (FBookmarks) {
        // The bookmarks belong to whoever created them: they are left on no list, and
        // released later by their holders.
        while (TXalListNode* n = FBookmarks->Head()) {
            FBookmarks->Remove(n);
            static_cast<TXalListBookMark*>(n)->ListReleased();
        }
        // It must be empty by now: releasing it would otherwise free the bookmarks as its own
        // nodes.
        XalFreeAndNil(FBookmarks);
    }
    TSuperXalObject::ReleaseResources();
}

int64_t TXalList::GetTotalMemorySize() const {
    int64_t size = TSuperXalObject::GetTotalMemorySize();
    for (TXalListNode* n = FHead; n; n = n->FNext) size += n->GetTotalMemorySize();
    return size;
}

// The node must be on no list, and `after` must be on this one.
void TXalList::LinkAfter(TXalListNode* node, TXalListNode* after) {
    node->FPrev = after;
    node->FNext = after->FNext;
    if (after->FNext) after->FNext->FPrev = node;
    after->FNext = node;
    node->FOwner = this;
    ++FCount;
    // A node put right behind the current one is the next to be visited by a walk in progress.
    if (after == FCursor) FNextOfCursor = node;
}

void TXalList::InsertAfter(TXalListNode* node, TXalListNode* after) {
    if (node->FOwner) node->FOwner->Remove(node);
    LinkAfter(node, after);
}

void TXalList::MoveAfter(TXalListNode* node, TXalListNode* after) {
    node->Unlink();
    InsertAfter(node, after);
}

void TXalList::AddFirst(TXalListNode* node) {
    // Taken off before FHead is read, because the node may be the head itself: in x y, AddFirst(x)
    // first makes y the head and then links x before it.
    if (node->FOwner) node->FOwner->Remove(node);
    node->FPrev = nullptr;
    node->FNext = FHead;
    if (FHead) FHead->FPrev = node;
    FHead = node;
    node->FOwner = this;
    ++FCount;
}

// The walk survives: the remembered next node moves on when it leaves, and the current node
// is cleared rather than advanced.
void TXalList::Remove(TXalListNode* node) {
    // The node's links are cleared only at the end, because the steps before read them. In A B C
    // with the walk on A, removing B makes C the remembered next node.
    if (node == FNextOfCursor) FNextOfCursor = node->FNext;
    if (node == FCursor) FCursor = nullptr;
    if (node == FHead) FHead = node->FNext;
    if (FBookmarks) {
        // Telling the bookmarks moves the cursor of their list, so a walk already under way there
        // is put back afterwards.
        const TSavedCursor saved = FBookmarks->SaveCursor();
        for (FBookmarks->First(); !FBookmarks->IsDone(); FBookmarks->Next())
            static_cast<TXalListBookMark*>(FBookmarks->Cursor())->NodeRemoved(node);
        FBookmarks->RestoreCursor(saved);
    }
    --FCount;
    if (node->FPrev) node->FPrev->FNext = node->FNext;
    if (node->FNext) node->FNext->FPrev = node->FPrev;
    node->FOwner = nullptr;
    node->FPrev = nullptr;
    node->FNext = nullptr;
}

// The test answers true to go on, so the node found is the first for which it answers false. The
// list's own cursor does the walk and is then restored.
TXalListNode* TXalList::FindFirst(TFindTest test, void* extra) {
    const TSavedCursor saved = SaveCursor();
    TXalListNode* found = nullptr;
    for (First(); !IsDone(); Next())
        if (!test(FCursor, extra)) {
            found = FCursor;
            break;
        }
    RestoreCursor(saved);
    return found;
}

TXalListNode* TXalList::FindNodeOfData(const TSuperXalObject* obj) {
    for (TXalListNode* n = FHead; n; n = n->FNext)
        if (n->FData == obj) return n;
    return nullptr;
}

TXalListNode* TXalList::GetNode(int i) {
    TXalListNode* n = FHead;
    // A negative i skips the loop and gives nil. Past the end the nodes run out first: with 3
    // nodes and i = 5 the loop stops at i = 2, which gives nil too.
    for (; n && i > 0; --i) n = n->FNext;
    return i == 0 ? n : nullptr;
}

TSuperNewList_TSuperXalObject* TXalList::ToNewList(TXalClassRef cls) {
    if (!cls) cls = TNewList::StaticClass();
    // Checked before Create, so that the cast below holds and a refusal leaves nothing to free.
    if (!cls->InheritsFrom(TSuperNewList_TSuperXalObject::StaticClass()))
        throw EXalClassError("ToNewList: " + cls->ClassName() + " is not an object list class");
    auto* list = static_cast<TSuperNewList_TSuperXalObject*>(cls->Create());
    list->SetCapacity(FCount);
    for (TXalListNode* n = FHead; n; n = n->FNext) list->Add(n->FData);
    return list;
}

// proc may remove the node it is given, since the next one is already remembered. The cursor is
// not restored as in FindFirst, so a call inside another walk of this list loses that walk's
// place.
void TXalList::ForEach(TForEachProc proc, void* extra) {
    for (First(); !IsDone(); Next()) proc(extra, FCursor);
}

void TXalList::FreeNodeOfData(const TSuperXalObject* obj) {
    if (TXalListNode* n = FindNodeOfData(obj)) XalFree(n);
}

void TXalList::FreeAllNodes() {
    while (TXalListNode* n = FHead) {
        XalFree(n);
        // A node class whose release forgot to unlink must not hold the loop.
        if (FHead == n) Remove(n);
    }
}

void TXalList::UnlinkAll() {
    while (FHead) Remove(FHead);
}

TXalListNode* TXalList::AddObject(TSuperXalObject* obj) {
    TXalListNode* n = TXalListNode::CreateFor(obj);
    // Added at the head, so objects added as 1, 2, 3 are walked as 3, 2, 1.
    AddFirst(n);
    return n;
}

TXalListBookMark* TXalList::CreateBookmark(TXalClassRef cls) {
    if (!cls) return XalNew<TXalListBookMark>(this);
    if (!cls->InheritsFrom(TXalListBookMark::StaticClass()))
        throw EXalClassError("CreateBookmark: " + cls->ClassName() + " is not a bookmark class");
    auto* b = static_cast<TXalListBookMark*>(cls->Create());
    b->AttachTo(this);
    return b;
}

TXalList* TXalList::EnsureBookmarkList() {
    if (!FBookmarks) FBookmarks = XalNew<TXalList>();
    return FBookmarks;
}

bool TXalList::CheckInvariants() const {
    int n = 0;
    TXalListNode* prev = nullptr;
    for (TXalListNode* x = FHead; x; x = x->FNext) {
        if (x->FOwner != this || x->FPrev != prev) return false;
        prev = x;
        if (++n > FCount) return false;
    }
    return n == FCount;
}

bool TXalList::SelfTest() {
    // Both lists are made from this object's own class, so a subclass runs the same checks on its
    // own kind of list.
    auto* a = static_cast<TXalList*>(GetClassType()->Create());
    auto* b = static_cast<TXalList*>(GetClassType()->Create());
    TXalListNodeForTest* nodes[5];
    for (int i = 0; i < 5; ++i) {
        nodes[i] = XalNew<TXalListNodeForTest>(i);
        a->AddFirst(nodes[i]);  // 4 3 2 1 0
    }
    bool ok = a->CheckInvariants() && a->GetCount() == 5;
    a->MoveAfter(nodes[4], nodes[0]);  // 3 2 1 0 4
    b->AddFirst(nodes[2]);             // a: 3 1 0 4, b: 2
    b->InsertAfter(nodes[3], nodes[2]);  // a: 1 0 4, b: 2 3
    const int wantA[] = {1, 0, 4};
    int i = 0;
    for (a->First(); !a->IsDone(); a->Next()) ok = ok && static_cast<TXalListNodeForTest*>(a->Cursor())->Value == wantA[i++];
    ok = ok && i == 3 && a->CheckInvariants() && b->CheckInvariants() && b->GetCount() == 2;
    XalFree(a);
    XalFree(b);
    return ok;
}

// ---- TXalListBookMark ----
void TXalListBookMark::AttachTo(TXalList* list) {
    // FList is the list being walked, while the bookmark's owner as a node is that list's bookmark
    // list. Once attached, it takes no other list until ListReleased clears FList.
    if (!list || FList) return;
    FList = list;
    list->EnsureBookmarkList()->AddFirst(this);
}

void TXalListBookMark::NodeRemoved(TXalListNode* node) {
    // Remove calls this before it unlinks the node, so GetNext still gives the successor.
    if (node == FNextOfCursor) FNextOfCursor = node->GetNext();
    if (node == FCursor) FCursor = nullptr;
}

void TXalListBookMark::ListReleased() {
    FList = nullptr;
    FCursor = nullptr;
    FNextOfCursor = nullptr;
}

// ---- TXalListWithAdd ----
void TXalListWithAdd::InsertAfter(TXalListNode* node, TXalListNode* after) {
    TXalList::InsertAfter(node, after);
    if (!node->GetNext()) FTail = node;
}

void TXalListWithAdd::AddFirst(TXalListNode* node) {
    TXalList::AddFirst(node);
    if (!node->GetNext()) FTail = node;
}

void TXalListWithAdd::Remove(TXalListNode* node) {
    // Read before the base class clears the links. For a single node the previous one is nil,
    // which leaves no tail.
    if (node == FTail) FTail = node->GetPrev();
    TXalList::Remove(node);
}

void TXalListWithAdd::AddLast(TXalListNode* node) {
    // Unlinked first: the node may be this list's own tail.
    node->Unlink();
    // No tail after the unlinking means an empty list, as when the list's only node is appended
    // again.
    if (FTail) InsertAfter(node, FTail);
    else AddFirst(node);
}

bool TXalListWithAdd::SelfTest() {
    bool ok = TXalList::SelfTest();
    auto* l = XalNew<TXalListWithAdd>();
    auto* x = XalNew<TXalListNodeForTest>(1);
    auto* y = XalNew<TXalListNodeForTest>(2);
    l->AddLast(x);
    l->AddLast(y);
    ok = ok && l->Head() == x && l->Tail() == y;
    l->AddLast(x);
    ok = ok && l->Head() == y && l->Tail() == x && l->CheckInvariants();
    XalFree(l);
    return ok;
}

// ---- TXalListWithEvent ----
void TXalListWithEvent::InsertAfter(TXalListNode* node, TXalListNode* after) {
    TXalListWithAdd::InsertAfter(node, after);
    // Called last, so the handler finds the node linked and the tail up to date.
    if (OnAdd) OnAdd(this, node);
}

void TXalListWithEvent::AddFirst(TXalListNode* node) {
    TXalListWithAdd::AddFirst(node);
    if (OnAdd) OnAdd(this, node);
}

void TXalListWithEvent::Remove(TXalListNode* node) {
    TXalListWithAdd::Remove(node);
    // The handler runs after the unlinking, so the node no longer tells its former list or
    // neighbours.
    if (OnRemove) OnRemove(this, node);
}

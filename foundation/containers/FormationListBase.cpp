/*
 * Keeps each membership linked from both sides, so that either the list or the member can end it.
 * AddMember gets the member's holder, creates an item, links it into the list and into the holder,
 * then calls OnAdd. Releasing an item undoes both links and calls OnRemove; a holder being
 * released does this for all its items. A list that is cleared, killed or released drops its items
 * with FClearing set, which silences OnRemove, and calls OnCleared afterwards. The last class uses
 * such a list to follow a single object, mirrored in FReferenced.
 */
#include "foundation/containers/FormationListBase.h"

#include "foundation/containers/NewList.h"

XAL_IMPLEMENT_CLASS(TXalListWithAdd_FormationList)
XAL_IMPLEMENT_CLASS(TXalList_SelfRefInOtherFormationList)
XAL_IMPLEMENT_CLASS(TSelfRefInOtherFormationList)
XAL_IMPLEMENT_CLASS(TXalObjectItem)
XAL_IMPLEMENT_CLASS(TFormationListBase)
XAL_IMPLEMENT_CLASS(TKillableList)
XAL_IMPLEMENT_CLASS(TKillableList_OneKillableXalObject)

// ---- TSelfRefInOtherFormationList ----
void TSelfRefInOtherFormationList::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (FMember) SetSelfRef(FMember, this);
    FBackNodes = XalNew<TXalList_SelfRefInOtherFormationList>();
}

void TSelfRefInOtherFormationList::SetSelfRef(TKillableXalObject* member, TSelfRefInOtherFormationList* holder) {
    member->SetSelfRef(holder);
}

TSelfRefInOtherFormationList* TSelfRefInOtherFormationList::GetSelfRef(TKillableXalObject* member) const {
    return member->GetSelfRef();
}

void TSelfRefInOtherFormationList::ReleaseResources() {
    SetBit2(true);
    LeaveAllLists();
    // Another holder may have been registered for the member since; its registration is left
    // alone.
    if (FMember && GetSelfRef(FMember) == this) SetSelfRef(FMember, nullptr);
    XalFreeAndNil(FBackNodes);
    TSuperXalObject::ReleaseResources();
}

void TSelfRefInOtherFormationList::LeaveAllLists() {
    if (!FBackNodes) return;
    // First out of every list, so that no hook sees the member in any of them.
    for (TXalListNode* n = FBackNodes->Head(); n; n = n->GetNext()) {
        // The Data of a back node is the item, not the member. Unlinking the item leaves the back
        // node in place, so this walk can go on.
        auto* item = static_cast<TXalObjectItem*>(n->GetData());
        item->Unlink();
    }
    SetBit1(true);
    // Releasing an item releases its back node, which leaves the list under the walk.
    for (FBackNodes->First(); !FBackNodes->IsDone(); FBackNodes->Next())
        XalFree(FBackNodes->Cursor()->GetData());
    SetBit1(false);
}

// ---- TXalObjectItem ----
void TXalObjectItem::Init(TSelfRefInOtherFormationList* holder, bool atTail, TFormationListBase* list) {
    FHolder = holder;
    FList = list;
    SetData(holder->GetMember());
    if (atTail) AppendTo(list->Nodes());
    else PrependTo(list->Nodes());
    FBackNode = TXalListNode::CreateFor(this);
    // At the head, so the holder's walk in FindItem meets the newest membership first.
    holder->BackNodes()->AddFirst(FBackNode);
}

void TXalObjectItem::ReleaseResources() {
    // Both links go before the hook, so OnRemove sees a list that no longer counts the member. The
    // base release comes last, since GetMember still reads the item's Data.
    Unlink();
    XalFreeAndNil(FBackNode);
    if (FList) FList->NotifyRemove(GetMember());
    TXalListNode::ReleaseResources();
}

// ---- TFormationListBase ----
void TFormationListBase::AfterConstruction() {
    TKillableSuperXalObject::AfterConstruction();
    FItemClassRef = ItemClass();
    // AddMember casts what this class creates to TXalObjectItem without a check, so a wrong class
    // is refused here.
    if (!FItemClassRef || !FItemClassRef->InheritsFrom(TXalObjectItem::StaticClass()))
        throw EXalClassError(ClassName() + ": the item class must derive from TXalObjectItem");
    FNodes = XalNew<TXalListWithAdd_FormationList>();
}

void TFormationListBase::ReleaseAllItems() {
    // Makes NotifyRemove return early for each item. The flag stays set on return: Clear puts it
    // back, while a killed or released list keeps it.
    FClearing = true;
    while (TXalListNode* n = FNodes->Head()) {
        XalFree(n);
        // Should the item still be the head after its release, it is taken off by hand so that the
        // loop moves on.
        if (FNodes->Head() == n) FNodes->Remove(n);
    }
}

void TFormationListBase::ReleaseResources() {
    if (FNodes) {
        ReleaseAllItems();
        XalFreeAndNil(FNodes);
        OnCleared();
    }
    TKillableSuperXalObject::ReleaseResources();
}

void TFormationListBase::OnKill() {
    // A null FNodes marks a list already emptied, so a release after a kill skips this part and
    // OnCleared is not called again.
    if (FNodes) {
        ReleaseAllItems();
        XalFreeAndNil(FNodes);
        OnCleared();
    }
    TKillableSuperXalObject::OnKill();
}

void TFormationListBase::AddMember(TKillableXalObject* member, bool atTail) {
    // A member on its way out would get a membership its holder no longer answers for.
    if (!member || !FNodes || member->IsDying() || member->IsXalDead()) return;
    TSelfRefInOtherFormationList* holder = member->EnsureSelfRef();
    auto* item = static_cast<TXalObjectItem*>(FItemClassRef->Create());
    // Linked on both sides before NotifyAdd, so OnAdd can already find the member in the list.
    item->Init(holder, atTail, this);
    NotifyAdd(item);
}

TFormationListBase* TFormationListBase::ReversedCopy() {
    auto* copy = static_cast<TFormationListBase*>(GetClassType()->Create());
    // AddAll puts each member at the head, which turns A, B, C into C, B, A.
    copy->AddAll(this);
    return copy;
}

TXalObjectItem* TFormationListBase::FindItem(TKillableXalObject* member) const {
    if (!member) return nullptr;
    TSelfRefInOtherFormationList* holder = GetSelfRef(member);
    if (!holder || !holder->BackNodes()) return nullptr;
    // In a crowd a unit is in hundreds of lists (every enemy's scan lists) while the list asked
    // (a target's attackers) is short: the shorter side is walked. Walked from the list, a single
    // item of the member is the answer; several (a member added twice) leave the choice to the
    // holder's walk below, which finds the newest.
    if (FNodes && FNodes->GetCount() < holder->BackNodes()->GetCount()) {
        TXalObjectItem* found = nullptr;
        int matches = 0;
        for (TXalListNode* n = FNodes->Head(); n && matches < 2; n = n->GetNext())
            if (n->GetData() == member) {
                found = static_cast<TXalObjectItem*>(n);
                ++matches;
            }
        // No match means the member is not linked here, and found is still null. With two matches
        // the loop stopped early and the holder's walk decides.
        if (matches == 0 || (matches == 1 && found->GetList() == this && found->GetHolder() == holder)) return found;
    }
    // Items already out of their list no longer count.
    for (TXalListNode* n = holder->BackNodes()->Head(); n; n = n->GetNext()) {
        auto* item = static_cast<TXalObjectItem*>(n->GetData());
        // During LeaveAllLists the back nodes of unlinked items are still in the holder; without
        // the IsLinked test a hook would find a membership that has ended.
        if (item->GetList() == this && item->IsLinked()) return item;
    }
    return nullptr;
}

bool TFormationListBase::AddUnique(TKillableXalObject* member) {
    if (Contains(member)) return false;
    const int before = Count();
    Add(member);
    // AddMember refuses a null, dying or dead member without a word, so the count tells whether it
    // was taken.
    return Count() != before;
}

void TFormationListBase::Remove(TKillableXalObject* member) {
    TXalObjectItem* item = FindItem(member);
    if (!item) return;
    // Ends one membership only: a member added twice is still in the list once.
    XalFree(item);
    member->ReleaseSelfRefIfUnused();
}

void TFormationListBase::RemoveCurrent() {
    TXalObjectItem* item = GetCurrentItem();
    if (!item) return;
    // Read before the release, because the item is what leads to the member.
    TKillableXalObject* member = item->GetMember();
    XalFree(item);
    member->ReleaseSelfRefIfUnused();
}

void TFormationListBase::Clear() {
    if (!FNodes) return;
    // Restored rather than set to false, so a Clear made while the list is already clearing does
    // not turn the removal hooks back on.
    const bool was = FClearing;
    ReleaseAllItems();
    FClearing = was;
    OnCleared();
}

void TFormationListBase::AddAll(TFormationListBase* other) {
    if (!other || !other->FNodes) return;
    TXalList* nodes = other->FNodes;
    // Saved so that a walk already under way on the other list can continue where it was. If other
    // is this list, the new items go in at the head, behind the walk, which therefore still ends.
    const TXalList::TSavedCursor saved = nodes->SaveCursor();
    for (nodes->First(); !nodes->IsDone(); nodes->Next())
        Add(static_cast<TXalObjectItem*>(nodes->Cursor())->GetMember());
    nodes->RestoreCursor(saved);
}

TNewList* TFormationListBase::ToNewList() const {
    auto* list = XalNew<TNewList>();
    // A killed list gives an empty result, not null.
    if (!FNodes) return list;
    list->SetCapacity(FNodes->GetCount());
    for (TXalListNode* n = FNodes->Head(); n; n = n->GetNext()) list->Add(n->GetData());
    return list;
}

void TFormationListBase::First() {
    FWalking = true;
    if (FNodes) FNodes->First();
}

void TFormationListBase::Next() {
    if (FNodes) FNodes->Next();
}

bool TFormationListBase::IsDone() {
    const bool done = !FNodes || FNodes->IsDone();
    // The walking flag falls only when the end is seen here or in ResetCursor, so a loop left
    // early must call ResetCursor to clear it.
    if (done) FWalking = false;
    return done;
}

void TFormationListBase::ResetCursor() {
    FWalking = false;
    if (FNodes) FNodes->SetCursor(nullptr);
}

TXalObjectItem* TFormationListBase::GetCurrentItem() const {
    return FNodes ? static_cast<TXalObjectItem*>(FNodes->Cursor()) : nullptr;
}

TKillableXalObject* TFormationListBase::GetCurrent() const {
    TXalObjectItem* item = GetCurrentItem();
    return item ? item->GetMember() : nullptr;
}

void TFormationListBase::NotifyAdd(TXalObjectItem* item) {
    if (FClearing) return;
    // Set around the hook for InNotification, and cleared on an exception too, so a hook that
    // raises does not leave it standing.
    FInNotification = true;
    try {
        OnAdd(item->GetMember());
    } catch (...) {
        FInNotification = false;
        throw;
    }
    FInNotification = false;
}

void TFormationListBase::NotifyRemove(TKillableXalObject* member) {
    if (FClearing) return;
    FInNotification = true;
    try {
        OnRemove(member);
    } catch (...) {
        FInNotification = false;
        throw;
    }
    FInNotification = false;
}

// ---- TKillableList_OneKillableXalObject ----
void TKillableList_OneKillableXalObject::OnKill() {
    FReferenced = nullptr;
    TKillableList::OnKill();
}

void TKillableList_OneKillableXalObject::OnRemove(TKillableXalObject* member) {
    TKillableList::OnRemove(member);
    FReferenced = nullptr;
}

void TKillableList_OneKillableXalObject::AddMember(TKillableXalObject* member, bool atTail) {
    TKillableList::AddMember(member, atTail);
    // The base class may have refused the member, so it is remembered only if it really is in the
    // list.
    if (Contains(member)) FReferenced = member;
}

TKillableXalObject* TKillableList_OneKillableXalObject::GetObject() const {
    // The pointer can still be set while the object's kill is under way, before OnRemove clears
    // it.
    if (!FReferenced || FReferenced->IsBeingKilled()) return nullptr;
    return FReferenced;
}

void TKillableList_OneKillableXalObject::SetObject(TKillableXalObject* obj) {
    // Compared through GetObject, so an object being killed does not match and its old entry is
    // cleared below.
    if (obj && obj == GetObject()) return;
    Clear();
    // Clear calls no OnRemove, so the pointer has to be reset here; a null obj then leaves the
    // reference empty.
    FReferenced = nullptr;
    if (obj) Add(obj);
}

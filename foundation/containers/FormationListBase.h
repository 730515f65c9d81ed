#pragma once
// Formation lists: lists of killable objects with two-way membership. Each member knows every
// formation list that holds it (through its holder), so killing the member takes it out of all
// of them at once and each list hears about it through OnRemove. Selections, target lists and
// groups are built on them.
//
// A member M in lists L1 and L2 has one holder H; L1 and L2 each hold an item I1, I2 whose Data
// is M; H's back-node list holds two nodes whose Data are I1 and I2.

#include "foundation/object/KillableXalObject.h"
#include "foundation/containers/XalList.h"

class TFormationListBase;
class TNewList;

// The node list of a formation list.
class TXalListWithAdd_FormationList : public TXalListWithAdd {
    XAL_CLASS(TXalListWithAdd_FormationList, TXalListWithAdd)
    XAL_CELL_ALLOCATED(TXalListWithAdd_FormationList, TCellPages::Page64K)
};

// The back-node list of a holder.
class TXalList_SelfRefInOtherFormationList : public TXalList {
    XAL_CLASS(TXalList_SelfRefInOtherFormationList, TXalList)
};

// A member's holder: the list of its memberships.
class TSelfRefInOtherFormationList : public TSuperXalObject {
    XAL_CLASS(TSelfRefInOtherFormationList, TSuperXalObject)
    XAL_CELL_ALLOCATED(TSelfRefInOtherFormationList, TCellPages::Page4K)
public:
    TSelfRefInOtherFormationList() = default;
    explicit TSelfRefInOtherFormationList(TKillableXalObject* member) : FMember(member) {}
    // Registers itself as the member's holder and makes its back-node list.
    void AfterConstruction() override;
    // Takes the member out of every list it is in (this is how a killed object leaves them).
    void ReleaseResources() override;

    virtual void SetSelfRef(TKillableXalObject* member, TSelfRefInOtherFormationList* holder);
    virtual TSelfRefInOtherFormationList* GetSelfRef(TKillableXalObject* member) const;

    bool IsEmpty() const { return !FBackNodes || FBackNodes->IsEmpty(); }
    // Every item leaves its list before any removal hook runs; then each is released, with the
    // holder's bit 1 set meanwhile so that IsBeingKilled answers true in the hooks.
    void LeaveAllLists();
    bool IsRemovingMember() const { return GetBit1(); }
    TKillableXalObject* GetMember() const { return FMember; }
    TXalList* BackNodes() const { return FBackNodes; }

private:
    TXalList_SelfRefInOtherFormationList* FBackNodes = nullptr;
    TKillableXalObject* FMember = nullptr;
};

// One membership: a node of the list's node list whose Data is the member, with a back node
// in the member's holder.
class TXalObjectItem : public TXalListNode {
    XAL_CLASS(TXalObjectItem, TXalListNode)
    XAL_CELL_ALLOCATED(TXalObjectItem, TCellPages::Page64K)
public:
    // Links the item at the tail or the head of the list and its back node at the holder's head.
    void Init(TSelfRefInOtherFormationList* holder, bool atTail, TFormationListBase* list);
    // Leaves the list, leaves the holder, then the list's removal notification.
    void ReleaseResources() override;

    TKillableXalObject* GetMember() const { return static_cast<TKillableXalObject*>(GetData()); }
    TFormationListBase* GetList() const { return FList; }
    TSelfRefInOtherFormationList* GetHolder() const { return FHolder; }
    // Still linked in its list's node list.
    bool IsLinked() const { return GetOwner() != nullptr; }

private:
    TXalListNode* FBackNode = nullptr;
    TFormationListBase* FList = nullptr;
    TSelfRefInOtherFormationList* FHolder = nullptr;
};

class TFormationListBase : public TKillableSuperXalObject {
    XAL_CLASS(TFormationListBase, TKillableSuperXalObject)
public:
    // Takes the item class and makes the node list.
    void AfterConstruction() override;
    // A list released without a Kill lets its members go as a killed one does.
    void ReleaseResources() override;
    // Empties the list without removal hooks and releases the node list.
    void OnKill() override;

    virtual TXalClassRef MemberClass() const { return TSuperXalObject::StaticClass(); }
    // A TXalObjectItem class.
    virtual TXalClassRef ItemClass() const { return TXalObjectItem::StaticClass(); }
    virtual void OnRemove(TKillableXalObject* member) { (void)member; }
    virtual void OnAdd(TKillableXalObject* member) { (void)member; }
    // After the list let all its items go at once (Clear, Kill, release), which calls no
    // OnRemove: for a list that keeps something per member.
    virtual void OnCleared() {}
    virtual TSelfRefInOtherFormationList* GetSelfRef(TKillableXalObject* member) const { return member->GetSelfRef(); }
    // A new membership at the tail or the head. A member already dying or dead, or a killed
    // list, takes no new membership.
    virtual void AddMember(TKillableXalObject* member, bool atTail);
    // A new list of the same class holding the same members in reverse order.
    virtual TFormationListBase* ReversedCopy();

    void Add(TKillableXalObject* member) { AddMember(member, false); }
    void AddLast(TKillableXalObject* member) { AddMember(member, true); }
    // False, and nothing done, when the member is already here.
    bool AddUnique(TKillableXalObject* member);
    // Releases the member's item here (with OnRemove), then its holder when it is left empty.
    void Remove(TKillableXalObject* member);
    // The same for the item under the cursor.
    void RemoveCurrent();
    bool Contains(TKillableXalObject* member) const { return FindItem(member) != nullptr; }
    // Releases every item without OnRemove; the members' holders stay.
    void Clear();
    // Add (at the head) of every member of `other` in its order; other's cursor is kept.
    void AddAll(TFormationListBase* other);
    // A new TNewList of the members in order, owned by the caller.
    TNewList* ToNewList() const;

    // ---- walking; members may be removed or killed during a walk ----
    void First();
    void Next();
    bool IsDone();
    void ResetCursor();
    TKillableXalObject* GetCurrent() const;
    TXalObjectItem* GetCurrentItem() const;

    int Count() const { return FNodes ? FNodes->GetCount() : 0; }
    bool IsEmpty() const { return Count() == 0; }
    bool InNotification() const { return FInNotification; }
    bool IsClearing() const { return FClearing; }
    bool IsWalking() const { return FWalking; }
    TXalListWithAdd_FormationList* Nodes() const { return FNodes; }

    // Called by the items.
    void NotifyAdd(TXalObjectItem* item);
    void NotifyRemove(TKillableXalObject* member);

private:
    TXalObjectItem* FindItem(TKillableXalObject* member) const;
    void ReleaseAllItems();

    bool FInNotification = false;
    bool FClearing = false;
    bool FWalking = false;
    TXalListWithAdd_FormationList* FNodes = nullptr;
    TXalClassRef FItemClassRef = nullptr;
};

// The plain formation list of killable objects.
class TKillableList : public TFormationListBase {
    XAL_CLASS(TKillableList, TFormationListBase)
public:
    TKillableXalObject* GetCurrentMember() const { return GetCurrent(); }
};

// A weak reference to one killable object; reads nil once the object is being killed.
class TKillableList_OneKillableXalObject : public TKillableList {
    XAL_CLASS(TKillableList_OneKillableXalObject, TKillableList)
public:
    void OnKill() override;
    void OnRemove(TKillableXalObject* member) override;
    void AddMember(TKillableXalObject* member, bool atTail) override;

    TKillableXalObject* GetObject() const;
    void SetObject(TKillableXalObject* obj);

private:
    TKillableXalObject* FReferenced = nullptr;
};

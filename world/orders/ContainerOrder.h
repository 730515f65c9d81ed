#pragma once
// The order tree. Every activity of a unit is an order; an ordinary order runs its children one
// after the other and finishes after the last, a brain runs its children in sequence and never
// finishes, the simultaneous brain runs them all at once. A finished order tells its parent,
// which kills it and goes on. Orders are created and killed at a high rate: those of the base
// size, the child lists and their nodes come from cell allocators.
//
// Flag bits of an order: 1 dead, 2 being killed, 3 restored (built by a load: its parent resumes
// it rather than starting it again), 4 in run.

#include <string>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/XalList.h"
#include "foundation/object/KillableXalObject.h"

class TNewList;
class TUnit;
class TContainerOrder;
class TOrderCerveau;

// The node that holds an order in its parent's child list.
class TXalListNode_ForContainerOrder : public TXalListNode {
    XAL_CLASS(TXalListNode_ForContainerOrder, TXalListNode)
    XAL_CELL_ALLOCATED(TXalListNode_ForContainerOrder, TCellPages::Page64K)
public:
    using TXalListNode::TXalListNode;
};

// The child list of an order, in attachment order.
class TXalListWithAdd_ForContainerOrder : public TXalListWithAdd {
    XAL_CLASS(TXalListWithAdd_ForContainerOrder, TXalListWithAdd)
    XAL_CELL_ALLOCATED(TXalListWithAdd_ForContainerOrder, TCellPages::Page64K)
};

class TContainerOrder : public TKillableXalObject {
    XAL_CLASS(TContainerOrder, TKillableXalObject)
    XAL_CELL_ALLOCATED_EXACT(TContainerOrder, TCellPages::Page64K)
public:
    // A load's construction marks the order restored.
    void AfterConstruction() override;
    // Frees the child list (without killing: a released order's children were killed with it or
    // belong to a load that frees them) and the node and list this order made.
    void ReleaseResources() override;

    // ---- construction ----
    // A new order of class T under `pere` (nil: a free order).
    template <class T> static T* CreateWithPere(TContainerOrder* pere) {
        T* o = XalNew<T>();
        o->AttachToPere(pere);
        return o;
    }
    // The same for a class reference (a TContainerOrder class that can be built).
    static TContainerOrder* CreateWithPere(TXalClassRef cls, TContainerOrder* pere);
    // Appends this order to the parent's children and takes the parent's unit and brain.
    void AttachToPere(TContainerOrder* pere);

    // ---- virtual operations ----
    // Hook before the parent hears of the end.
    virtual void OnFinish() {}
    virtual TContainerOrder* GetCurrentFils() const { return FCurrentFils; }
    // Kills the child, then goes on with the next child or finishes when none is left.
    virtual void OnFilsFinished(TContainerOrder* fils);
    virtual void StartFirstFils();
    virtual void ResumeFirstFils();
    virtual void Start() { StartFirstFils(); }
    virtual void Resume() { ResumeFirstFils(); }
    virtual void DoLaunch() {}
    virtual void Relaunch() { Resume(); }
    // OnFinish; then the parent's OnFilsFinished unless the parent is being killed (a dying tree
    // must not start children while it is torn down).
    virtual void Finish();
    // Appends the order's chain: its class, its ancestors nearest first, its unit's class.
    virtual void GetDebugText(std::string& text) const;
    // Timed orders attached to a mobile hear of its visibility changes.
    virtual void OnMobileVisibilityChanged() {}

    // ---- running ----
    void Launch();
    void LaunchOrRelaunch();
    // Kills the current child and every other child; the order is no longer in run.
    void Stop();
    static void StartOrder(TContainerOrder* order);
    static void ResumeOrder(TContainerOrder* order) { order->Resume(); }
    // Building blocks of orders that run their children in parallel. The walks survive a child
    // that kills siblings, and stop when a child's start kills this order.
    void StartAllFils();
    void ResumeAllFils();
    void StartAllOrFinish();
    void ResumeAllOrFinish();
    void OnFilsFinishedParallel(TContainerOrder* fils);

    bool HasNoFils() const { return !FFilsList || FFilsList->IsEmpty(); }
    // Kills every child; the list stays.
    void KillAllFils();
    int CountFils() const { return FFilsList ? FFilsList->GetCount() : 0; }
    // The first child (nil when none).
    TContainerOrder* GetFirstFils() const;
    // The i-th child (nil beyond the last).
    TContainerOrder* GetFils(int i) const;

    // ---- kill ----
    // The node leaves the parent's list first, then the inherited kill.
    void Kill() override;
    // Kills every child, frees the list and the node, and clears the parent's current child
    // when it was this order.
    void OnKill() override;

    // ---- state ----
    bool IsInRun() const { return GetBit4(); }
    void SetIsInRun(bool v) { SetBit4(v); }
    bool IsRestored() const { return GetBit3(); }
    bool IsBeingKilled() const { return IsDying(); }
    TUnit* GetUnit() const { return FUnit; }
    void SetUnit(TUnit* unit) { FUnit = unit; }
    TContainerOrder* GetCerveau() const { return FCerveau; }
    void SetCerveau(TContainerOrder* c) { FCerveau = c; }
    TContainerOrder* GetPere() const { return FPere; }
    TXalListWithAdd_ForContainerOrder* GetFilsList() const { return FFilsList; }
    TXalListNode_ForContainerOrder* GetNode() const { return FNode; }
    TXalListWithAdd_ForContainerOrder* EnsureFilsList();

    // ---- published ----
    // A list of the children in order, nil without a child list. The order keeps the list it
    // answers until the next read or its release, so a reader never has to free it.
    TNewList* GetPublishedOrderList() const;
    // Attaches every order of the list to this one.
    void SetPublishedOrderList(TNewList* list);
    bool GetPublishedIsInRun() const { return IsInRun(); }
    void SetPublishedIsInRun(bool v) { SetIsInRun(v); }

    // An empty hook the engine-base start-up module calls.
    static void InitOrderModule() {}

protected:
    // The walk shared by StartAllFils and ResumeAllFils.
    void WalkAllFils(bool resume);

    TUnit* FUnit = nullptr;
    TContainerOrder* FCerveau = nullptr;
    TContainerOrder* FPere = nullptr;
    TContainerOrder* FCurrentFils = nullptr;
    TXalListNode_ForContainerOrder* FNode = nullptr;
    TXalListWithAdd_ForContainerOrder* FFilsList = nullptr;
    mutable TNewList* FPublishedList = nullptr;
};

// The root of a unit's tree: runs its children in sequence and never finishes.
class TOrderCerveau : public TContainerOrder {
    XAL_CLASS(TOrderCerveau, TContainerOrder)
public:
    template <class T = TOrderCerveau> static T* CreateWithUnitBalise(TUnit* unit) {
        T* o = XalNew<T>();
        o->InitWithUnitBalise(unit);
        return o;
    }
    void InitWithUnitBalise(TUnit* unit);

    void DoLaunch() override { StartFirstFils(); }
    void OnFilsFinished(TContainerOrder* fils) override;
    // A loaded tree: every descendant gets this brain and its unit.
    void XalLoaded() override;
    void SetBrainAndUnit();

    TUnit* GetPublishedUnitBalise() const { return FUnit; }
    void SetPublishedUnitBalise(TUnit* unit) { FUnit = unit; }
};

class TOrderCerveauSimultane;

// Children that a simultaneous brain runs for another parent: when one of them is killed, its
// node in the brain's list goes too.
class TKillableList_BorrowedOrders : public TKillableList {
    XAL_CLASS(TKillableList_BorrowedOrders, TKillableList)
public:
    void OnRemove(TKillableXalObject* member) override;
    TOrderCerveauSimultane* Brain = nullptr;
};

// Runs all its children at once and never finishes: the effect brain of every mobile.
class TOrderCerveauSimultane : public TOrderCerveau {
    XAL_CLASS(TOrderCerveauSimultane, TOrderCerveau)
public:
    TContainerOrder* GetCurrentFils() const override { return nullptr; }
    void StartFirstFils() override {}
    void OnFilsFinished(TContainerOrder* fils) override;
    void Start() override { StartAllFils(); }
    void DoLaunch() override { StartAllFils(); }
    void Resume() override { ResumeAllFils(); }
    void Relaunch() override { ResumeAllFils(); }
    void OnKill() override;
    void ReleaseResources() override;

    // Runs the children of `order` under this brain too (they stay in their own parent's list).
    void AddFilsOf(TContainerOrder* order);
    // Takes the children of `order` out of this brain's list again.
    void RemoveFilsOf(TContainerOrder* order);
    // Frees this brain's node of `fils` when it holds one it borrowed.
    void ForgetBorrowed(TContainerOrder* fils);

private:
    TKillableList_BorrowedOrders* FBorrowed = nullptr;
};

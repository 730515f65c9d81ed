#include "foundation/object/KillableXalObject.h"

#include "foundation/containers/FormationListBase.h"
#include "foundation/memory/XalGC_ForKillObject.h"

XAL_IMPLEMENT_CLASS(TKillableXalObject)
XAL_IMPLEMENT_CLASS(TKillableXalObjectWithData)
XAL_IMPLEMENT_CLASS(TKillableSuperXalObject)
XAL_IMPLEMENT_CLASS(TKillableXalListNode)

void TKillableXalObject::ReleaseResources() {
    // Released without a Kill: its memberships must not outlive it.
    if (FSelfRef) XalFree(FSelfRef);
    FSelfRef = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TKillableXalObject::Kill() {
    // A second Kill would queue the object twice and release it twice.
    if (GetBit2() || GetBit1()) return;
    SetBit2(true);
    // The holder takes the object out of every formation list and clears FSelfRef itself,
    // after the lists' removal hooks, which ask IsBeingKilled through it.
    if (FSelfRef) XalFree(FSelfRef);
    FSelfRef = nullptr;
    OnKill();
    SetBit1(true);
    XalGC_ForKillObjectInstance()->Add(this);
    XalForgetFromDatabase(this);
}

TSelfRefInOtherFormationList* TKillableXalObject::EnsureSelfRef() {
    // The holder registers itself through SetSelfRef.
    if (!FSelfRef) XalNew<TSelfRefInOtherFormationList>(this);
    return FSelfRef;
}

void TKillableXalObject::ReleaseSelfRefIfUnused() {
    if (FSelfRef && FSelfRef->IsEmpty()) XalFree(FSelfRef);
}

bool TKillableXalObject::IsBeingKilled() const { return FSelfRef && FSelfRef->IsRemovingMember(); }

void TKillableSuperXalObject::Kill() {
    if (GetBit2() || GetBit1()) return;
    SetBit2(true);
    OnKill();
    SetBit1(true);
    XalGC_ForKillObjectInstance()->Add(this);
}

void TKillableXalListNode::Kill() {
    if (GetBit2() || GetBit1()) return;
    SetBit2(true);
    OnKill();
    SetBit1(true);
    XalGC_ForKillObjectInstance()->Add(this);
    XalForgetFromDatabase(this);
}

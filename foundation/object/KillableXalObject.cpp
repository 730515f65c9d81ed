#include "foundation/object/KillableXalObject.h"

#include "foundation/containers/FormationListBase.h"
#include "foundation/memory/XalGC_ForKillObject.h"

XAL_IMPLEMENT_CLASS(TKillableXalObject)
XAL_IMPLEMENT_CLASS(TKillableXalObjectWithData)
XAL_IMPLEMENT_CLASS(TKillableSuperXalObject)
XAL_IMPLEMENT_CLASS(TKillableXalListNode)

namespace {
// The one kill sequence of the three killable bases: dying, out of the lists (the caller's
// step), OnKill, dead, queued for the deferred-kill collector, then forgotten by the database
// when asked. A second Kill would queue the object twice and release it twice: it does nothing.
template <class K, class LeaveLists> void RunKill(K& o, LeaveLists&& leaveLists, bool forget) {
    if (o.HasAnyFlag(TSuperXalObject::FLAG_DYING | TSuperXalObject::FLAG_DEAD)) return;
    o.SetFlags(TSuperXalObject::FLAG_DYING, true);
    leaveLists();
    o.OnKill();
    o.SetFlags(TSuperXalObject::FLAG_DEAD, true);
    XalGC_ForKillObjectInstance()->Add(&o);
    if (forget) XalForgetFromDatabase(&o);
}
}  // namespace

void TKillableXalObject::ReleaseResources() {
    // Released without a Kill: its memberships must not outlive it.
    if (FSelfRef) XalFree(FSelfRef);
    FSelfRef = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TKillableXalObject::Kill() {
    RunKill(*this, [this] {
        // The holder takes the object out of every formation list and clears FSelfRef itself,
        // after the lists' removal hooks, which ask IsBeingKilled through it.
        if (FSelfRef) XalFree(FSelfRef);
        FSelfRef = nullptr;
    }, true);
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
    RunKill(*this, [] {}, false);
}

void TKillableXalListNode::Kill() {
    RunKill(*this, [] {}, true);
}

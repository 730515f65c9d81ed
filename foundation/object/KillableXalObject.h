#pragma once
// Killable objects. Game objects referred to from many places are killed, never released
// directly: Kill marks them dying, takes them out of every formation list, lets the class clean
// up (OnKill), marks them dead and hands them to the deferred-kill collector, which releases
// them two steps later. Until then their memory stays valid and IsXalDead answers true.

#include "foundation/object/SuperXalObject.h"
#include "foundation/containers/XalList.h"

class TSelfRefInOtherFormationList;

class IIXalKillable : public virtual IIXalUnknown {
public:
    virtual void Kill() = 0;
};

// Member of formation lists: its holder lists the items that place it in them.
class TKillableXalObject : public TSuperXalObject, public virtual IIXalKillable {
    XAL_CLASS(TKillableXalObject, TSuperXalObject)
public:
    // Leaves every formation list when released without a Kill (the holder is owned).
    void ReleaseResources() override;
    bool IsXalDead() const override { return HasAnyFlag(FLAG_DEAD); }
    bool IsDying() const { return HasAnyFlag(FLAG_DYING); }

    virtual void OnKill() {}
    // Dying, out of every formation list, OnKill, dead, queued for release, forgotten by the
    // database. Does nothing on an object already dying or dead.
    void Kill() override;

    // ---- membership helpers of the formation lists ----
    TSelfRefInOtherFormationList* GetSelfRef() const { return FSelfRef; }
    // Called by the holder with itself when it is created and with nil when it is released.
    void SetSelfRef(TSelfRefInOtherFormationList* holder) { FSelfRef = holder; }
    // Creates the holder when there is none.
    TSelfRefInOtherFormationList* EnsureSelfRef();
    // Releases the holder when it holds no membership any more.
    void ReleaseSelfRefIfUnused();
    // True while the holder removes this object's memberships because it is being killed, so a
    // list's removal hook can tell a death from an ordinary removal.
    bool IsBeingKilled() const;

private:
    // The back-reference holder, owned; nil while no formation list holds the object.
    TSelfRefInOtherFormationList* FSelfRef = nullptr;
};

// A killable carrying one object reference it does not own.
class TKillableXalObjectWithData : public TKillableXalObject {
    XAL_CLASS(TKillableXalObjectWithData, TKillableXalObject)
public:
    TKillableXalObjectWithData() = default;
    explicit TKillableXalObjectWithData(TSuperXalObject* data) : FData(data) {}
    TSuperXalObject* GetData() const { return FData; }
    void SetData(TSuperXalObject* data) { FData = data; }

private:
    TSuperXalObject* FData = nullptr;
};

// Same kill protocol, never in formation lists.
class TKillableSuperXalObject : public TSuperXalObject, public virtual IIXalKillable {
    XAL_CLASS(TKillableSuperXalObject, TSuperXalObject)
public:
    bool IsXalDead() const override { return HasAnyFlag(FLAG_DEAD); }
    bool IsDying() const { return HasAnyFlag(FLAG_DYING); }

    virtual void OnKill() {}
    // Dying, OnKill, dead, queued for release. Does nothing on an object already dying or dead.
    void Kill() final;
};

// A list node with the same kill protocol (the base of tasks and mobiles): its OnKill takes it
// out of whatever it is linked in.
class TKillableXalListNode : public TXalListNode, public virtual IIXalKillable {
    XAL_CLASS(TKillableXalListNode, TXalListNode)
public:
    using TXalListNode::TXalListNode;
    bool IsXalDead() const override { return HasAnyFlag(FLAG_DEAD); }
    bool IsDying() const { return HasAnyFlag(FLAG_DYING); }

    virtual void OnKill() {}
    // Dying, OnKill, dead, queued for release, forgotten by the database. Does nothing on a
    // node already dying or dead.
    void Kill() override;
};

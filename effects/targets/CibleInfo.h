#pragma once
// Shots that travel: a projectile is a small marker created at the muzzle whose effect flies it
// to its target, described by a target information, and then applies the hit through it. Also
// the fixed positions effects aim at, the order that kills objects with itself, and the order
// that waits for children living in other units' trees.

#include <string>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/math/D3DVector.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/units/UnitBaliseMinimal.h"

class TFormationList_OneUnitBalise;
class TPlancher;
class TUnitID;
class TPlancherInfo;
class TLauncher_EffetQDL;

// A launch parameter that the effect carrying it can trigger; answers the unit the trigger
// made or aimed at, nil when none.
class IIEffetParam_Triger : public virtual IIXalUnknown {
public:
    virtual TunitBalise* Triger() = 0;
};

// A launch parameter that tells where its target is.
class IIEffetParam_CiblePosition : public virtual IIXalUnknown {
public:
    virtual void GetParamCiblePosition(TD3DVector& out) = 0;
};

// What a shot aims at; the weapons' concrete kinds say at what and apply the damage.
class TCibleInfo : public TKillableSuperXalObject, public IIEffetParam_Triger, public IIEffetParam_CiblePosition {
    XAL_CLASS(TCibleInfo, TKillableSuperXalObject)
public:
    // The shooter may be nil: then no holder is made and projectiles have no camp.
    static TCibleInfo* Create(TunitBalise* shooter, TXalClassRef cls = nullptr);
    TSuperXalObject* GetXalObject() override { return this; }

    virtual void Impact() { FImpacted = true; }
    virtual void GetCiblePosition(TD3DVector& out) { out = {0, 0, 0}; }
    virtual TunitBalise* GetCibleUnit() { return nullptr; }
    virtual TPlancher* GetCiblePlancher() { return nullptr; }

    // The impact; a target information makes no unit of its own.
    TunitBalise* Triger() override {
        Impact();
        return nullptr;
    }
    void GetParamCiblePosition(TD3DVector& out) override { GetCiblePosition(out); }

    // The shooter while it lives.
    TunitBalise* GetShooter() const;
    void SetProjectileMobile(TMobilePosition* position) { FProjectile = position; }
    TMobilePosition* GetProjectileMobile() const { return FProjectile; }
    bool IsImpacted() const { return FImpacted; }
    // The inherited kill, then the shooter's holder goes.
    void OnKill() override;
    void ReleaseResources() override;

protected:
    TFormationList_OneUnitBalise* FShooter = nullptr;
    TMobilePosition* FProjectile = nullptr;
    bool FImpacted = false;
};

// A projectile's position: filed for visibility only, so unit scans never find projectiles.
class TMobilePositionProjectile : public TMobilePositionMinimal3D_Orientation3D {
    XAL_CLASS(TMobilePositionProjectile, TMobilePositionMinimal3D_Orientation3D)
public:
    void CreateServiceGrids() override;
};

class TUnitBaliseProjectile : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TUnitBaliseProjectile, TUnitBaliseMinimal3D_Orientation3D)
public:
    TMobilePositionMinimal* CreatePositionMinimal(const TD3DVector& point) override;
};

// Launches projectile effects: one global instance, made with the effect launchers.
class TLauncher_EffetWithCibleInfo : public TSuperXalObject {
    XAL_CLASS(TLauncher_EffetWithCibleInfo, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Both answer the projectile's started effect brain.
    TOrderCerveauSimultane* LaunchProjectile(TEffetDescriptor* descriptor, const TD3DVector& point,
                                             const TD3DVector& orientation, TCibleInfo* cible);
    TOrderCerveauSimultane* LaunchImpact(TEffetDescriptor* descriptor, const TD3DVector& point,
                                         const TD3DVector& orientation, TCibleInfo* cible);
    // A projectile marker at the point in the shooter's camp, on the target's floor, whose
    // effect son ends it with its last effect; the effect runs there with `cible` as parameter.
    // The launch takes `cible`: it dies with the effect (killed at once when nothing runs it).
    TOrderCerveauSimultane* LaunchWithCibleInfo(TEffetDescriptor* descriptor, const TD3DVector& point,
                                                const TD3DVector& orientation, TCibleInfo* cible);

private:
    TLauncher_EffetQDL* FLauncher = nullptr;
};
void CreateCibleInfoLauncher();
void ReleaseCibleInfoLauncher();
TLauncher_EffetWithCibleInfo* GetCibleInfoLauncher();

// Kills the objects given to it after its own children.
class TContainerOrder_WithObjectToKillOnKill : public TContainerOrder {
    XAL_CLASS(TContainerOrder_WithObjectToKillOnKill, TContainerOrder)
public:
    void AddObjectToKill(IIXalKillable* object);
    void OnKill() override;
    void ReleaseResources() override;

private:
    // The first object in place (a projectile's impact has one, every shot), the others after.
    IIXalKillable* FFirst = nullptr;
    std::vector<IIXalKillable*>* FObjects = nullptr;
};

// The root of a projectile's effect: its parameter (the target information) dies with it.
class TEffetImpact : public TEffetDescriptor {
    XAL_CLASS(TEffetImpact, TEffetDescriptor)
public:
    void Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param) override;
    // Not an element of a list: a root only.
    void CreateOrders(TEffetDescriptor*, TContainerOrder*, TEffetContextParam*, TSuperXalObject*) override {}
    void EnumerateRessources(TNewList* list) override;
    bool OwnsItsCibleInfo() const override { return true; }
    TEffetDescriptor* Effet = nullptr;
};

// ---- fixed positions ----

class TXalPosition : public TSuperXalObject {
    XAL_CLASS(TXalPosition, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef self);
    void GetPosition3D(TD3DVector& out) const { out = FPosition; }
    void SetPosition3D(const TD3DVector& v) { FPosition = v; }
    void GetOrientation(TD3DVector& out) const { out = FOrientation; }
    void SetOrientation(const TD3DVector& v) { FOrientation = v; }
    virtual TPlancher* GetPlancher() { return nullptr; }
    // Published read-only: a written value is dropped.
    TPlancher* GetPublishedPlancher() const { return const_cast<TXalPosition*>(this)->GetPlancher(); }
    void SetPublishedPlancher(TPlancher*) {}

protected:
    TD3DVector FPosition{};
    TD3DVector FOrientation{1, 0, 0};
};

class TConcreteXalPosition : public TXalPosition {
    XAL_CLASS(TConcreteXalPosition, TXalPosition)
public:
    // `floor` may be nil: the position then stands on the world floor.
    static TConcreteXalPosition* Create(const TD3DVector& position, TPlancher* floor, const TD3DVector& orientation);
    void ReleaseResources() override;
    // The held floor (nil once it died), else the world floor.
    TPlancher* GetPlancher() override;
    void SetHeldPlancher(TPlancher* floor);

    // A floor carried by a unit in save form (the unit gets an identifier on first need); nil
    // for any other floor.
    TPlancherInfo* GetPlancherInfo();
    TPlancherInfo* GetPublishedPlancherInfo() const { return const_cast<TConcreteXalPosition*>(this)->GetPlancherInfo(); }
    // Holds the carrier's floor of that name when both are found.
    void SetPlancherInfo(TPlancherInfo* info);

private:
    TKillableList_OneKillableXalObject* FPlancher = nullptr;
    TPlancherInfo* FPlancherInfo = nullptr;
};

// ---- children that live elsewhere ----

class TContainerOrderKillableList : public TKillableList {
    XAL_CLASS(TContainerOrderKillableList, TKillableList)
public:
    TXalClassRef MemberClass() const override { return TContainerOrder::StaticClass(); }
    // The order under the cursor.
    TContainerOrder* GetCursorOrder() const;
};

class TContainerOrderWithDistantFils;

class TContainerOrderKillableList_For_TContainerOrderWithDistantFils : public TContainerOrderKillableList {
    XAL_CLASS(TContainerOrderKillableList_For_TContainerOrderWithDistantFils, TContainerOrderKillableList)
public:
    void OnRemove(TKillableXalObject* member) override;
    TContainerOrderWithDistantFils* Owner = nullptr;
    bool Armed = false;
};

// Waits for orders that run under other parents (other units' brains); done when the last
// has ended after its start.
class TContainerOrderWithDistantFils : public TContainerOrder {
    XAL_CLASS(TContainerOrderWithDistantFils, TContainerOrder)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    virtual bool KillsDistantFilsOnKill() { return true; }
    void AddDistantFils(TContainerOrder* order);
    // Arms the wait; finishes at once without a distant child.
    void Start() override;
    void Resume() override { Start(); }
    void CheckEnd();
    void KillDistantFils();
    void OnKill() override;
    int CountDistantFils() const;

protected:
    TContainerOrderKillableList_For_TContainerOrderWithDistantFils* FDistant = nullptr;
};

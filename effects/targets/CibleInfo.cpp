/*
 * Launches shots as small projectile markers and supplies the orders and positions their effects
 * rely on. LaunchWithCibleInfo makes the marker, gives it a son with a brain, hands the effect to
 * a launcher with the target information as parameter, then starts the brain. The target
 * information is taken over by the launch: it dies through an order that kills its registered
 * objects, or at once when there is no brain. Links to units and floors go through holder objects,
 * so they can be asked after the target has died. The distant-children order counts orders
 * parented elsewhere and finishes only once it has been armed and its list is empty.
 */
#include "effects/targets/CibleInfo.h"

#include <utility>
#include <vector>

#include "effects/EffectsContext.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/object/XalTypeInfo.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TCibleInfo)
XAL_IMPLEMENT_CLASS(TMobilePositionProjectile)
XAL_IMPLEMENT_CLASS(TUnitBaliseProjectile)
XAL_IMPLEMENT_CLASS(TLauncher_EffetWithCibleInfo)
XAL_IMPLEMENT_CLASS(TContainerOrder_WithObjectToKillOnKill)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetImpact)
void TEffetImpact::BindProperties(TPropertyBinder<TEffetImpact>& b) { b.prop("Effet", &TEffetImpact::Effet); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalPosition)
void TXalPosition::BindProperties(TPropertyBinder<TXalPosition>& b) {
    b.prop("Plancher", &TXalPosition::GetPublishedPlancher, &TXalPosition::SetPublishedPlancher);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TConcreteXalPosition)
void TConcreteXalPosition::BindProperties(TPropertyBinder<TConcreteXalPosition>& b) {
    // Reading this property can change the world: the getter may give the carrier unit an
    // identifier. Writing it hands the info object over to the position.
    b.prop("PlancherInfo", &TConcreteXalPosition::GetPublishedPlancherInfo,
           &TConcreteXalPosition::SetPlancherInfo);
}
XAL_IMPLEMENT_CLASS(TContainerOrderKillableList)
XAL_IMPLEMENT_CLASS(TContainerOrderKillableList_For_TContainerOrderWithDistantFils)
XAL_IMPLEMENT_CLASS(TContainerOrderWithDistantFils)

// ---------------------------------------------------------------------------------------------
// Target information

TCibleInfo* TCibleInfo::Create(TunitBalise* shooter, TXalClassRef cls) {
    // Without a class the plain TCibleInfo is made, whose Impact only sets a flag. A class that
    // does not derive from TCibleInfo gives nullptr.
    TXalClassRef c = cls ? cls : TCibleInfo::StaticClass();
    auto* info = dynamic_cast<TCibleInfo*>(static_cast<TSuperXalObject*>(c->Create()));
    if (!info) return nullptr;
    if (shooter) {
        info->FShooter = XalNew<TFormationList_OneUnitBalise>();
        info->FShooter->SetUnitBalise(shooter);
    }
    return info;
}

TunitBalise* TCibleInfo::GetShooter() const { return FShooter ? FShooter->GetUnitBalise() : nullptr; }

void TCibleInfo::OnKill() {
    TKillableSuperXalObject::OnKill();
    // The holder is killed, not the shooter. OnKill and ReleaseResources both do this, and
    // clearing the pointer makes the second one a no-op.
    if (FShooter) FShooter->Kill();
    FShooter = nullptr;
}

void TCibleInfo::ReleaseResources() {
    if (FShooter) FShooter->Kill();
    FShooter = nullptr;
    TKillableSuperXalObject::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Projectiles

void TMobilePositionProjectile::CreateServiceGrids() {
    TMobilePositionMinimal3D_Orientation3D::CreateServiceGrids();
    TServiceGrid::CreateFor<TServiceGridGWforVisibility>(this);
}

// Replaces the default position of the marker, which is how a projectile gets the visibility grid
// made in TMobilePositionProjectile::CreateServiceGrids.
TMobilePositionMinimal* TUnitBaliseProjectile::CreatePositionMinimal(const TD3DVector& point) {
    return TMobilePosition::CreateAt<TMobilePositionProjectile>(this, point);
}

void TLauncher_EffetWithCibleInfo::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FLauncher = XalNew<TLauncher_EffetQDL>();
}

void TLauncher_EffetWithCibleInfo::ReleaseResources() {
    XalFreeAndNil(FLauncher);
    TSuperXalObject::ReleaseResources();
}

TOrderCerveauSimultane* TLauncher_EffetWithCibleInfo::LaunchWithCibleInfo(TEffetDescriptor* descriptor,
                                                                          const TD3DVector& point,
                                                                          const TD3DVector& orientation,
                                                                          TCibleInfo* cible) {
    // Everything taken from `cible` is optional: without it, or once its shooter is gone, the
    // marker is made with no camp.
    TunitBalise* shooter = cible ? cible->GetShooter() : nullptr;
    TCamp* camp = shooter ? shooter->GetCamp() : nullptr;
    auto* marker = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseProjectile>(point, camp, orientation);
    TMobilePosition* position = marker->GetMobilePosition();
    TMobile* son = nullptr;
    TOrderCerveauSimultane* brain = nullptr;
    if (position) {
        // The marker goes on the target's floor, not the shooter's, and this happens before the
        // son and its brain exist.
        position->SetPlancher(cible ? cible->GetCiblePlancher() : nullptr);
        son = position->CreateSon<TMobileSon_WithOrderCerveauAutoKillUnitBalise>();
        brain = son->GetOrderCerveau();
    }
    // The launch owns `cible` even when it fails, so it is killed here. A caller that gets nullptr
    // must not touch it again.
    if (!brain) {
        if (cible) cible->Kill();
        return nullptr;
    }
    if (cible) cible->SetProjectileMobile(position);
    // One launcher serves every shot, so the descriptor is set again right before each launch.
    FLauncher->SetEffet(descriptor);
    // TEffetImpact answers true to OwnsItsCibleInfo and registers the parameter in a holder of its
    // own. A second holder here would kill the same object twice.
    if (cible && !(descriptor && descriptor->OwnsItsCibleInfo())) {
        // The effect does not free the shot: an order of the launch holds it until the effect ends.
        auto* holder = TContainerOrder::CreateWithPere<TContainerOrder_WithObjectToKillOnKill>(brain);
        holder->AddObjectToKill(cible);
        FLauncher->LaunchUnder(son, nullptr, holder, cible);
    } else {
        FLauncher->LaunchOnBrain(son, nullptr, cible);
    }
    // Started last, after the effect has been handed over, because the son ends the marker with
    // its last effect.
    brain->Launch();
    return brain;
}

TOrderCerveauSimultane* TLauncher_EffetWithCibleInfo::LaunchProjectile(TEffetDescriptor* descriptor,
                                                                       const TD3DVector& point,
                                                                       const TD3DVector& orientation,
                                                                       TCibleInfo* cible) {
    // Same path as LaunchImpact, including the transfer of `cible`; what differs in flight comes
    // from the descriptor and the target information passed in.
    return LaunchWithCibleInfo(descriptor, point, orientation, cible);
}

TOrderCerveauSimultane* TLauncher_EffetWithCibleInfo::LaunchImpact(TEffetDescriptor* descriptor,
                                                                   const TD3DVector& point,
                                                                   const TD3DVector& orientation, TCibleInfo* cible) {
    return LaunchWithCibleInfo(descriptor, point, orientation, cible);
}

void CreateCibleInfoLauncher() {
    // A reference to the context's slot, so the assignment below fills the context itself. Calling
    // this twice keeps the first launcher.
    TLauncher_EffetWithCibleInfo*& l = EffectsContext().CibleInfoLauncher;
    if (!l) l = XalNew<TLauncher_EffetWithCibleInfo>();
}

void ReleaseCibleInfoLauncher() { XalFreeAndNil(EffectsContext().CibleInfoLauncher); }

TLauncher_EffetWithCibleInfo* GetCibleInfoLauncher() { return EffectsContext().CibleInfoLauncher; }

// ---------------------------------------------------------------------------------------------
// Objects killed with an order; the impact root

void TContainerOrder_WithObjectToKillOnKill::AddObjectToKill(IIXalKillable* object) {
    // Null is accepted because TEffetImpact::Launch passes the result of a cast, which is null for
    // a missing or non-killable parameter.
    if (!object) return;
    if (!FFirst) {
        FFirst = object;
        return;
    }
    // The vector is made only for a second object. Adding A, B and C gives FFirst = A and FObjects
    // = {B, C}, and OnKill kills them in that same order.
    if (!FObjects) FObjects = new std::vector<IIXalKillable*>();
    FObjects->push_back(object);
}

void TContainerOrder_WithObjectToKillOnKill::OnKill() {
    TContainerOrder::OnKill();
    // Both fields are emptied before the first Kill, so a kill that leads back to this order finds
    // nothing left to kill or delete.
    IIXalKillable* first = std::exchange(FFirst, nullptr);
    std::vector<IIXalKillable*>* objects = std::exchange(FObjects, nullptr);
    if (first) first->Kill();
    if (!objects) return;
    for (IIXalKillable* o : *objects) o->Kill();
    delete objects;
}

void TContainerOrder_WithObjectToKillOnKill::ReleaseResources() {
    // Forgets the objects without killing them; killing is done by OnKill alone.
    FFirst = nullptr;
    delete FObjects;
    FObjects = nullptr;
    TContainerOrder::ReleaseResources();
}

void TEffetImpact::Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context,
                          TSuperXalObject* param) {
    // The effect runs under this holder instead of directly under `order`, so its orders go before
    // the parameter they use. The parameter is registered even when Effet is null.
    auto* o = TContainerOrder::CreateWithPere<TContainerOrder_WithObjectToKillOnKill>(order);
    o->AddObjectToKill(dynamic_cast<IIXalKillable*>(param));
    if (Effet) Effet->Launch(o, mobile, context, param);
}

void TEffetImpact::EnumerateRessources(TNewList* list) {
    if (Effet) Effet->EnumerateRessources(list);
}

// ---------------------------------------------------------------------------------------------
// Fixed positions

void TXalPosition::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TXalPosition>()
        .field("Position3D", TXalExtraKind::Vector, &TXalPosition::FPosition)
        .field("Orientation", TXalExtraKind::Vector, &TXalPosition::FOrientation);
}

TConcreteXalPosition* TConcreteXalPosition::Create(const TD3DVector& position, TPlancher* floor,
                                                   const TD3DVector& orientation) {
    auto* p = XalNew<TConcreteXalPosition>();
    p->FPosition = position;
    p->FOrientation = orientation;
    // With a null floor no holder is made, and that absence is what later makes GetPlancher answer
    // the world floor.
    p->SetHeldPlancher(floor);
    return p;
}

void TConcreteXalPosition::ReleaseResources() {
    if (FPlancher) FPlancher->Kill();
    FPlancher = nullptr;
    XalFreeAndNil(FPlancherInfo);
    TXalPosition::ReleaseResources();
}

void TConcreteXalPosition::SetHeldPlancher(TPlancher* floor) {
    // Null is ignored rather than clearing the held floor, so an existing floor can be replaced
    // but not removed through here.
    if (!floor) return;
    if (!FPlancher) FPlancher = XalNew<TKillableList_OneKillableXalObject>();
    FPlancher->SetObject(floor);
}

TPlancher* TConcreteXalPosition::GetPlancher() {
    // The test is on the holder, not on the floor. Once a held floor has died the answer is
    // nullptr and does not fall back to the world floor.
    if (FPlancher) return static_cast<TPlancher*>(FPlancher->GetObject());
    return WorldContext().WorldFloor;
}

TPlancherInfo* TConcreteXalPosition::GetPlancherInfo() {
    TPlancher* floor = FPlancher ? static_cast<TPlancher*>(FPlancher->GetObject()) : nullptr;
    auto* carrier = floor ? dynamic_cast<TunitBalise*>(floor->Porteur) : nullptr;
    if (!carrier) return nullptr;
    TUnitIdDatabase* db = GetUnitIdDatabase();
    // The identifier is made on first need and registered at once, so that SetPlancherInfo can
    // find the carrier again through the database.
    if (!carrier->GetUnitID() && db) {
        if (TUnitID* id = db->NewUnitID()) {
            carrier->SetUnitID(id);
            db->Register(id, carrier);
        }
    }
    if (!FPlancherInfo) FPlancherInfo = XalNew<TPlancherInfo>();
    // The same info object is refilled at each call, and it stays owned by this position. The old
    // identifier is freed first; it remains null if the carrier still has none.
    XalFreeAndNil(FPlancherInfo->PorteurId);
    if (const TUnitID* id = carrier->GetUnitID()) {
        // A copy of the identifier, so freeing it at the next call leaves the carrier's own
        // untouched.
        FPlancherInfo->PorteurId = XalNew<TUnitID>();
        FPlancherInfo->PorteurId->PlayerID = id->PlayerID;
        FPlancherInfo->PorteurId->UnitIndex = id->UnitIndex;
    }
    FPlancherInfo->NomPlancher = floor->Nom;
    return FPlancherInfo;
}

void TConcreteXalPosition::SetPlancherInfo(TPlancherInfo* info) {
    if (!info) return;
    // The position takes ownership of `info` and frees the one it replaces. Being given back its
    // own object must skip the free, or `info` would be used after it below.
    if (info != FPlancherInfo) {
        XalFree(FPlancherInfo);
        FPlancherInfo = info;
    }
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TunitBalise* carrier = (info->PorteurId && db) ? db->FindUnit(info->PorteurId) : nullptr;
    auto* generic = dynamic_cast<TUnitBaliseGeneric*>(carrier);
    // If the database, the carrier or the named floor is not found, the floor held so far stays in
    // place.
    if (TPlancher* f = generic ? generic->FindPlancher(info->NomPlancher) : nullptr) SetHeldPlancher(f);
}

// ---------------------------------------------------------------------------------------------
// Distant children

TContainerOrder* TContainerOrderKillableList::GetCursorOrder() const {
    return dynamic_cast<TContainerOrder*>(GetCurrent());
}

void TContainerOrderKillableList_For_TContainerOrderWithDistantFils::OnRemove(TKillableXalObject* member) {
    TContainerOrderKillableList::OnRemove(member);
    // Removals before Start, or after OnKill has disarmed the list, do not reach the owner.
    if (Armed && Owner) Owner->CheckEnd();
}

void TContainerOrderWithDistantFils::AfterConstruction() {
    TContainerOrder::AfterConstruction();
    FDistant = XalNew<TContainerOrderKillableList_For_TContainerOrderWithDistantFils>();
    FDistant->Owner = this;
}

void TContainerOrderWithDistantFils::ReleaseResources() {
    if (FDistant) {
        // Disarmed and detached before the kill, so that emptying the list cannot call CheckEnd on
        // an order being released.
        FDistant->Armed = false;
        FDistant->Owner = nullptr;
        FDistant->Kill();
        FDistant = nullptr;
    }
    TContainerOrder::ReleaseResources();
}

void TContainerOrderWithDistantFils::AddDistantFils(TContainerOrder* order) {
    if (FDistant && order) FDistant->AddLast(order);
}

int TContainerOrderWithDistantFils::CountDistantFils() const { return FDistant ? FDistant->Count() : 0; }

void TContainerOrderWithDistantFils::Start() {
    if (!FDistant) return;
    // Armed before the emptiness test: children that ended earlier went unnoticed, so this test
    // stands in for their missed CheckEnd.
    FDistant->Armed = true;
    if (FDistant->IsEmpty()) Finish();
}

void TContainerOrderWithDistantFils::CheckEnd() {
    if (IsOrderGone(this)) return;
    // With two children, the first removal leaves one and nothing happens; the second leaves the
    // list empty and the order finishes.
    if (FDistant && FDistant->IsEmpty()) Finish();
}

void TContainerOrderWithDistantFils::KillDistantFils() {
    if (!FDistant) return;
    // Starts again from the head each turn, because a kill removes entries and would upset a
    // running cursor.
    while (!FDistant->IsEmpty()) {
        FDistant->First();
        TContainerOrder* o = FDistant->GetCursorOrder();
        // Taken out by hand, so that progress does not depend on killing an order that is already
        // dying.
        if (!o || o->IsDying()) {
            FDistant->RemoveCurrent();
            continue;
        }
        o->Kill();  // leaves the list through its holder
    }
}

void TContainerOrderWithDistantFils::OnKill() {
    if (FDistant) {
        // Disarmed first, otherwise the last removal below would call Finish on an order being
        // killed.
        FDistant->Armed = false;
        if (KillsDistantFilsOnKill()) KillDistantFils();
        else FDistant->Clear();
    }
    TContainerOrder::OnKill();
}

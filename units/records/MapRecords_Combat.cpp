/*
 * Stores three things a fight leaves in motion, projectiles in flight, a unit's animation requests
 * and the effects running on it, and sets them going again on load. Storing walks the live order
 * trees and keeps what names each part: units by their save records, weapons and effects by their
 * data names, floors by carrier and name. Loading does not copy the trees back: it launches the
 * effect afresh through a launcher, then overwrites its times with the saved ones. References to
 * other units wait for AfterStore when saving and LinkReferences when loading, since their records
 * or objects may not exist earlier. Requests and spells are neither stored nor restored for a unit
 * whose GetIsReseau is true.
 */
#include "units/records/MapRecords_Combat.h"

#include <vector>

#include <cstdio>
#include <sstream>

#include "effects/descriptors/Launchers.h"
#include "effects/movement/EffetProjectile.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "effects/targets/CibleInfo.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/weapons/WeaponCibleInfo.h"
#include "units/weapons/WeaponDamageApplicator.h"
#include "units/weapons/WeaponDescriptor.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"
#include "world/trajectory/Trajectoire.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunProjectile)
void TNWSaveKardunProjectile::BindProperties(TPropertyBinder<TNWSaveKardunProjectile>& b) {
    // The weapon and the shot's class are kept as names, the units as references to their records;
    // LinkReferences turns both back into live objects.
    b.prop("Weapon", &TNWSaveKardunProjectile::Weapon);
    b.prop("CibleInfo", &TNWSaveKardunProjectile::CibleInfo);
    b.prop("Shooter", &TNWSaveKardunProjectile::Shooter);
    b.prop("Cible", &TNWSaveKardunProjectile::Cible);
    b.prop("Camp", &TNWSaveKardunProjectile::Camp);
    b.prop("ShooterCamp", &TNWSaveKardunProjectile::ShooterCamp);
    b.prop("CiblePosition_X", &TNWSaveKardunProjectile::CiblePosition_X);
    b.prop("CiblePosition_Y", &TNWSaveKardunProjectile::CiblePosition_Y);
    b.prop("CiblePosition_Z", &TNWSaveKardunProjectile::CiblePosition_Z);
    b.prop("P0_X", &TNWSaveKardunProjectile::P0_X);
    b.prop("P0_Y", &TNWSaveKardunProjectile::P0_Y);
    b.prop("P0_Z", &TNWSaveKardunProjectile::P0_Z);
    b.prop("P1_X", &TNWSaveKardunProjectile::P1_X);
    b.prop("P1_Y", &TNWSaveKardunProjectile::P1_Y);
    b.prop("P1_Z", &TNWSaveKardunProjectile::P1_Z);
    b.prop("P2_X", &TNWSaveKardunProjectile::P2_X);
    b.prop("P2_Y", &TNWSaveKardunProjectile::P2_Y);
    b.prop("P2_Z", &TNWSaveKardunProjectile::P2_Z);
    b.prop("P3_X", &TNWSaveKardunProjectile::P3_X);
    b.prop("P3_Y", &TNWSaveKardunProjectile::P3_Y);
    b.prop("P3_Z", &TNWSaveKardunProjectile::P3_Z);
    // With Y and Z at zero, the default of 1 makes the heading (1, 0, 0), so a record that says
    // none still has a direction.
    b.prop("Orientation_X", &TNWSaveKardunProjectile::Orientation_X).def(1.0);
    b.prop("Orientation_Y", &TNWSaveKardunProjectile::Orientation_Y);
    b.prop("Orientation_Z", &TNWSaveKardunProjectile::Orientation_Z);
    // A negative start means there is no flight to resume: LinkReferences launches nothing for it.
    b.prop("StartTime", &TNWSaveKardunProjectile::StartTime).def(-1.0);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunSpell)
void TNWSaveKardunSpell::BindProperties(TPropertyBinder<TNWSaveKardunSpell>& b) {
    b.prop("Effet", &TNWSaveKardunSpell::Effet);
    b.prop("Timers", &TNWSaveKardunSpell::Timers);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunRequest)
void TNWSaveKardunRequest::BindProperties(TPropertyBinder<TNWSaveKardunRequest>& b) {
    b.prop("Kind", &TNWSaveKardunRequest::Kind);
    b.prop("Cible", &TNWSaveKardunRequest::Cible);
    // The list belongs to the request but the unit records in it do not, so freeing a request must
    // leave those records alone.
    b.prop("Units", &TNWSaveKardunRequest::Units).owned().items(TXalItemOwnership::Refers);
    b.prop("Position_X", &TNWSaveKardunRequest::Position_X);
    b.prop("Position_Y", &TNWSaveKardunRequest::Position_Y);
    b.prop("Position_Z", &TNWSaveKardunRequest::Position_Z);
    b.prop("PorteurPlancher", &TNWSaveKardunRequest::PorteurPlancher);
    b.prop("NomPlancher", &TNWSaveKardunRequest::NomPlancher);
    b.prop("Action", &TNWSaveKardunRequest::Action);
    b.prop("Done", &TNWSaveKardunRequest::Done);
}

void TNWSaveKardunRequest::ReleaseResources() {
    // Frees what the bindings mark as owned, here the Units list, before the base class releases
    // its part. A new owned field is covered once it is bound as owned.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

namespace {
// The flight order under `order`, depth first; nil when none.
TOrder_NewEffet_EffetProjectileDefaut* CombatFindFlight(TContainerOrder* order) {
    // A dead order hides its whole branch: its sons are not searched even if one of them is a
    // flight.
    if (!order || order->IsXalDead()) return nullptr;
    if (auto* f = dynamic_cast<TOrder_NewEffet_EffetProjectileDefaut*>(order)) return f;
    // The first match in son order wins, so a marker is taken to run one flight.
    for (int i = 0; i < order->CountFils(); ++i)
        if (TOrder_NewEffet_EffetProjectileDefaut* f = CombatFindFlight(order->GetFils(i))) return f;
    return nullptr;
}

// The flight a projectile's marker runs: on the effect son of its position.
TOrder_NewEffet_EffetProjectileDefaut* CombatFlightOf(TunitBalise* marker) {
    TMobilePosition* position = marker ? marker->GetMobilePosition() : nullptr;
    TXalList* sons = position ? position->GetSons() : nullptr;
    // The sons are the list's nodes.
    for (TXalListNode* n = sons ? sons->Head() : nullptr; n; n = n->GetNext())
        if (TOrder_NewEffet_EffetProjectileDefaut* f = CombatFindFlight(static_cast<TMobile*>(n)->PeekOrderCerveau())) return f;
    return nullptr;
}

// The shot is what the flight follows as its trajectory. Nil goes in and comes out as nil here and
// in the helpers around it, so flight, shot and weapon can be looked up in a chain and tested once
// at the end.
TCibleInfoWithPositionAndUnitBaliseCible* CombatShotOf(TOrder_NewEffet_EffetProjectileDefaut* flight) {
    auto* shot = flight ? dynamic_cast<TCibleInfoWithPositionAndUnitBaliseCible*>(flight->FTrajectoire) : nullptr;
    return shot && !shot->IsXalDead() ? shot : nullptr;
}

// The weapon is reached through the shot's damage applicator; a shot without one, or whose
// descriptor is no projectile weapon, gives nil and is not saved as a flight.
TWeaponDescriptor_Projectile* CombatWeaponOf(TCibleInfoWithPositionAndUnitBaliseCible* shot) {
    TWeaponDamageApplicator* applicator = shot ? shot->GetApplicator() : nullptr;
    return applicator ? dynamic_cast<TWeaponDescriptor_Projectile*>(applicator->Descriptor) : nullptr;
}

// A dying or dead unit gives nil, so no saved reference leads to a unit that is on its way out. A
// unit that carries no position record yet gives nil as well, which is why shooter and target are
// asked for late.
TNWSaveKardunPosition* CombatRecordOf(TunitBalise* unit) {
    if (!unit || unit->IsDying() || unit->IsXalDead()) return nullptr;
    return dynamic_cast<TNWSaveKardunPosition*>(unit->GetSaveRecordField());
}

// The loading side of CombatRecordOf: the object a record rebuilt, or nil when it rebuilt none or
// the unit is already dying or dead.
TunitBalise* CombatLiveUnitOf(TNWSaveKardunPosition* record) {
    auto* unit = record ? dynamic_cast<TunitBalise*>(record->GetObject()) : nullptr;
    return unit && !unit->IsDying() && !unit->IsXalDead() ? unit : nullptr;
}

void CombatPutPoint(float& x, float& y, float& z, const TD3DVector& p) { x = p.x, y = p.y, z = p.z; }

// Gives the form the saved kinds are compared in: TAnimStateRequestAction becomes
// AnimStateRequestAction. Just the first letter is dropped, and a name without a leading T stays
// whole. Renaming one of these classes therefore changes what is saved, and the literals in the
// restoring code must follow.
std::string CombatClassWithoutT(const TSuperXalObject* o) {
    const std::string name = o->ClassName();
    return !name.empty() && name[0] == 'T' ? name.substr(1) : name;
}

// A floor in save form: its carrier's record and its name; the world's is named "_GameWorld_"
// without carrier, and nil is nothing at all.
constexpr const char* kWorldFloorName = "_GameWorld_";

// Both outputs are cleared first, so a floor that cannot be named leaves no trace of an earlier
// one.
void CombatPutFloor(TPlancher* floor, TNWSaveKardunPosition*& carrier, std::string& name) {
    carrier = nullptr;
    name.clear();
    if (!floor) return;
    if (floor == WorldContext().WorldFloor) {
        name = kWorldFloorName;
        return;
    }
    // A floor whose carrier has no record keeps an empty name too: a name without its carrier
    // could not be looked up on load.
    carrier = CombatRecordOf(dynamic_cast<TunitBalise*>(floor->Porteur));
    if (carrier) name = floor->Nom;
}

// The world's name is tested before the carrier because it is saved without one. A nil carrier
// with another name, or with an empty one, gives nil.
TPlancher* CombatTakeFloor(TNWSaveKardunPosition* carrier, const std::string& name) {
    if (name == kWorldFloorName) return WorldContext().WorldFloor;
    auto* unit = carrier ? dynamic_cast<TUnitBaliseGeneric*>(carrier->GetObject()) : nullptr;
    return unit ? unit->FindPlancher(name) : nullptr;
}

// The queue a unit is built with: one follow-formation request.
bool CombatIsBuiltQueue(const std::vector<TAnimStateRequest*>& queue) {
    // Such a queue is not worth saving: the record's list stays nil and the rebuilt unit keeps the
    // queue it is born with. A single request of another class, or two requests, is saved.
    return queue.size() == 1 && dynamic_cast<TAnimStateRequestFollowFormation*>(queue.front());
}

// Kind and Done are kept for each request, the other fields just for the classes that use them;
// the rest stay as the record was built.
TNWSaveKardunRequest* CombatStoreRequest(TAnimStateRequest* request) {
    auto* r = XalNew<TNWSaveKardunRequest>();
    r->Kind = CombatClassWithoutT(request);
    r->Done = request->IsDone();
    if (auto* shoot = dynamic_cast<TAnimStateRequestShootEnnemy*>(request)) {
        r->Cible = CombatRecordOf(shoot->GetCible());
        // The last known place is kept beside the target, so the request still has somewhere to
        // aim at when the target has no record or is gone on load.
        CombatPutPoint(r->Position_X, r->Position_Y, r->Position_Z, shoot->GetLastPosition());
        CombatPutFloor(shoot->GetLastPlancher(), r->PorteurPlancher, r->NomPlancher);
    } else if (auto* at = dynamic_cast<TAnimStateRequestShootPosition*>(request)) {
        CombatPutPoint(r->Position_X, r->Position_Y, r->Position_Z, at->GetPosition());
        CombatPutFloor(at->GetPlancher(), r->PorteurPlancher, r->NomPlancher);
    } else if (auto* use = dynamic_cast<TAnimStateRequestUtilise*>(request)) {
        r->Units = XalNew<TNewList>();
        TFormationList* others = use->GetUnits();
        // Units without a record are left out here. The list may end up empty, and the request
        // then comes back as nil.
        for (int i = 0; others && i < others->Count(); ++i)
            if (TNWSaveKardunPosition* other = CombatRecordOf(others->GetUnitAt(i))) r->Units->Add(other);
    } else if (auto* action = dynamic_cast<TAnimStateRequestAction*>(request)) {
        r->Action = GetQDLName(action->GetAction());
    }
    return r;
}

// The request again; nil for one that names nothing any more (a use of units all gone).
TAnimStateRequest* CombatRestoreRequest(TNWSaveKardunRequest* r, TunitBalise* unit) {
    // Place and floor are worked out before the kind is known; kinds that do not use them ignore
    // the result.
    const TD3DVector position{r->Position_X, r->Position_Y, r->Position_Z};
    TPlancher* floor = CombatTakeFloor(r->PorteurPlancher, r->NomPlancher);
    if (r->Kind == "AnimStateRequestFollowFormation") return TAnimStateRequestFollowFormation::Create();
    if (r->Kind == "AnimStateRequestShootEnnemy") {
        // A target that is gone goes in as nil. The saved place is put back before UpdateCible
        // runs, so the update already finds it there.
        auto* shoot = TAnimStateRequestShootEnnemy::Create(CombatLiveUnitOf(r->Cible), unit);
        shoot->RestoreLastPlace(position, floor);
        shoot->UpdateCible();
        return shoot;
    }
    if (r->Kind == "AnimStateRequestShootPosition") return TAnimStateRequestShootPosition::Create(position, floor);
    if (r->Kind == "AnimStateRequestUtilise") {
        // The request is made with the first unit still alive, and the later ones join it. With
        // three saved units of which the first is gone, the second goes to Create and the third to
        // AddUnit; with none alive it stays nil and the caller drops it.
        TAnimStateRequestUtilise* use = nullptr;
        for (int i = 0; r->Units && i < r->Units->GetCount(); ++i) {
            TunitBalise* other = CombatLiveUnitOf(static_cast<TNWSaveKardunPosition*>(
                static_cast<TSuperXalObject*>(r->Units->GetItem(i))));
            if (!other) continue;
            if (!use) use = TAnimStateRequestUtilise::Create(unit, other);
            else use->AddUnit(other);
        }
        return use;
    }
    if (r->Kind == "AnimStateRequestAction") {
        TQDLDatabase* db = TQDLDatabase::Global();
        // An action is found again by its data name. An empty name, or one the database does not
        // know, drops the request instead of making one without an action.
        TSuperXalObject* named = db && !r->Action.empty() ? db->FindObject(r->Action) : nullptr;
        if (!named) return nullptr;
        auto* action = TAnimStateRequestAction::Create(named);
        if (r->Done) action->SetDone();
        return action;
    }
    // An unknown kind costs that one request; the others in the queue are still restored.
    SendDebugMessage("Saved game : a request of an unknown kind (" + r->Kind + ") is left out");
    return nullptr;
}
}  // namespace

void StoreUnitRequests(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    // A record can be stored into twice, so the former list goes first: its items, then the list
    // itself. It stays nil when there is nothing particular to save.
    XalFreeOwnedItems(record->Requests);
    XalFreeAndNil(record->Requests);
    TAnimStateRequestor* requestor = unit && !unit->GetIsReseau() ? AnimStateRequestorOf(unit) : nullptr;
    if (!requestor || CombatIsBuiltQueue(requestor->GetRequests())) return;
    record->Requests = XalNew<TNewList>();
    for (TAnimStateRequest* request : requestor->GetRequests()) {
        TNWSaveKardunRequest* r = CombatStoreRequest(request);
        // Add puts the request in the list and AdoptItem makes the list its owner; without the
        // second call the freeing of owned items would pass it over.
        record->Requests->Add(r);
        record->Requests->AdoptItem(r);
    }
}

void RestoreUnitRequests(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    TAnimStateRequestor* requestor = unit && !unit->GetIsReseau() ? AnimStateRequestorOf(unit) : nullptr;
    // No saved list means the unit keeps the queue it was built with, which is different from a
    // saved list whose requests have all gone.
    if (!requestor || !record->Requests) return;
    // The new queue is gathered in saved order and handed over whole. Requests that come back nil
    // simply close up the gap.
    std::vector<TAnimStateRequest*> queue;
    for (int i = 0; i < record->Requests->GetCount(); ++i)
        if (auto* r = dynamic_cast<TNWSaveKardunRequest*>(static_cast<TSuperXalObject*>(record->Requests->GetItem(i))))
            if (TAnimStateRequest* request = CombatRestoreRequest(r, unit)) queue.push_back(request);
    // The queue never stays empty.
    if (queue.empty()) queue.push_back(TAnimStateRequestFollowFormation::Create());
    requestor->RestoreRequests(queue);
}

// Gives nil for anything but a projectile that has taken its first step and whose path can be
// saved. The checks come before CreateFor, so a refused marker gets no record at all.
TNWSaveKardunProjectile* TNWSaveKardunProjectile::MakeFor(TunitBalise* marker) {
    if (!dynamic_cast<TUnitBaliseProjectile*>(marker)) return nullptr;
    TOrder_NewEffet_EffetProjectileDefaut* flight = CombatFlightOf(marker);
    TCibleInfoWithPositionAndUnitBaliseCible* shot = CombatShotOf(flight);
    // A weapon found here implies a shot and a flight, as each was reached through the other; that
    // is why flight is read below without its own test.
    TWeaponDescriptor_Projectile* weapon = CombatWeaponOf(shot);
    // Not yet flying: its first step, where it starts, is still to come.
    if (!weapon || !weapon->EffetProjectile || !flight->_Published_NotFirstTimer) return nullptr;
    // Two sorts of path can be written down: a straight line, given by its ends, and a curve given
    // by four control points. An arc that has no curve yet is refused, since there would be no
    // points to save.
    if (!dynamic_cast<TCibleInfo_Classique_Position_TrajectoireLineaire*>(shot) &&
        !(dynamic_cast<TCibleInfoWithITrajectoire*>(shot) && static_cast<TCibleInfoWithITrajectoire*>(shot)->GetCurve()))
        return nullptr;
    auto* r = TSaveKardunObject::CreateFor<TNWSaveKardunProjectile>(marker);
    r->StoreFrom(marker);
    return r;
}

void TNWSaveKardunProjectile::StoreFrom(TSuperXalObject* o) {
    // The base part stores place and floor before the flight is looked at. If the shot or its
    // weapon cannot be found, the record keeps that part alone.
    TNWSaveKardunPosition::StoreFrom(o);
    auto* marker = dynamic_cast<TunitBalise*>(o);
    TOrder_NewEffet_EffetProjectileDefaut* flight = CombatFlightOf(marker);
    TCibleInfoWithPositionAndUnitBaliseCible* shot = CombatShotOf(flight);
    TWeaponDescriptor_Projectile* weapon = CombatWeaponOf(shot);
    if (!shot || !weapon) return;
    Weapon = GetQDLName(weapon);
    CibleInfo = CombatClassWithoutT(shot);
    // The marker's camp and the shooter's are kept apart, and LinkReferences gives each back to
    // its own holder.
    Camp = marker->GetCamp();
    ShooterCamp = shot->GetShooterCamp();
    TD3DVector v{};
    marker->GetOrientation(v);
    CombatPutPoint(Orientation_X, Orientation_Y, Orientation_Z, v);
    shot->GetCiblePosition(v);
    CombatPutPoint(CiblePosition_X, CiblePosition_Y, CiblePosition_Z, v);
    if (auto* line = dynamic_cast<TCibleInfo_Classique_Position_TrajectoireLineaire*>(shot)) {
        // The start is enough for a line: its other end is the aimed position stored just above,
        // and P1 to P3 are not used.
        CombatPutPoint(P0_X, P0_Y, P0_Z, line->GetStart());
    } else if (auto* arc = dynamic_cast<TCibleInfoWithITrajectoire*>(shot); arc && arc->GetCurve()) {
        const TFourPointCurve* c = arc->GetCurve();
        CombatPutPoint(P0_X, P0_Y, P0_Z, c->GetControlPoint(0));
        CombatPutPoint(P1_X, P1_Y, P1_Z, c->GetControlPoint(1));
        CombatPutPoint(P2_X, P2_Y, P2_Z, c->GetControlPoint(2));
        CombatPutPoint(P3_X, P3_Y, P3_Z, c->GetControlPoint(3));
    }
    // The start is kept as the flight's own start time, not as the time elapsed, and goes back
    // unchanged through RestoreStartTime.
    StartTime = flight->GetStartTime();
}

void TNWSaveKardunProjectile::AfterStore() {
    TNWSaveKardunPosition::AfterStore();
    TCibleInfoWithPositionAndUnitBaliseCible* shot =
        CombatShotOf(CombatFlightOf(dynamic_cast<TunitBalise*>(GetLiveObject())));
    // Shooter and target are looked up now because their records may be made after this one; in
    // StoreFrom the answer would depend on the order in which units are saved. Either becomes nil
    // when its unit is dying or gone.
    Shooter = CombatRecordOf(shot ? shot->GetShooter() : nullptr);
    Cible = CombatRecordOf(shot ? shot->GetCibleUnit() : nullptr);
}

// Relaunches the shot once the objects it refers to are rebuilt. The order matters: describe the
// shot, launch it, then move its start time and marker to the saved ones, because the launch
// itself starts the flight as if fired now.
void TNWSaveKardunProjectile::LinkReferences() {
    TNWSaveKardunPosition::LinkReferences();
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* weapon = db && !Weapon.empty() ? dynamic_cast<TWeaponDescriptor_Projectile*>(db->FindObject(Weapon)) : nullptr;
    TLauncher_EffetWithCibleInfo* launcher = GetCibleInfoLauncher();
    // Without the weapon in the data, its effect, a launcher or a valid start there is nothing to
    // fly, and the record rebuilds no projectile.
    if (!weapon || !weapon->EffetProjectile || !launcher || StartTime < 0) return;
    // Both may be nil: a shot outlives its shooter, and one aimed at a place has no target.
    TunitBalise* shooter = CombatLiveUnitOf(Shooter);
    TunitBalise* target = CombatLiveUnitOf(Cible);
    TWeaponDamageApplicator* applicator = weapon->GetDamageApplicator();
    const TD3DVector aim{CiblePosition_X, CiblePosition_Y, CiblePosition_Z};
    const TD3DVector p0{P0_X, P0_Y, P0_Z};
    using TShot = TCibleInfoWithPositionAndUnitBaliseCible;
    TShot* shot = nullptr;
    // The same concrete class is made again from its saved name, the variant aimed at a place or
    // the one aimed at a unit, since the two are separate types.
    if (CibleInfo == "CibleInfo_Classique_Position_TrajectoireLineaire" ||
        CibleInfo == "CibleInfo_Classique_UnitBalise_TrajectoireLineaire") {
        auto* line = CibleInfo == "CibleInfo_Classique_Position_TrajectoireLineaire"
                         ? TShot::Make<TCibleInfo_Classique_Position_TrajectoireLineaire>(shooter, applicator)
                         : TShot::Make<TCibleInfo_Classique_UnitBalise_TrajectoireLineaire>(shooter, applicator);
        // The line's direction and length come out of its two ends as they did at the shot.
        line->SetLine(p0, aim);
        shot = line;
    } else if (CibleInfo == "CibleInfoWithITrajectoire_Position" || CibleInfo == "CibleInfoWithITrajectoire_UnitBalise") {
        // The cast gives both branches of the choice a common pointer type; the compiler does not
        // find the shared base of two sibling classes by itself.
        auto* arc = CibleInfo == "CibleInfoWithITrajectoire_Position"
                        ? static_cast<TCibleInfoWithITrajectoire*>(
                              TShot::Make<TCibleInfoWithITrajectoire_Position>(shooter, applicator))
                        : TShot::Make<TCibleInfoWithITrajectoire_UnitBalise>(shooter, applicator);
        // The saved control points are used as they were, so the arc is not computed anew from
        // where shooter and target stand now.
        auto* curve = XalNew<TFourPointBezierCurve>();
        curve->SetPoints(p0, {P1_X, P1_Y, P1_Z}, {P2_X, P2_Y, P2_Z}, {P3_X, P3_Y, P3_Z});
        arc->SetCurve(curve);
        shot = arc;
    } else {
        SendDebugMessage("Saved game : a projectile of an unknown kind (" + CibleInfo + ") is not relaunched");
        return;
    }
    // The aim is set apart from the path: for an arc the control points describe the flight and
    // this is the place it was aimed at.
    shot->SetCiblePosition(aim);
    if (target) shot->SetCibleUnit(target);
    // The floor the shot aimed at then, wherever its target stands now.
    shot->SetCiblePlancher(FloorOrWorld());
    // Taken from the record and not from the shooter, who may be gone by now.
    shot->SetShooterCamp(ShooterCamp);
    const TD3DVector at = GetPoint();
    const TD3DVector heading{Orientation_X, Orientation_Y, Orientation_Z};
    TOrderCerveauSimultane* brain = launcher->LaunchProjectile(weapon->EffetProjectile, at, heading, shot);
    // The launch may have ended the flight or the shot at once, so the flight is searched for
    // again and the shot is asked whether it is dead before its mobile is read.
    TOrder_NewEffet_EffetProjectileDefaut* flight = CombatFindFlight(brain);
    TMobilePosition* moved = shot->IsXalDead() ? nullptr : shot->GetProjectileMobile();
    if (!flight || !moved) return;
    // Its first step put it at its start as now: it left when the saved one did, and stands
    // where that one stood.
    flight->RestoreStartTime(StartTime);
    moved->SetPositionAndOrientation(at, heading);
    if (auto* marker = dynamic_cast<TunitBalise*>(moved->GetUnitBalise()); marker && marker->GetCamp() != Camp)
        marker->SetCamp(Camp);
    // The launch made a new marker; the record is tied to it so that the record leads to the
    // flying projectile.
    SetLiveObject(moved->GetUnitBalise());
    SendDebugMessage("Saved game : a shot of " + GetQDLName(weapon) + " flies on from " + std::to_string(int(at.x)) + " " +
                     std::to_string(int(at.y)) + " " + std::to_string(int(at.z)));
}

// Gives nil for a unit that is not a projectile in flight.
TSaveKardunObject* MakeCombatRecord(TunitBalise* unit) { return TNWSaveKardunProjectile::MakeFor(unit); }

// ---- effects others launched on the unit ----

namespace {
// The brain the effects aimed at the unit run under: its model's, else its position's.
TContainerOrder* CombatTargetBrainOf(TunitBalise* unit, TMobile*& mobile) {
    // The mobile is handed back even when it has no brain yet, so that RestoreUnitSpells can ask
    // that same mobile for one. Both are nil for a unit without a position.
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    mobile = p && p->GetModelMobile() ? p->GetModelMobile() : p;
    return mobile ? mobile->PeekOrderCerveau() : nullptr;
}

// Collects a parent before its sons, and sons in their order. Saving and loading rely on this same
// walk to pair times with orders, so changing it would mismatch the saved ones.
void CombatCollectTimed(TContainerOrder* o, std::vector<TOrder_NewEffet_WithTimer*>& out) {
    if (!o || o->IsXalDead()) return;
    if (auto* t = dynamic_cast<TOrder_NewEffet_WithTimer*>(o)) out.push_back(t);
    for (int i = 0; i < o->CountFils(); ++i) CombatCollectTimed(o->GetFils(i), out);
}

// Whether every element of the effect still runs under `copy`: the list order its launch made
// (under the context and effect wrappers) has one child an element.
bool CombatWhollyRunning(TContainerOrder* copy, TEffetDescriptor* effet) {
    // An effect that is not a list has no elements to count and passes as it is.
    auto* list = dynamic_cast<TEffetAvecListEtSupport*>(effet);
    if (!list) return true;
    TContainerOrder* o = copy;
    // Goes down through single-son wrappers to the list order and stops at the first order that is
    // no wrapper. The plain effect order is told by its exact class name, because a cast would
    // also let classes derived from it through.
    while (o && o->CountFils() == 1 &&
           (o == copy || dynamic_cast<TOrderFreeEffetContextParam*>(o) || o->ClassName() == "TOrder_NewEffet"))
        o = o->GetFils(0);
    const int elements = list->EffetList ? list->EffetList->GetCount() : 0;
    // For a list of three elements, three sons under the list order mean the effect is whole; two
    // mean one has ended, and a relaunch would play it again. Having stopped at the copy itself
    // means no list order was found.
    return o && o != copy && o->CountFils() == elements;
}

// Writes one entry per timed order, class, start and due time: an order started at 12.5 and due at
// 14 ends in " 12.5 14;". The buffer of 96 is ample, as a number in this format takes at most 24
// characters.
std::string CombatTimersText(TContainerOrder* root) {
    std::vector<TOrder_NewEffet_WithTimer*> timed;
    CombatCollectTimed(root, timed);
    std::string text;
    char buffer[96];
    for (TOrder_NewEffet_WithTimer* t : timed) {
        // An order that has not had its first turn has no start to save and is written as -1.
        const double start = t->_Published_NotFirstTimer ? t->GetStartTime() : -1;
        // Seventeen digits: the clocks read back to the bit.
        std::snprintf(buffer, sizeof buffer, "%.17g %.17g", start, t->GetPublishedTimerDueTime());
        text += t->ClassName() + " " + buffer + ";";
    }
    return text;
}

// The saved times onto the relaunched tree's timed orders, as long as their classes follow the
// saved ones.
void CombatApplyTimers(TContainerOrder* root, const std::string& text) {
    std::vector<TOrder_NewEffet_WithTimer*> timed;
    CombatCollectTimed(root, timed);
    std::istringstream in(text);
    std::string entry;
    for (TOrder_NewEffet_WithTimer* t : timed) {
        // A text shorter than the tree ends the loop, and the orders left keep the times their
        // launch gave them.
        if (!std::getline(in, entry, ';')) return;
        std::istringstream fields(entry);
        std::string cls;
        double start = -1, due = -1;
        // The first class that differs stops the pairing for good: once the trees diverge, later
        // entries could land on the wrong orders. Orders already matched keep their restored
        // times.
        if (!(fields >> cls >> start >> due) || cls != t->ClassName()) return;
        t->RestoreTimes(start, due);
    }
}
}  // namespace

// The text depends on the tree's walk and class names alone, so it serves any order tree and not
// just the spells below.
std::string TimedOrdersText(TContainerOrder* root) { return CombatTimersText(root); }

void ApplyTimedOrdersText(TContainerOrder* root, const std::string& text) { CombatApplyTimers(root, text); }

void StoreUnitSpells(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    // As with the requests, a second storing replaces the first, and the list stays nil when no
    // effect is kept.
    XalFreeOwnedItems(record->Spells);
    XalFreeAndNil(record->Spells);
    TMobile* mobile = nullptr;
    TContainerOrder* brain = unit && !unit->GetIsReseau() ? CombatTargetBrainOf(unit, mobile) : nullptr;
    for (int i = 0; brain && i < brain->CountFils(); ++i) {
        // The brain also runs orders of other kinds; just the copies placed there by an effect
        // aimed at the unit are of interest.
        auto* copy = dynamic_cast<TOrderNewEffet_FilsDistant*>(brain->GetFils(i));
        // The copy hangs in the target's brain, but its father order is the one that launched it,
        // and that one knows the descriptor of the effect.
        auto* creator = copy && !copy->IsXalDead()
                            ? dynamic_cast<TOrderNewEffet_ForEffetDescriptorSurCible*>(copy->GetPereOrder())
                            : nullptr;
        TEffetDescriptorSurCible* d = creator ? creator->_Published_EffetDescriptorSurCible : nullptr;
        // Only an effect the data name can be named again by the save.
        if (!d || !d->Effet || GetQDLName(d->Effet).empty() || !CombatWhollyRunning(copy, d->Effet)) continue;
        auto* spell = XalNew<TNWSaveKardunSpell>();
        spell->Effet = GetQDLName(d->Effet);
        // The times are read from the copy downwards, the same root they are applied to after the
        // relaunch.
        spell->Timers = TimedOrdersText(copy);
        if (!record->Spells) record->Spells = XalNew<TNewList>();
        record->Spells->Add(spell);
        record->Spells->AdoptItem(spell);
    }
}

void RestoreUnitSpells(TNWSaveKardunUnitBalise* record, TunitBalise* unit) {
    if (!unit || unit->GetIsReseau() || !record->Spells) return;
    TMobile* mobile = nullptr;
    TContainerOrder* brain = CombatTargetBrainOf(unit, mobile);
    // The unit may have nothing running yet, so when peeking finds no brain the mobile is asked
    // for it directly.
    if (!brain && mobile) brain = mobile->GetOrderCerveau();
    TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher();
    if (!brain || !launcher) return;
    for (int i = 0; i < record->Spells->GetCount(); ++i) {
        auto* spell = dynamic_cast<TNWSaveKardunSpell*>(static_cast<TSuperXalObject*>(record->Spells->GetItem(i)));
        TQDLDatabase* db = TQDLDatabase::Global();
        auto* effet = spell && db ? dynamic_cast<TEffetDescriptor*>(db->FindObject(spell->Effet)) : nullptr;
        // An effect the data no longer name is passed over, and the next ones are still
        // relaunched.
        if (!effet) continue;
        // The effect that launched it is not the save's: the unit's brain stands for it.
        TOrderNewEffet_FilsDistant* copy = TOrderNewEffet_FilsDistant::Create(brain, brain);
        // The copy is made before the launch that fills it, so a failed launch must kill it or an
        // empty order would remain.
        if (!launcher->LaunchUnderOrder(effet, mobile, nullptr, copy, nullptr)) {
            copy->Kill();
            continue;
        }
        brain->Launch();
        // An effect may end during this first run; the copy must then not be touched any more.
        if (IsOrderGone(copy)) continue;
        // The times come after the launch, once the timed orders exist to receive them and their
        // own first times have been set.
        ApplyTimedOrdersText(copy, spell->Timers);
        SendDebugMessage("Saved game : " + spell->Effet + " goes on on " + GetQDLName(unit->GetUnitType()));
    }
}


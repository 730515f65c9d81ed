/*
 * Builds and tears down the requests that a unit's animation machines read, and files the built-in
 * actions in the database. The shoot and use requests reach units and floors through holder
 * objects made in their Create functions and freed in ReleaseResources. Two of them also change
 * things outside themselves: a shoot at an enemy enters the shooter in the target's attacker list
 * until release, and a use request withdraws its own unit from its partners' current requests on
 * release. Targets are looked up at each call, so one that has begun dying reads as nil from then
 * on.
 */
#include "units/anim/requests/AnimStateRequest.h"

#include <iterator>

#include "foundation/containers/FormationListBase.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimAction)
void TAnimAction::BindProperties(TPropertyBinder<TAnimAction>& b) { b.prop("Nom", &TAnimAction::Nom); }
XAL_IMPLEMENT_CLASS(TAnimStateRequest)
XAL_MARK_INTERNAL(TAnimStateRequest)
XAL_IMPLEMENT_CLASS(TAnimStateRequestFollowFormation)
XAL_MARK_INTERNAL(TAnimStateRequestFollowFormation)
XAL_IMPLEMENT_CLASS(TAnimStateRequestShootPosition)
XAL_MARK_INTERNAL(TAnimStateRequestShootPosition)
XAL_IMPLEMENT_CLASS(TAnimStateRequestShootEnnemy)
XAL_MARK_INTERNAL(TAnimStateRequestShootEnnemy)
XAL_IMPLEMENT_CLASS(TAnimStateRequestUtilise)
XAL_MARK_INTERNAL(TAnimStateRequestUtilise)
XAL_IMPLEMENT_CLASS(TAnimStateRequestAction)
XAL_MARK_INTERNAL(TAnimStateRequestAction)

namespace {
// Gives back a holder even for a nil floor, because UpdateCible and RestoreLastPlace later write
// through it unchecked. The request that receives it must free it.
TKillableList_OneKillableXalObject* RequestHoldFloor(TPlancher* floor) {
    auto* h = XalNew<TKillableList_OneKillableXalObject>();
    if (floor) h->SetObject(floor);
    return h;
}
// The unchecked cast holds because these holders are given nothing but a TPlancher. A nil holder
// reads as no floor.
TPlancher* RequestHeldFloor(TKillableList_OneKillableXalObject* h) {
    return h ? static_cast<TPlancher*>(h->GetObject()) : nullptr;
}
TFormationList_OneUnitBalise* RequestHoldUnit(TunitBalise* unit) {
    auto* h = XalNew<TFormationList_OneUnitBalise>();
    if (unit) h->SetUnitBalise(unit);
    return h;
}
}  // namespace

// ---- shoot at a position ----

TAnimStateRequestShootPosition* TAnimStateRequestShootPosition::Create(const TD3DVector& position, TPlancher* floor) {
    auto* r = XalNew<TAnimStateRequestShootPosition>();
    r->FPosition = position;
    r->FPlancher = RequestHoldFloor(floor);
    return r;
}

void TAnimStateRequestShootPosition::ReleaseResources() {
    XalFreeAndNil(FPlancher);
    TAnimStateRequest::ReleaseResources();
}

TPlancher* TAnimStateRequestShootPosition::GetPlancher() const { return RequestHeldFloor(FPlancher); }

// ---- shoot at an enemy ----

TAnimStateRequestShootEnnemy* TAnimStateRequestShootEnnemy::Create(TunitBalise* target, TunitBalise* shooter) {
    auto* r = XalNew<TAnimStateRequestShootEnnemy>();
    r->FShooter = shooter;
    r->FCible = RequestHoldUnit(target);
    // Must exist before UpdateCible below, which stores the target's floor in it.
    r->FLastPlancher = RequestHoldFloor(nullptr);
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(target); warrior && shooter)
        warrior->EnsureAttackerList()->AddUnique(shooter);
    // Takes the target's place at once, so there is a last known position even if the target dies
    // before a machine asks.
    r->UpdateCible();
    return r;
}

void TAnimStateRequestShootEnnemy::ReleaseResources() {
    // Read while FCible still exists. A dying target comes back as nil, so its attacker list is
    // then left alone.
    TunitBalise* target = GetCible();
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(target); warrior && FShooter && !FShooter->IsDying())
        if (TFormationList* attackers = warrior->EnsureAttackerList()) attackers->Remove(FShooter);
    XalFreeAndNil(FCible);
    XalFreeAndNil(FLastPlancher);
    TAnimStateRequest::ReleaseResources();
}

TunitBalise* TAnimStateRequestShootEnnemy::GetCible() const {
    TunitBalise* u = FCible ? FCible->GetUnitBalise() : nullptr;
    return u && !u->IsDying() ? u : nullptr;
}

TunitBalise* TAnimStateRequestShootEnnemy::UpdateCible() {
    TunitBalise* target = GetCible();
    // With the target gone, the stored position and floor stay as they were, and the shooter can
    // go on aiming at the last known place.
    if (!target) return nullptr;
    target->GetPosition(FLastPosition);
    TMobilePosition* p = target->GetMobilePosition();
    FLastPlancher->SetObject(p ? p->GetPlancher() : nullptr);
    return target;
}

TPlancher* TAnimStateRequestShootEnnemy::GetLastPlancher() const { return RequestHeldFloor(FLastPlancher); }

void TAnimStateRequestShootEnnemy::RestoreLastPlace(const TD3DVector& position, TPlancher* floor) {
    FLastPosition = position;
    FLastPlancher->SetObject(floor);
}

// ---- use ----

TAnimStateRequestUtilise* TAnimStateRequestUtilise::Create(TunitBalise* unit, TunitBalise* other) {
    auto* r = XalNew<TAnimStateRequestUtilise>();
    r->FOwn = RequestHoldUnit(unit);
    r->FOthers = XalNew<TFormationList>();
    // Without another unit the list stays empty, and IsDone is true from the start.
    if (other) r->FOthers->AddLast(other);
    return r;
}

void TAnimStateRequestUtilise::ReleaseResources() {
    // Each other unit's matching request, and ours with it, is cancelled both ways.
    TunitBalise* own = GetOwnUnit();
    if (own && FOthers) {
        // The partners are copied out and FOthers is freed before any of them is touched.
        // GetCurrentRequest on a partner can free requests whose release comes back here;
        // InvolvesUnit then answers false and the chain ends.
        std::vector<TunitBalise*> others;
        for (int i = 0; i < FOthers->Count(); ++i)
            if (TunitBalise* u = FOthers->GetUnitAt(i)) others.push_back(u);
        XalFreeAndNil(FOthers);
        for (TunitBalise* other : others) {
            TAnimStateRequestor* theirs = AnimStateRequestorOf(other);
            TAnimStateRequest* r = theirs ? theirs->GetCurrentRequest() : nullptr;
            // If A was the only unit named in B's request, taking A out makes that request done,
            // and B's queue drops it once another one waits behind it.
            if (r && r->InvolvesUnit(own)) r->RemoveUnit(own);
        }
    }
    // Still needed when the own unit is gone, as the block above is then skipped.
    XalFreeAndNil(FOthers);
    XalFreeAndNil(FOwn);
    TAnimStateRequest::ReleaseResources();
}

TunitBalise* TAnimStateRequestUtilise::GetOwnUnit() const { return FOwn ? FOwn->GetUnitBalise() : nullptr; }

bool TAnimStateRequestUtilise::InvolvesUnit(TunitBalise* unit) { return unit && FOthers && FOthers->Contains(unit); }

void TAnimStateRequestUtilise::RemoveUnit(TunitBalise* unit) {
    if (InvolvesUnit(unit)) FOthers->Remove(unit);
}

void TAnimStateRequestUtilise::AddUnit(TunitBalise* unit) {
    if (unit && FOthers) FOthers->AddUnique(unit);
}

// Passes over dying units. IsDone rests on this, so a use request ends by itself when its last
// partner starts dying.
TunitBalise* TAnimStateRequestUtilise::GetFirstUnit() const {
    if (!FOthers) return nullptr;
    for (int i = 0; i < FOthers->Count(); ++i)
        if (TunitBalise* u = FOthers->GetUnitAt(i); u && !u->IsDying()) return u;
    return nullptr;
}

// ---- action ----

TAnimStateRequestAction* TAnimStateRequestAction::Create(TSuperXalObject* action) {
    auto* r = XalNew<TAnimStateRequestAction>();
    r->FAction = action;
    return r;
}

// ---- the built-in actions ----

void CreateBuiltInAnimActions() {
    struct Entry {
        const char* Nom;
        const char* Path;
    };
    static constexpr Entry kActions[] = {
        {"Se coucher", "AnimAction/SeCoucher"},
        {"Se relever", "AnimAction/SeRelever"},
        {"Envol", "AnimAction/Envol"},
        {"Atterrissage", "AnimAction/Atterrissage"},
        {"Apres changement de camp", "AnimAction/ApresChangementDeCamp"},
        {"Recharge", "AnimAction/Recharge"},
        {"SeMotiver", "AnimAction/SeMotiver"},
    };
    // Made once for the program's run; a start-up run again (or a new database) files them again.
    std::vector<TSuperXalObject*>& made = UnitsContext().AnimActions;
    // Later calls must reuse the same objects: actions are compared by identity, so a second
    // "Envol" would match none of the requests and machines holding the first.
    if (made.empty())
        for (const Entry& e : kActions) {
            auto* action = XalNew<TAnimAction>();
            action->Nom = e.Nom;
            made.push_back(action);
        }
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    // Objects and paths are paired by index, so `made` must keep the order of the table. A path
    // that already holds the very same object is skipped, which makes a repeated call harmless.
    for (size_t i = 0; i < made.size() && i < std::size(kActions); ++i)
        if (db->FindObject(kActions[i].Path) != made[i]) db->AddObject(kActions[i].Path, made[i]);
}

/*
 * Moves units into and out of a holder unit while keeping three things in step: the FContained
 * list, each warrior's pointer to its containing warp, and the not-shown flag. TakeOut undoes
 * these for one unit and is shared by adding, removing and release. AddUnitAndBroadcast wraps
 * AddUnit with the lobotomy and the message to the peers. Between entry and exit, the timer copies
 * the holder's position onto the contained units. The free functions at the end find a unit's warp
 * and send additions through the broadcasting path where the warp is a TWarp.
 */
#include "units/warps/Warp.h"

#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsImports.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePosition.h"

namespace {
constexpr int32_t kWarpFollowPeriod = 5;

// A separate object, so that the message's lists do not share the ID the unit itself holds.
TUnitID* CopyWarpUnitID(const TUnitID* id) {
    auto* copy = XalNew<TUnitID>();
    copy->PlayerID = id->PlayerID;
    copy->UnitIndex = id->UnitIndex;
    return copy;
}

TPlancher* WarpFloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}

void UpdateWarpVisibility(TunitBalise* unit) {
    if (TMobilePosition* p = unit->GetMobilePosition()) p->UpdateVisibility();
}

// Raised for the time of one add or remove.
class TWarpBusy {
public:
    // The destructor writes false rather than the earlier value, so guards nested on one flag
    // would lower it too soon. It also runs when the guarded code throws.
    explicit TWarpBusy(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TWarpBusy() { FFlag = false; }
    TWarpBusy(const TWarpBusy&) = delete;
    TWarpBusy& operator=(const TWarpBusy&) = delete;

private:
    bool& FFlag;
};
}  // namespace

void TFormationListForWarp::OnRemove(TKillableXalObject* member) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(member);
    // The comparison protects a warrior that already points at another warp: only a link to this
    // one is cleared.
    if (w && FWarp && w->GetContainingWarp() == FWarp) w->SetContainingWarp(nullptr);
    TFormationList::OnRemove(member);
}

TWarp* TWarp::Create(TunitBalise* warpUnit) {
    auto* warp = XalNew<TWarp>();
    warp->FWarpUnit = warpUnit;
    warp->FContained = XalNew<TFormationListForWarp>();
    warp->FContained->SetWarp(warp);
    // Without a holder or a task layer there is no timer, and contained units then keep their last
    // position.
    if (warpUnit)
        if (IITaskLayer* layer = CalqueDivers()) warp->FTimer = TMicroTimer_IIOnTimer::CreatePeriod(warp, layer, kWarpFollowPeriod);
    return warp;
}

bool TWarp::Contains(TunitBalise* unit) const { return unit && FContained && FContained->Contains(unit); }

int TWarp::Count() const { return FContained ? FContained->Count() : 0; }

void TWarp::TakeOut(TunitBalise* unit) {
    // The unit sits in the other warp's list, so that warp has to remove it. The call goes one
    // level deep, since there the containing warp is the object itself.
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit))
        if (auto* other = dynamic_cast<TWarp*>(w->GetContainingWarp()); other && other != this) {
            other->TakeOut(unit);
            return;
        }
    if (Contains(unit)) FContained->Remove(unit);
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) w->SetContainingWarp(nullptr);
    unit->SetNotShown(false);
}

void TWarp::AddUnit(TunitBalise* unit) {
    if (!unit || !FContained || unit->IsDying() || unit->IsXalDead()) return;
    TWarpBusy busy(FBusy);
    // Must come before the steps below: TakeOut shows the unit and clears its containing warp,
    // which would undo them.
    TakeOut(unit);
    // A unit inside a warp leaves the selection (true: state 1, not selected).
    unit->SetSelectionState(true);
    if (TMobilePosition* p = unit->GetMobilePosition()) p->SetPlancher(nullptr);
    unit->SetNotShown(true);
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) w->SetContainingWarp(this);
    // Refreshed once the floor and the hidden flag have both changed.
    UpdateWarpVisibility(unit);
    FContained->AddLast(unit);
}

void TWarp::AddUnitAndBroadcast(TunitBalise* unit) {
    if (!unit || unit->IsDying() || unit->IsXalDead()) return;
    // Whether this is a first entry is read before AddUnit, which sets the containing warp.
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    // A unit moved from one warp to another keeps the lobotomy its first entry gave it.
    if (w && !w->IsInWarp()) w->Lobotomise();
    AddUnit(unit);
    const TEffectsImports& imports = EffectsImports();
    if (unit->GetIsReseau() || !imports.IsNetworkGame || !imports.IsNetworkGame() || !imports.SendEffet) return;
    // The message names both units by ID, so the addition stays local if either has none.
    if (!unit->GetUnitID() || !FWarpUnit || !FWarpUnit->GetUnitID()) return;
    auto* holder = XalNew<TFromUnitID_CibleSelectionneur>();
    holder->UnitIdList->Add(CopyWarpUnitID(FWarpUnit->GetUnitID()));
    auto* add = XalNew<TEffetAddInWarp>();
    add->CibleParam = holder;
    auto* who = XalNew<TFromUnitID_CibleSelectionneur>();
    who->UnitIdList->Add(CopyWarpUnitID(unit->GetUnitID()));
    // The envelope targets the entering unit, and the effect inside it names the holder as the
    // warp to enter.
    auto* envelope = XalNew<TEffetDescriptorSurCible>();
    envelope->Cible = who;
    envelope->Effet = add;
    imports.SendEffet(envelope, unit->GetUnitID(), true);
}

void TWarp::RemoveUnit(TunitBalise* unit, const TD3DVector& point, TPlancher* floor) {
    // This test also keeps TakeOut from pulling the unit out of some other warp.
    if (!Contains(unit)) return;
    TWarpBusy busy(FBusy);
    TakeOut(unit);
    unit->SetPosition(point);
    if (TMobilePosition* p = unit->GetMobilePosition()) p->SetPlancher(floor);
    UpdateWarpVisibility(unit);
}

void TWarp::OnTimer() {
    // Once the holder is dying, the units stay where the last tick put them.
    if (!FWarpUnit || FWarpUnit->IsDying() || FWarpUnit->IsXalDead() || !FContained) return;
    TD3DVector here;
    FWarpUnit->GetPosition(here);
    for (int i = 0; i < FContained->Count(); ++i)
        if (TunitBalise* u = FContained->GetUnitAt(i)) u->SetPosition(here);
}

void TWarp::ReleaseResources() {
    if (FTimer) {
        TMicroTimer_IIOnTimer* timer = FTimer;
        FTimer = nullptr;
        timer->Kill();
    }
    if (FContained) {
        // The units are copied first because TakeOut removes them from FContained, which would
        // upset a walk by index.
        std::vector<TunitBalise*> inside;
        for (int i = 0; i < FContained->Count(); ++i)
            if (TunitBalise* u = FContained->GetUnitAt(i)) inside.push_back(u);
        TPlancher* floor = inside.empty() ? nullptr : WarpFloorOf(FWarpUnit);
        for (TunitBalise* u : inside) {
            if (u->IsDying() || u->IsXalDead()) continue;
            auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
            if (!w) {
                TakeOut(u);
                continue;
            }
            // A mirror survives: it is out, shown again.
            if (w->GetIsReseau()) TakeOut(u);
            // A local warrior is still listed and still points at this warp when this runs, so
            // FContained must outlive the loop.
            w->LeaveContainer(floor);
        }
        FContained->Kill();
        FContained = nullptr;
    }
    TSuperXalObject::ReleaseResources();
}

IIWarp* UnitWarp(TunitBalise* unit) {
    IIWithWarp* holder = nullptr;
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit))
        holder = w->GetAnimStateMachine() ? dynamic_cast<IIWithWarp*>(w->GetAnimStateMachine()) : nullptr;
    // Reached by units that are no warriors and by warriors whose state machine offers no warp.
    if (!holder) holder = PassageMachineOffers<IIWithWarp>(unit);
    return holder ? holder->GetWarp() : nullptr;
}

bool UnitHasWarp(TunitBalise* unit) { return UnitWarp(unit) != nullptr; }

bool AddUnitInWarpOf(TunitBalise* unit, TunitBalise* warpOwner) {
    IIWarp* warp = unit ? UnitWarp(warpOwner) : nullptr;
    if (!warp) return false;
    if (auto* own = dynamic_cast<TWarp*>(warp)) own->AddUnitAndBroadcast(unit);
    else warp->AddUnit(unit);
    // True says that a warp was found, not that the unit went in: a dying unit is refused without
    // notice.
    return true;
}

XAL_IMPLEMENT_CLASS(TFormationListForWarp)
XAL_IMPLEMENT_CLASS(TWarp)

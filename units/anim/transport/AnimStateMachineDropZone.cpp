/*
 * Runs a building that keeps units in a container, raises the hit points of the first one in its
 * warp turn by turn, and lets units out through its passage. ChooseState picks among four states;
 * the construction and use states each put their own order on the container's single brain when
 * they start, and stop that brain when they end, so building and leaving never share it. During
 * construction TOrderDropZone also drives the machine, since each step first asks it for a change
 * of state. The machine owns its container, rally point and marker holder; the container goes as
 * soon as the unit is killed, so the accessors here accept a null one.
 */
#include "units/anim/transport/AnimStateMachineDropZone.h"

#include <cmath>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "effects/EffectsImports.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/FormationListBase.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/warps/Warp.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TAnimStateDropZoneDebutEtChangementDeCamp)
XAL_IMPLEMENT_CLASS(TAnimStateDropZoneRepos)
XAL_IMPLEMENT_CLASS(TAnimStateDropZoneConstruction)
XAL_IMPLEMENT_CLASS(TAnimStateDropZoneUtilisation)
XAL_IMPLEMENT_CLASS(TOrderDropZone)
XAL_IMPLEMENT_CLASS(TAnimStateMachineDropZone)

namespace {
// The exact action name that IsActionPossible compares with; GetProposedAction finds the action
// through the same test.
constexpr const char* kDropZoneCampChange = "Apres changement de camp";

// Gives null for a null state or for a state whose machine is of another class, so callers test
// the result before using it.
TAnimStateMachineDropZone* DropZoneOf(TAnimState* state) {
    return state ? dynamic_cast<TAnimStateMachineDropZone*>(state->GetMachine()) : nullptr;
}

// Length of the previous turn in seconds, or 0.05 when there is no controller or its value is
// zero, negative or not finite, so a building step always gets a positive duration.
float DropZoneTurnSeconds() {
    TTaskControler* c = TTaskControler::Global();
    const float s = c ? c->GetDureeTourPrecedentEnSec() : 0.05f;
    return std::isfinite(s) && s > 0 ? s : 0.05f;
}

TPlancher* DropZoneFloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}

// Makes a new order aimed at the unit's own position and floor. The caller becomes its owner; a
// null unit gives null.
TOrderInterfaceParam* DropZoneRallyAt(TunitBalise* unit) {
    if (!unit) return nullptr;
    TD3DVector here{};
    unit->GetPosition(here);
    return TOrderInterfaceParam::CreateMoveAndAttackForUnit(unit, false, false, false, DropZoneFloorOf(unit), here);
}

bool DropZoneInNetworkGame() {
    const TEffectsImports& imports = EffectsImports();
    return imports.IsNetworkGame && imports.IsNetworkGame();
}
}  // namespace

// ---- states ----

void TAnimStateDropZoneDebutEtChangementDeCamp::OnStart() {
    // Put back by a load, the zone holds the units the saved one had kept after its change.
    if (TAnimStateMachineDropZone* zone = DropZoneOf(this); zone && !zone->IsResumingState())
        if (TConteneurDeTroupe* c = zone->GetConteneurDeTroupe()) c->ReleaseWarpUnits();
    TAnimStateLanceEffetWithOnEnd::OnStart();
}

void TAnimStateDropZoneDebutEtChangementDeCamp::OnEnd() {
    // ChooseState returns the opening state as long as an action is requested, so the action is
    // marked done before the base class ends the state.
    if (FMachine) FMachine->MarkActionDone();
    TAnimStateLanceEffetWithOnEnd::OnEnd();
}

void TAnimStateDropZoneConstruction::OnStart() {
    TAnimStateLanceEffetWithOnEnd::OnStart();
    TAnimStateMachineDropZone* zone = DropZoneOf(this);
    TConteneurDeTroupe* c = zone ? zone->GetConteneurDeTroupe() : nullptr;
    TOrderCerveau* brain = c ? c->GetOrderCerveau() : nullptr;
    // IsStarted is read after the base start: if the state is already over by then, no order may
    // be left on a brain that OnEnd would no longer stop.
    if (!brain || !IsStarted()) return;
    // Clears whatever order an earlier state left on the shared brain before the new one is added.
    brain->Stop();
    TOrderDropZone* order = TOrderDropZone::Create(brain, zone, c->GetWarp());
    // Has to come before Launch, because FirstStep reads this flag to decide whether it builds.
    if (zone->IsResumingState()) order->SetResumed();
    brain->Launch();
}

void TAnimStateDropZoneConstruction::OnEnd() {
    TAnimStateMachineDropZone* zone = DropZoneOf(this);
    // The brain stops before the base class ends the state, so no building step runs for a state
    // that is closing.
    if (TConteneurDeTroupe* c = zone ? zone->GetConteneurDeTroupe() : nullptr)
        if (TOrderCerveau* brain = c->GetOrderCerveau()) brain->Stop();
    TAnimStateLanceEffetWithOnEnd::OnEnd();
}

void TAnimStateDropZoneUtilisation::OnStart() {
    TAnimStateLanceEffetWithOnEnd::OnStart();
    TAnimStateMachineDropZone* zone = DropZoneOf(this);
    TConteneurDeTroupe* c = GetConteneur();
    TOrderCerveau* brain = c ? c->GetOrderCerveau() : nullptr;
    if (!brain || !zone || !IsStarted()) return;
    brain->Stop();
    // No entry descriptor is passed, and the interval is fixed at one second, where the walking
    // transport reads both from its holder.
    TOrderTransport::CreateForTransport(brain, c, zone, nullptr, 1.0f);
    brain->Launch();
}

// ---- building order ----

TOrderDropZone* TOrderDropZone::Create(TContainerOrder* pere, TAnimStateMachineDropZone* machine, TWarp* warp) {
    // The order borrows the machine and the warp. The container stops its brain before it frees
    // the warp, which keeps FWarp valid while steps can run.
    auto* o = CreateWithPere<TOrderDropZone>(pere);
    o->FMachine = machine;
    o->FWarp = warp;
    return o;
}

TCalqueTask* TOrderDropZone::GetCalque() {
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) return c->CalqueAnimLod3D1();
    return PatternTimerLayer();
}

void TOrderDropZone::Step() {
    if (!FMachine) return;
    if (FMachine->NeedsStateChange()) {
        // Ending the state reaches the construction state's OnEnd, which stops the brain this
        // order runs on; the step therefore returns at once and builds nothing more.
        FMachine->EndCurrentState();
        return;
    }
    BuildFirstUnit();
}

void TOrderDropZone::BuildFirstUnit() {
    TFormationList* inside = FWarp ? FWarp->GetContained() : nullptr;
    // Only index 0 is built. The units behind it keep their hit points until it has left the first
    // place.
    if (inside && inside->Count() > 0) BuildUnit(inside->GetUnitAt(0), DropZoneTurnSeconds());
}

void TOrderDropZone::BuildUnit(TunitBalise* unit, float seconds) {
    // A null unit gives a null fighter and then null rules, so the test below returns before the
    // unit is dereferenced.
    auto* fighter = dynamic_cast<IIFightRulesUnit*>(unit);
    TFightRulesPlugIn* rules = fighter ? fighter->GetFightRulesPlugIn() : nullptr;
    if (!rules || unit->IsDying() || unit->IsXalDead()) return;
    const float max = rules->GetMaxPV();
    const float pv = rules->GetPV();
    // Written as a negation so that a NaN on either side also counts as nothing to build.
    if (!(pv < max)) return;
    TSoldatCarac* carac = fighter->GetSoldatCarac();
    const float t = carac ? carac->TempsConstructionEnSeconde : 0;
    const float step = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    // With a maximum of 200, 50 hit points, 20 seconds of construction and a 0.05 second turn,
    // this gives 50 + 200 × 0.05 / 20 = 50.5. A zero, negative or non-finite construction time
    // gives the maximum directly.
    float next = std::isfinite(t) && t > 0 ? pv + max * step / t : max;
    // Caps the last step, for example 199.8 + 0.5 becomes 200, and turns a NaN into the maximum.
    if (!(next < max)) next = max;
    rules->SetPV(next);
}

// ---- the machine ----

void TAnimStateMachineDropZone::CreateDropZone(TMobileSonAnimLod3DWithStateMachine* model, int32_t capacity,
                                               TSuperXalObject* passageDescriptor,
                                               TEffetDescriptor* rallyMoveAndAttack, TEffetDescriptor* rallyMove,
                                               TEffetDescriptor* construction, TEffetDescriptor* repos,
                                               TEffetDescriptor* debutEtChangementDeCamp) {
    // Comes first because the container and the rally point below both read the machine's unit.
    Create(model);
    FConteneur = TConteneurDeTroupe::Create(this, capacity, passageDescriptor);
    FRallyMoveAndAttack = rallyMoveAndAttack;
    FRallyMove = rallyMove;
    FMarker = XalNew<TKillableList_OneKillableXalObject>();
    FDebut = NewState<TAnimStateDropZoneDebutEtChangementDeCamp>();
    FDebut->Create(this, debutEtChangementDeCamp);
    FRepos = NewState<TAnimStateDropZoneRepos>();
    FRepos->Create(this, repos);
    FConstruction = NewState<TAnimStateDropZoneConstruction>();
    FConstruction->Create(this, construction);
    FUtilisation = NewState<TAnimStateDropZoneUtilisation>();
    // The use state plays the same effect as the rest state.
    FUtilisation->Create(this, repos);
    FRallyPoint = DropZoneRallyAt(GetUnit());
    // Only names the current state without starting it; EnterInitialState is what passes it to
    // SetState.
    FCurrent = FDebut;
}

void TAnimStateMachineDropZone::ReleaseResources() {
    // Needs the holder to find the marker, so it runs before the holder is killed.
    HideRallyPoint();
    if (FMarker) {
        TKillableList_OneKillableXalObject* holder = FMarker;
        FMarker = nullptr;
        holder->Kill();
    }
    XalFreeAndNil(FRallyPoint);
    XalFreeAndNil(FConteneur);
    TAnimStateMachine::ReleaseResources();
}

// A requested action wins over everything, then use, then construction while units are held, and
// rest when the zone is empty.
TAnimState* TAnimStateMachineDropZone::ChooseState() {
    if (IsActionRequested()) return FDebut;
    TFormationList* entering = FConteneur ? FConteneur->GetEnteringUnits() : nullptr;
    // Once in use, the zone stays there after the request is gone until no unit is left in
    // passage; leaving earlier would stop the order that moves them.
    if (IsUtiliseRequested() || (FCurrent && FCurrent == FUtilisation && entering && entering->Count() > 0))
        return FUtilisation;
    return IsVide() ? static_cast<TAnimState*>(FRepos) : FConstruction;
}

bool TAnimStateMachineDropZone::IsActionPossible(TSuperXalObject* action) {
    auto* a = dynamic_cast<TAnimAction*>(action);
    return a && a->Nom == kDropZoneCampChange;
}

TSuperXalObject* TAnimStateMachineDropZone::GetProposedAction() {
    for (TSuperXalObject* o : UnitsContext().AnimActions)
        if (IsActionPossible(o)) return o;
    return nullptr;
}

bool TAnimStateMachineDropZone::CanUtilise(TunitBalise* other) {
    TWarp* warp = FConteneur ? FConteneur->GetWarp() : nullptr;
    return warp && warp->Contains(other) && TAnimStateMachine::CanUtilise(other);
}

TD3DVector TAnimStateMachineDropZone::GetUnitPosition(TunitBalise* unit) {
    TD3DVector out{};
    if (unit) unit->GetPosition(out);
    return out;
}

void TAnimStateMachineDropZone::OnUnitChanged() {
    // A change of unit drops the rally point that had been set and starts again from the new
    // unit's own place.
    XalFree(FRallyPoint);
    FRallyPoint = DropZoneRallyAt(GetUnit());
    UpdateRallyPoint();
}

void TAnimStateMachineDropZone::OnUnitKilled() {
    // Once: the units it held go with it.
    XalFreeAndNil(FConteneur);
    HideRallyPoint();
    TAnimStateMachine::OnUnitKilled();
}

TAnimStateMachineContext* TAnimStateMachineDropZone::SaveContext() {
    // A context is returned even for an empty zone without a rally point, unlike the walking
    // transport, which returns null when it has nothing to save.
    auto* c = XalNew<TAnimStateMachineContextUnitListAndOrderInterfaceParam>();
    // The peers own their rally points: a network game keeps none.
    if (FRallyPoint && !DropZoneInNetworkGame()) c->OrderInterfaceParam = static_cast<TOrderInterfaceParam*>(FRallyPoint->Clone());
    if (!IsVide()) SaveContainerUnits(FConteneur, c);
    return c;
}

void TAnimStateMachineDropZone::RestoreContext(TAnimStateMachineContext* context) {
    auto* c = dynamic_cast<TAnimStateMachineContextUnitListAndOrderInterfaceParam*>(context);
    if (!c) return;
    TWarp* warp = FConteneur ? FConteneur->GetWarp() : nullptr;
    if (warp) {
        RestoreUnitsIntoWarp(c, warp);
        // Only the first unit is being built: the others wait as they are.
        TFormationList* inside = warp->GetContained();
        for (int i = 1; inside && i < inside->Count(); ++i) {
            auto* fighter = dynamic_cast<IIFightRulesUnit*>(inside->GetUnitAt(i));
            if (TFightRulesPlugIn* rules = fighter ? fighter->GetFightRulesPlugIn() : nullptr) rules->StopRecovery();
        }
    }
    // SetRallyPoint takes ownership, so it gets a clone and the context keeps its own order.
    if (c->OrderInterfaceParam) SetRallyPoint(static_cast<TOrderInterfaceParam*>(c->OrderInterfaceParam->Clone()));
}

void TAnimStateMachineDropZone::SetRallyPoint(TOrderInterfaceParam* order) {
    // Without this test, setting the same order again would free it and then store the dead
    // pointer.
    if (order == FRallyPoint) return;
    XalFree(FRallyPoint);
    FRallyPoint = order;
    UpdateRallyPoint();
}

IIWarp* TAnimStateMachineDropZone::GetWarp() { return FConteneur ? FConteneur->GetWarp() : nullptr; }
bool TAnimStateMachineDropZone::IsPlein() { return FConteneur && FConteneur->IsPlein(); }
bool TAnimStateMachineDropZone::IsVide() { return !FConteneur || FConteneur->IsVide(); }

void TAnimStateMachineDropZone::QuitterPassage(TunitBalise* unit) {
    if (FConteneur) FConteneur->RemoveUnit(unit);
}

TFormationList* TAnimStateMachineDropZone::GetUtiliseCibleList() {
    auto* r = dynamic_cast<TAnimStateRequestUtilise*>(CurrentRequest());
    return r && r->IsUtiliseRequest() ? r->GetUnits() : nullptr;
}

TunitBalise* TAnimStateMachineDropZone::GetRallyMarker() const {
    TKillableXalObject* o = FMarker ? FMarker->GetObject() : nullptr;
    return o && !o->IsDying() ? dynamic_cast<TunitBalise*>(o) : nullptr;
}

void TAnimStateMachineDropZone::UpdateRallyPoint() {
    TunitBalise* unit = GetUnit();
    // The selection state is true while the unit is not selected.
    const bool selected = unit && !unit->IsDying() && !unit->GetSelectionState();
    // A unit without a camp shows no marker, even when the local camp is null too.
    if (selected && unit->GetCamp() && unit->GetCamp() == WorldContext().LocalCamp) ShowRallyPoint();
    else HideRallyPoint();
}

void TAnimStateMachineDropZone::ShowRallyPoint() {
    // Removing the old marker first keeps at most one alive, and leaves none behind when a test
    // below fails.
    HideRallyPoint();
    TunitBalise* unit = GetUnit();
    TEffetDescriptor* effet = FRallyPoint && FRallyPoint->IsMove() ? FRallyMove : FRallyMoveAndAttack;
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    if (!unit || !FRallyPoint || !effet || !launcher || !FMarker) return;
    TD3DVector at = FRallyPoint->GetPointPicked();
    TPlancher* floor = FRallyPoint->GetPlancherPicked();
    // The picked point keeps its x and y; only its height is taken again from the floor.
    if (floor) at.z = floor->GetAltitude(at);
    auto* marker = launcher->LaunchAtPosition(effet, at, TD3DVector{1, 0, 0}, unit->GetCamp(), floor, nullptr,
                                              unit->GetIsReseau());
    // A launch can hand back a marker that is already dying; the holder takes only a live one.
    if (marker && !marker->IsDying() && !marker->IsXalDead()) FMarker->SetObject(marker);
}

void TAnimStateMachineDropZone::HideRallyPoint() {
    TKillableXalObject* marker = FMarker ? FMarker->GetObject() : nullptr;
    if (!marker) return;
    // The holder is emptied before the kill, so a call made from inside the kill finds no marker
    // to kill again.
    FMarker->SetObject(nullptr);
    if (!marker->IsDying()) marker->Kill();
}

TAnimStateMachine* DropZoneMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    auto* d = dynamic_cast<TGraphicCarac3DDropZone*>(carac);
    if (!d) return nullptr;
    auto* machine = XalNew<TAnimStateMachineDropZone>();
    machine->CreateDropZone(model, d->CapaciteMaximum, d->PassageDescriptor, d->EffetRallyPointMoveAndAttack,
                            d->EffetRallyPointMove, d->EffetConstruction, d->EffetRepos,
                            d->EffetDebutEtChangementDeCamp);
    return machine;
}

/*
 * Moves a unit along the track of positions submitted for it and tells the animation states
 * whether it is moving. SubmitPosition records into the accumulator, then UpdateMovement reads
 * back the place for the current time and applies it to the unit's mobile. A local unit is updated
 * inside the submit, a networked one by a timer that lives until its track runs out. The shot and
 * action requests are hidden while the unit moves, and OnAttach and OnDetach hold and free it
 * through a zero-speed spell.
 */
#include "units/anim/movement/AnimStateMachineWithMouvement.h"

#include <cmath>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/services/CFFlags.h"
#include "units/spells/Sortilege.h"
#include "world/floors/Plancher.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/WayPathUnit.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateMachineWithMouvement)
XAL_MARK_INTERNAL(TAnimStateMachineWithMouvement)

namespace {
int32_t MouvementTurn() { return CFFlags() ? CFFlags()->FTurnNumber : 0; }
// Below this horizontal move the direction of movement is not measurable: the last one stays.
constexpr float kMinDirectionMove = 1e-3f;
}  // namespace

void TAnimStateMachineWithMouvement::AfterConstruction() {
    TAnimStateMachine::AfterConstruction();
    FAccumulator = XalNew<TPositionAccumulator>();
    FDirection = {1, 0, 0};
}

void TAnimStateMachineWithMouvement::ReleaseResources() {
    // The timer goes first, since its tick reads the accumulator, and OnDetach needs the
    // FStandStill holder that is freed next.
    KillTimer();
    OnDetach();
    XalFreeAndNil(FStandStill);
    XalFreeAndNil(FAccumulator);
    TAnimStateMachine::ReleaseResources();
}

void TAnimStateMachineWithMouvement::KillTimer() {
    if (!FTimer) return;
    TMicroTimer_IIOnTimer* timer = FTimer;
    // Cleared before Kill, so code reached from the kill finds no timer to kill twice.
    FTimer = nullptr;
    timer->Kill();
}

void TAnimStateMachineWithMouvement::SubmitPosition(const TD3DVector& position, const TD3DVector& orientation,
                                                    float gap, TSuperXalObject* floor) {
    if (!FAccumulator) return;
    FAccumulator->Push(position, orientation, gap, dynamic_cast<TPlancher*>(floor), WayPathUnit::Now());
    if (!IsRunning()) return;  // recorded; the next update after a start replays it
    TunitBalise* unit = GetUnit();
    if (!unit) return;
    if (!unit->GetIsReseau()) {
        UpdateMovement();
        return;
    }
    // One timer serves the whole track; later submits only add nodes to it. Without a layer to run
    // on, the position stays recorded and a later submit tries again.
    if (FTimer) return;
    IITaskLayer* layer = nullptr;
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) layer = c->CalqueOrderDeplaceUnit();
    if (!layer) layer = PatternTimerLayer();
    if (layer) FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
}

bool TAnimStateMachineWithMouvement::IsEnMouvement() {
    // FReplayDelay is set by UpdateMovement and is 0 until the first one. With no delay an updated
    // unit counts as moving only at the time of its last push: pushed at 10.0, it moves at 10.0
    // and is idle at 10.1.
    return FAccumulator && !FAccumulator->IsIdle(FReplayDelay, WayPathUnit::Now());
}

bool TAnimStateMachineWithMouvement::IsShootRequested() {
    return TAnimStateMachine::IsShootRequested() && !IsEnMouvement();
}

bool TAnimStateMachineWithMouvement::IsUtiliseRequested() {
    return TAnimStateMachine::IsUtiliseRequested() && !IsEnMouvement();
}

float TAnimStateMachineWithMouvement::GetVitesse() {
    // A speed measured on turn 10 still holds on turn 12 and drops to 0 on turn 13.
    if (FSpeedTurn < MouvementTurn() - 2) FSpeed = 0;
    return FSpeed;
}

bool TAnimStateMachineWithMouvement::IsStandingStill() const { return FStandStill && FStandStill->GetObject(); }

void TAnimStateMachineWithMouvement::OnAttach() {
    // One spell at a time: a second attach before the detach adds nothing, so a single OnDetach
    // frees the unit.
    if (IsStandingStill()) return;
    auto* holder = dynamic_cast<IISortilegeUnit*>(GetUnit());
    TSortilegeHandler* handler = holder ? holder->GetSortilegeHandler() : nullptr;
    if (!handler) return;
    if (!FStandStill) FStandStill = XalNew<TKillableList_OneKillableXalObject>();
    FStandStill->SetObject(TSortilegeWithValueModificator::CreateFor<TSortilegeMultiplicateurVitesse>(handler, 0.0f));
}

void TAnimStateMachineWithMouvement::OnDetach() {
    TKillableXalObject* spell = FStandStill ? FStandStill->GetObject() : nullptr;
    if (!spell) return;
    // The holder is emptied before the kill, so IsStandingStill already answers no to anything the
    // kill runs.
    FStandStill->SetObject(nullptr);
    if (!spell->IsDying()) spell->Kill();
}

void TAnimStateMachineWithMouvement::UpdateMovement() {
    TunitBalise* unit = GetUnit();
    if (!unit || !FAccumulator || !FAccumulator->HasData() || WayPathUnit::IsLobotomise(unit)) return;
    TMobilePosition* mobile = unit->GetMobilePosition();
    if (!mobile) return;
    const double now = WayPathUnit::Now();
    TD3DVector before;
    mobile->GetPosition(before);
    FReplayDelay = unit->GetIsReseau() ? kMirrorDelay : 0.0f;
    TPositionAccumulator::TReplay r;
    FAccumulator->Update(FReplayDelay, now, r);
    FSpeedTurn = MouvementTurn();
    TD3DVector p = r.Position;
    if (TGameWorld* world = CurrentGameWorld()) world->ClampToWorld(p);
    if (r.Plancher) p = r.Plancher->ClampInside(p);
    // Height is left out, so a purely vertical move gives no speed and keeps the direction.
    const float dx = p.x - before.x, dy = p.y - before.y;
    const float horizontal = std::sqrt(dx * dx + dy * dy);
    // A move too short to have a direction (or none) keeps the last one: never a NaN.
    if (std::isfinite(horizontal) && horizontal > kMinDirectionMove) FDirection = {dx / horizontal, dy / horizontal, 0};
    if (mobile->GetPlancher() == r.Plancher) {
        mobile->SetPositionAndOrientation(p, r.Orientation);
    } else {
        // On a change of floor the mobile leaves the old one first, so the new position is never
        // set while it still belongs there.
        mobile->SetPlancher(nullptr);
        mobile->SetPositionAndOrientation(p, r.Orientation);
        mobile->SetPlancher(r.Plancher);
    }
    if (!r.Replaying || (FAccumulator->IsIdle(FReplayDelay, now) && FAccumulator->GetIdleFlag())) {
        FSpeed = 0;
        KillTimer();
    } else {
        // A move of 0.5 in 0.25 s gives a speed of 2. A second update at the same time has no
        // duration to divide by and takes the fixed 10.
        const double elapsed = now - FLastMoveTime;
        FSpeed = elapsed > 0 ? float(horizontal / elapsed) : 10.0f;
    }
    FLastMoveTime = now;
}

/*
 * Turns what a decision asks for into requests on the unit's requestor and keeps the records that
 * go with them. The shoot target and the used unit sit in one-unit lists made by Create and freed
 * by ReleaseResources. Taking the unit off its target's attackers is done in ForgetShootTarget
 * alone, so a change of target, a shot at a position, a stop and the release all go through it.
 */
#include "units/ai/DecisionOutput.h"

#include "units/anim/AnimStateMachine.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TDecisionOutputUnit)
XAL_MARK_INTERNAL(TDecisionOutputUnit)

namespace {
// The cast is unchecked and holds because Create puts nothing but this list type in the two
// fields.
TFormationList_OneUnitBalise* Holder(TSuperXalObject* o) { return static_cast<TFormationList_OneUnitBalise*>(o); }
}  // namespace

TDecisionOutputUnit* TDecisionOutputUnit::Create(TunitBalise* unit) {
    auto* o = XalNew<TDecisionOutputUnit>();
    o->FUnit = unit;
    o->FShootTarget = XalNew<TFormationList_OneUnitBalise>();
    o->FUtiliseTarget = XalNew<TFormationList_OneUnitBalise>();
    return o;
}

void TDecisionOutputUnit::ReleaseResources() {
    // Has to come before the lists are freed: the target is read through FShootTarget, and without
    // it the unit would stay among that target's attackers.
    ForgetShootTarget();
    XalFreeAndNil(FShootTarget);
    XalFreeAndNil(FUtiliseTarget);
    inherited::ReleaseResources();
}

TunitBalise* TDecisionOutputUnit::GetShootTarget() const {
    return FShootTarget ? Holder(FShootTarget)->GetUnitBalise() : nullptr;
}

TunitBalise* TDecisionOutputUnit::GetUtiliseTarget() const {
    return FUtiliseTarget ? Holder(FUtiliseTarget)->GetUnitBalise() : nullptr;
}

void TDecisionOutputUnit::ForgetShootTarget() {
    auto* previous = dynamic_cast<TUnitBaliseWarrior*>(GetShootTarget());
    // IsAttacked is asked first so that EnsureAttackerList is not called merely to remove a unit
    // from a target without attackers.
    if (previous && FUnit && previous->IsAttacked()) previous->EnsureAttackerList()->Remove(FUnit);
    if (FShootTarget) Holder(FShootTarget)->SetUnitBalise(nullptr);
}

void TDecisionOutputUnit::ShootEnnemy(TunitBalise* target) {
    ++ShootCount;
    // The queue keeps one shot at a given enemy: asking again changes nothing there.
    if (TAnimStateRequestor* r = AnimStateRequestorOf(FUnit)) r->RequestShootEnnemy(target);
    // Leaving here keeps the attacker entry as it is. Three calls on one enemy give a ShootCount
    // of 3, three requests and one entry.
    if (target == GetShootTarget()) return;
    ForgetShootTarget();
    Holder(FShootTarget)->SetUnitBalise(target);
    // The target's attackers spread the next shooters over other targets.
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(target); w && FUnit) w->EnsureAttackerList()->AddUnique(FUnit);
}

void TDecisionOutputUnit::ShootPosition(const TD3DVector& point, TPlancher* floor) {
    // A point has no attacker list, so the former target is let go and GetShootTarget answers null
    // from here on.
    ForgetShootTarget();
    ShotPosition = point;
    if (TAnimStateRequestor* r = AnimStateRequestorOf(FUnit)) r->RequestShootPosition(point, floor);
    ++ShootCount;
}

void TDecisionOutputUnit::FollowFormation() {
    ++FollowCount;
    if (TAnimStateRequestor* r = AnimStateRequestorOf(FUnit)) r->RequestFollowFormation();
}

void TDecisionOutputUnit::Action(TSuperXalObject* action) {
    LastAction = action;
    if (TAnimStateRequestor* r = AnimStateRequestorOf(FUnit)) r->RequestAction(action);
    ++ActionCount;
}

void TDecisionOutputUnit::Utilise(TunitBalise* target) {
    Holder(FUtiliseTarget)->SetUnitBalise(target);
    ++UtiliseCount;
    if (TAnimStateRequestor* r = AnimStateRequestorOf(FUnit)) r->RequestUtilise(target);
}

void TDecisionOutputUnit::Stop() { ForgetShootTarget(); }

bool TDecisionOutputUnit::IsActionPossible(TSuperXalObject* action) {
    if (TAnimStateRequestor* r = AnimStateRequestorOf(FUnit)) return r->IsActionPossible(action);
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(FUnit);
    auto* machine = w ? dynamic_cast<TAnimStateMachine*>(w->GetAnimStateMachine()) : nullptr;
    // With neither a requestor nor a state machine there is nothing to rule the action out, so the
    // answer is true.
    return machine ? machine->IsActionPossible(action) : true;
}

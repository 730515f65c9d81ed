/*
 * Runs a lift's animation machine as two alternating states, each driven by orders placed under a
 * brain. While idle, the state's own brain runs a periodic check that ends the state once the
 * machine needs another one; while in use, the machine's brain runs the lift's passage order.
 * ChooseState picks between them from the pending use request and the lift's list of users. Both
 * states follow the same cycle: stop the brain, add a new order, launch, then stop again when the
 * state ends or the unit dies. CreateForUnit has to run before the machine is started, since it
 * makes the brains and states that starting relies on.
 */
#include "units/anim/lift/AnimStateMachineAscenseur.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TOrderCheckForNewState)
XAL_IMPLEMENT_CLASS(TAnimStateDoNothing)
XAL_IMPLEMENT_CLASS(TAnimStateAscenseurUtilisation)
XAL_IMPLEMENT_CLASS(TAnimStateMachineAscenseur)

namespace {
TOrderCerveau* NewAscenseurBrain() { return TOrderCerveau::CreateWithUnitBalise<TOrderCerveau>(nullptr); }

// Takes the pointer by reference and clears it, so a second release does nothing. A brain already
// dead or dying is only forgotten, not stopped or killed again.
void KillAscenseurBrain(TOrderCerveau*& brain) {
    if (brain && !brain->IsXalDead() && !brain->IsDying()) {
        brain->Stop();
        brain->Kill();
    }
    brain = nullptr;
}

void StopAscenseurBrain(TOrderCerveau* brain) {
    if (brain && !brain->IsXalDead() && !brain->IsDying()) brain->Stop();
}

void LaunchAscenseurBrain(TOrderCerveau* brain) {
    if (brain && !brain->IsXalDead() && !brain->IsDying()) brain->Launch();
}

TAnimStateMachineAscenseur* AscenseurMachineOf(TAnimState* state) {
    return state ? dynamic_cast<TAnimStateMachineAscenseur*>(state->GetMachine()) : nullptr;
}
}  // namespace

// ---- the check order ----

TOrderCheckForNewState* TOrderCheckForNewState::Create(TContainerOrder* pere, TAnimStateMachine* machine) {
    auto* o = CreateWithPere<TOrderCheckForNewState>(pere);
    o->FMachine = machine;
    return o;
}

TCalqueTask* TOrderCheckForNewState::GetCalque() {
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) return c->CalqueAnimLod3D1();
    return TOrderPatternWithTimer::GetCalque();
}

float TOrderCheckForNewState::PeriodForDraw(int32_t draw) { return 0.10f + float(std::clamp(draw, 0, 14)) / 100.0f; }

// The floor turns the random value into whole hundredths: 7.6 gives draw 7, hence 0.17 s. A draw
// of 15 would be clamped to 14, keeping the period at 0.24 s at most.
float TOrderCheckForNewState::GetPeriodInSeconds() {
    return PeriodForDraw(int32_t(std::floor(RandomInRange(0, 15))));
}

void TOrderCheckForNewState::Step() {
    TAnimStateMachine* machine = FMachine;
    if (!machine || !machine->IsRunning() || !machine->NeedsStateChange()) return;
    // Ending the state stops the brain that runs this order.
    machine->EndCurrentState();
}

// Clearing the pointer makes any later Step return at its first test instead of reaching the
// machine.
void TOrderCheckForNewState::OnKill() {
    FMachine = nullptr;
    TOrderPatternWithTimer::OnKill();
}

// ---- idle ----

void TAnimStateDoNothing::Create(TAnimStateMachine* machine) {
    TAnimState::Create(machine);
    if (!FBrain) FBrain = NewAscenseurBrain();
}

void TAnimStateDoNothing::ReleaseResources() {
    KillAscenseurBrain(FBrain);
    TAnimState::ReleaseResources();
}

void TAnimStateDoNothing::OnStart() {
    if (!FBrain || !FMachine) return;
    // The order is added while the brain is stopped, and the launch comes last so that the brain
    // starts with the order already in place.
    StopAscenseurBrain(FBrain);
    TOrderCheckForNewState::Create(FBrain, FMachine);
    LaunchAscenseurBrain(FBrain);
}

void TAnimStateDoNothing::OnEnd() { StopAscenseurBrain(FBrain); }

void TAnimStateDoNothing::OnUnitKilled() { StopAscenseurBrain(FBrain); }

// ---- in use ----

void TAnimStateAscenseurUtilisation::OnStart() {
    TAnimStateMachineAscenseur* machine = AscenseurMachineOf(this);
    TOrderCerveau* brain = machine ? machine->GetBrain() : nullptr;
    if (!brain) return;
    StopAscenseurBrain(brain);
    TOrderAscenseur::CreateForAscenseur(brain, machine->GetAscenseur(), machine, machine);
    LaunchAscenseurBrain(brain);
}

void TAnimStateAscenseurUtilisation::OnEnd() {
    if (TAnimStateMachineAscenseur* machine = AscenseurMachineOf(this)) StopAscenseurBrain(machine->GetBrain());
}

// ---- the machine ----

void TAnimStateMachineAscenseur::CreateForUnit(TunitBalise* lift) {
    if (!FBrain) FBrain = NewAscenseurBrain();
    // Testing one state is enough, because both are made here together and cleared together in
    // ReleaseResources. A repeated call keeps the existing states and brain.
    if (!FDoNothing) {
        FDoNothing = NewState<TAnimStateDoNothing>();
        FDoNothing->Create(this);
        FUtilisation = NewState<TAnimStateAscenseurUtilisation>();
        FUtilisation->Create(this);
    }
    TAnimStateMachine::CreateForUnit(lift);
    // Assigned directly rather than through SetState, so this line launches no check order.
    FCurrent = FDoNothing;
}

void TAnimStateMachineAscenseur::ReleaseResources() {
    // The passage order names this machine: it goes before the states and the queue.
    KillAscenseurBrain(FBrain);
    FDoNothing = nullptr;
    FUtilisation = nullptr;
    TAnimStateMachine::ReleaseResources();
}

TAscenseur* TAnimStateMachineAscenseur::GetAscenseur() const { return dynamic_cast<TAscenseur*>(GetUnit()); }

TAnimState* TAnimStateMachineAscenseur::ChooseState() {
    // A pending request wins even when the user list is empty. Once it is gone, one unit still in
    // the list keeps the lift in use; a missing lift or list counts as no users and gives idle.
    if (IsUtiliseRequested()) return FUtilisation;
    TAscenseur* lift = GetAscenseur();
    TFormationList* users = lift ? lift->GetUsers() : nullptr;
    return users && !users->IsEmpty() ? static_cast<TAnimState*>(FUtilisation) : FDoNothing;
}

void TAnimStateMachineAscenseur::OnUnitKilled() {
    StopAscenseurBrain(FBrain);
    TAnimStateMachine::OnUnitKilled();
}

TFormationList* TAnimStateMachineAscenseur::GetUtiliseCibleList() {
    return IsUtiliseRequested() && FRequestor ? FRequestor->GetUtiliseCibleList() : nullptr;
}

void TAnimStateMachineAscenseur::OnStartForUnit(TunitBalise* unit) {
    if (unit) Trace(this, "PASSAGE");
}

void TAnimStateMachineAscenseur::ReleaseUser(TunitBalise* unit) {
    // With a lift, the cancelling is left to its callback, OnUserReleased; without one, the
    // requests are cancelled here directly.
    if (TAscenseur* lift = GetAscenseur()) lift->ReleaseUser(unit);
    else CancelUtiliseWith(unit);
}

bool TAnimStateMachineAscenseur::CanUtilise(TunitBalise* other) {
    TAscenseur* lift = GetAscenseur();
    // The lift's own test must pass in every case; the base test is added only when the machine
    // has a type.
    if (!lift || !lift->CanUtilise(other)) return false;
    return !GetTypeWarrior() || TAnimStateMachine::CanUtilise(other);
}

TD3DVector TAnimStateMachineAscenseur::GetUnitPosition(TunitBalise* unit) {
    // The lift's connectors join its entry and exit points: the lift answers with their ends.
    TAscenseur* lift = GetAscenseur();
    return lift ? lift->GetUnitPosition(unit) : TAnimStateMachine::GetUnitPosition(unit);
}

TSuperXalObject* CreateAscenseurAnimStateMachine(TAscenseur* lift) {
    if (!lift) return nullptr;
    auto* machine = XalNew<TAnimStateMachineAscenseur>();
    machine->CreateForUnit(lift);
    // Starting comes after CreateForUnit, which binds the machine to the lift. Without a requestor
    // the machine is still returned, but not started here.
    if (TAnimStateRequestor* requestor = machine->GetRequestor()) requestor->StartMachines();
    return machine;
}

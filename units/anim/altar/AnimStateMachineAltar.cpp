/*
 * Drives an altar through rest, change of camp and a timed wait. A requested action makes
 * ChooseState pick the change-of-camp state, whose end leads to the wait, where the unit's brain
 * is disabled and the camp spell removed. On a model, the wait is a TOrderAltar followed by an
 * order that ends the state; EnterInitialState then takes over. Starting rest puts a spell for the
 * unit's current camp. The machine and its waiting order point at each other, so whichever goes
 * first must clear the other's pointer.
 */
#include "units/anim/altar/AnimStateMachineAltar.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"
#include "foundation/services/CFFlags.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequest.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/spells/Sortilege.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateAltarApresChangementDeCamp)
XAL_IMPLEMENT_CLASS(TAnimStateAltarRepos)
XAL_IMPLEMENT_CLASS(TAnimStateAltarAttenteAvantReSpawn)
XAL_IMPLEMENT_CLASS(TOrderAltar)
XAL_IMPLEMENT_CLASS(TAnimStateMachineAltar)

namespace {
constexpr const char* kApresChangementDeCamp = "Apres changement de camp";
double AltarNow() { return CFFlags() ? CFFlags()->FGameTime : 0.0; }
TAnimStateMachineAltar* AltarOf(TAnimState* state) {
    return state ? dynamic_cast<TAnimStateMachineAltar*>(state->GetMachine()) : nullptr;
}
}  // namespace

// ---- states ----

void TAnimStateAltarApresChangementDeCamp::OnEnd() {
    TAnimStateMachineAltar* altar = AltarOf(this);
    if (!altar) return;
    // The action is marked done before the wait is set directly: ChooseState would give rest here,
    // never the wait.
    altar->MarkActionDone();
    if (altar) altar->StopModelBrain();
    altar->SetState(altar->GetAttenteState());
}

void TAnimStateAltarRepos::OnStart() {
    // The spell is replaced at each start of rest, so it follows the camp the unit has now.
    if (TAnimStateMachineAltar* altar = AltarOf(this)) altar->PutCampSpell();
    TAnimStateLanceEffet::OnStart();
}

void TAnimStateAltarRepos::OnNewRequest() {
    // Ends rest as soon as a request makes ChooseState pick another state.
    if (IsStarted() && FMachine && FMachine->ChooseState() != this) End();
}

void TAnimStateAltarAttenteAvantReSpawn::OnStart() {
    TAnimStateMachineAltar* altar = AltarOf(this);
    if (!altar) return;
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(altar->GetUnit())) warrior->DisableBrain();
    // The spell's camp was the one before the capture: the handler keeps the capture.
    altar->KillCampSpell();
    // Set here as well as in the order's FirstStep, so that without a model SaveContext still
    // measures from a valid start.
    altar->SetWaitStart(AltarNow());
    TMobileSonAnimLod3DWithStateMachine* model = altar->GetModel();
    if (!model || model->IsDying()) return;  // without a model the wait lasts until something ends it
    TOrderCerveau* brain = model->GetAnimOrderCerveau();
    // The sequence is rebuilt from empty: the waiting order first, then the order that ends this
    // state once the wait has finished.
    brain->Stop();
    altar->SetWaitOrder(TOrderAltar::Create(brain, altar));
    TOrder_DoILaunchOnEnd::Create(brain, this);
    FStarting = true;
    brain->Launch();
    FStarting = false;
}

void TAnimStateAltarAttenteAvantReSpawn::OnEnd() {
    TAnimStateMachineAltar* altar = AltarOf(this);
    if (!altar) return;
    if (auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(altar->GetUnit())) warrior->EnableBrain();
    if (altar) altar->StopModelBrain();
    altar->EnterInitialState();
}

// ---- the waiting order ----

TOrderAltar* TOrderAltar::Create(TContainerOrder* pere, TAnimStateMachineAltar* machine) {
    auto* o = CreateWithPere<TOrderAltar>(pere);
    o->FMachine = machine;
    return o;
}

void TOrderAltar::FirstStep() {
    if (FMachine) FMachine->SetWaitStart(AltarNow());
    // Checking at once lets a wait of zero finish in the first step.
    Step();
}

void TOrderAltar::Step() {
    TAnimStateMachineAltar* machine = FMachine;
    if (!machine) {
        StopTimer();
        Finish();
        return;
    }
    TunitBalise* unit = machine->GetUnit();
    // While waiting, ChooseState keeps the current state unless an action is requested, so just a
    // request cuts the wait short here.
    if (unit && unit->GetIsReseau() && machine->NeedsStateChange()) {
        StopTimer();
        // Both links are cut before the state ends, because its OnEnd stops the brain this order
        // runs on. The order may be dying on return, hence the check before Finish.
        FMachine = nullptr;
        machine->SetWaitOrder(nullptr);
        machine->EndCurrentState();
        if (!IsXalDead() && !IsDying()) Finish();
        return;
    }
    // Expiry finishes this order without touching the state; the next order in the brain ends it.
    if (AltarNow() - machine->GetWaitStart() >= machine->GetAttente()) {
        StopTimer();
        FMachine = nullptr;
        machine->SetWaitOrder(nullptr);
        Finish();
    }
}

int32_t TOrderAltar::PeriodForRemaining(double remaining, int32_t extra) {
    // Checks are spaced out while the end is far and made each turn near it: 8 seconds left with
    // an extra of 2 gives 12 turns, 2.5 seconds left gives 1. The negated test also sends NaN to
    // 1.
    if (!(remaining > 3.0)) return 1;
    return 10 + std::clamp<int32_t>(extra, 0, 4);
}

int32_t TOrderAltar::GetPeriodInTurns() {
    if (!FMachine) return 1;
    const double remaining = FMachine->GetAttente() - (AltarNow() - FMachine->GetWaitStart());
    return PeriodForRemaining(remaining, int32_t(std::floor(RandomInRange(0, 5))));
}

void TOrderAltar::OnKill() {
    // The machine's pointer is cleared only if it still names this order, so a newer one stays
    // registered.
    if (FMachine && FMachine->GetWaitOrder() == this) FMachine->SetWaitOrder(nullptr);
    FMachine = nullptr;
    TOrderPatternWithTimer::OnKill();
}

// ---- the machine ----

void TAnimStateMachineAltar::CreateAltar(TMobileSonAnimLod3DWithStateMachine* model, float attente,
                                         TEffetDescriptor* effetRepos, TEffetDescriptor* effetApresChangementDeCamp) {
    FChangementDeCamp = NewState<TAnimStateAltarApresChangementDeCamp>();
    FChangementDeCamp->Create(this, effetApresChangementDeCamp);
    FRepos = NewState<TAnimStateAltarRepos>();
    FRepos->Create(this, effetRepos);
    FAttenteState = NewState<TAnimStateAltarAttenteAvantReSpawn>();
    FAttenteState->Create(this);
    // A negative or non-finite wait from the data is no wait.
    FAttente = std::isfinite(attente) && attente > 0 ? attente : 0;
    Create(model);
    // Rest becomes current without being started here, so this assignment puts no spell and
    // launches no effect.
    FCurrent = FRepos;
}

void TAnimStateMachineAltar::ReleaseResources() {
    // The order must drop its pointer before the machine goes, or a later step would use a freed
    // machine.
    if (FWaitOrder) FWaitOrder->ForgetMachine();
    FWaitOrder = nullptr;
    KillCampSpell();
    XalFreeAndNil(FCampSpell);
    TAnimStateMachine::ReleaseResources();
}

TAnimState* TAnimStateMachineAltar::ChooseState() {
    if (IsActionRequested()) return FChangementDeCamp;
    // Rest follows a change of camp or no state at all; otherwise the current state stays, which
    // keeps the wait from being replaced by rest.
    if (FCurrent == FChangementDeCamp || !FCurrent) return FRepos;
    return FCurrent;
}

bool TAnimStateMachineAltar::IsActionPossible(TSuperXalObject* action) {
    auto* a = dynamic_cast<TAnimAction*>(action);
    return a && a->Nom == kApresChangementDeCamp;
}

TSuperXalObject* TAnimStateMachineAltar::GetProposedAction() {
    for (TSuperXalObject* o : UnitsContext().AnimActions)
        if (IsActionPossible(o)) return o;
    return nullptr;
}

TAnimStateMachineContext* TAnimStateMachineAltar::SaveContext() {
    auto* c = XalNew<TAnimStateMachineContextBooleanSingle>();
    c->BooleanValue = FCurrent == FAttenteState;
    // Saves the time already waited rather than the start time, so the wait can be rebased on the
    // clock at load.
    if (c->BooleanValue) c->SingleValue = float(AltarNow() - FWaitStart);
    return c;
}

void TAnimStateMachineAltar::RestoreContext(TAnimStateMachineContext* context) {
    auto* c = dynamic_cast<TAnimStateMachineContextBooleanSingle*>(context);
    if (!c || !c->BooleanValue) return;
    SwitchToState(FAttenteState);
    // A saved value from a file may be anything: what was waited counts from 0 to the whole wait.
    const float waited = std::isfinite(c->SingleValue) ? std::clamp(c->SingleValue, 0.0f, FAttente) : 0.0f;
    // Must come after SwitchToState, since starting the wait resets its start to now. With a wait
    // of 20, 12 already waited and a clock of 100, the start becomes 88 and 8 seconds remain.
    FWaitStart = AltarNow() - waited;
}

void TAnimStateMachineAltar::PutCampSpell() {
    // The old spell goes first, so a unit without a handler or camp ends up with none.
    KillCampSpell();
    TunitBalise* unit = GetUnit();
    auto* holder = dynamic_cast<IISortilegeUnit*>(unit);
    TSortilegeHandler* handler = holder ? holder->GetSortilegeHandler() : nullptr;
    if (!handler || !unit->GetCamp()) return;
    if (!FCampSpell) FCampSpell = XalNew<TKillableList_OneKillableXalObject>();
    FCampSpell->SetObject(TSortilegeChangeCamp::Create(handler, unit->GetCamp()));
}

void TAnimStateMachineAltar::KillCampSpell() {
    TKillableXalObject* spell = FCampSpell ? FCampSpell->GetObject() : nullptr;
    if (!spell) return;
    // The holder is emptied before the kill, so it no longer gives out the spell while that dies.
    FCampSpell->SetObject(nullptr);
    if (!spell->IsDying()) spell->Kill();
}

TSortilege* TAnimStateMachineAltar::GetCampSpell() const {
    TKillableXalObject* spell = FCampSpell ? FCampSpell->GetObject() : nullptr;
    return spell && !spell->IsDying() ? dynamic_cast<TSortilege*>(spell) : nullptr;
}

TAnimStateMachine* AltarMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model) {
    auto* altar = dynamic_cast<TGraphicCarac3DAltar*>(carac);
    // Null characteristics or those of another kind give no machine.
    if (!altar) return nullptr;
    auto* machine = XalNew<TAnimStateMachineAltar>();
    machine->CreateAltar(model, altar->AttenteEnSecondeAvantReSpawn, altar->EffetRepos,
                         altar->EffetApresChangementDeCamp);
    return machine;
}

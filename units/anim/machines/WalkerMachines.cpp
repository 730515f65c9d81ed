/*
 * Runs the animation states of foot units and picks which one comes next. A state's OnStart puts
 * an effect on the model's order brain; when that effect ends, OnEnd lets the unit move again if
 * it was held, stops the brain and asks the machine for the following state. The walker machine
 * chooses between walking, stopping and resting from the movement and from FCurrent, and the
 * shooter machine puts its action and shot ahead of that choice.
 */
#include "units/anim/machines/WalkerMachines.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimStateAttaque)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerRepos)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerMarche)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerOnStop)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerTir)
XAL_IMPLEMENT_CLASS(TAnimStateWalkerAction)
XAL_IMPLEMENT_CLASS(TAnimStateMachineWalker)
XAL_IMPLEMENT_CLASS(TAnimStateMachineWalkerTireur)


// ---- shooting ----

void TAnimStateAttaque::Create(TAnimStateMachine* machine, TEffetDescriptor* effet) {
    TAnimState::Create(machine);
    FEffet = effet;
}

void TAnimStateAttaque::GetCiblePosition(TD3DVector& out) {
    // Once the machine would choose another state, the stored point is returned unchanged, so
    // effects still asking keep the last aim.
    TAnimStateRequestor* requestor = FMachine ? FMachine->GetRequestor() : nullptr;
    if (requestor && FMachine->ChooseState() == this) FCiblePosition = requestor->GetRequestPosition();
    out = FCiblePosition;
}

void TAnimStateAttaque::OnStart() {
    if (!FMachine) return;
    FMachine->OnAttach();
    // The request changed between the choice and the start: no shot.
    if (FMachine->ChooseState() != this) {
        End();
        return;
    }
    TAnimStateRequestor* requestor = FMachine->GetRequestor();
    if (requestor) FCiblePosition = requestor->GetRequestPosition();
    TMobileSonAnimLod3DWithStateMachine* model = FMachine->GetModel();
    TunitBalise* unit = FMachine->GetUnit();
    // Nothing to play: the state stands until the machine leaves it.
    if (!model || model->IsDying() || !FEffet || !unit) return;
    TOrderCerveau* brain = model->GetAnimOrderCerveau();
    // Only the outermost call clears FLaunching. If launching the effect re-enters OnStart, the
    // inner call finds the flag set and leaves it so, and CanLaunchOnEndNow stays false until the
    // outer launch is over.
    const bool outer = !FLaunching;
    FLaunching = true;
    brain->Stop();
    if (TEffetContextParam* context = unit->CreateEffetContextParam()) {
        context->SetOwnerMobile(model);
        context->SetCiblePosition(FCiblePosition);
        // A target unit takes precedence; the requested floor is passed only when there is none.
        if (TunitBalise* cible = requestor ? requestor->GetShootCible() : nullptr) {
            context->SetCibleUnitBalise(cible);
        } else if (requestor) {
            context->SetCiblePlancher(requestor->GetRequestPlancher());
        }
        if (TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher()) {
            launcher->LaunchUnderOrder(FEffet, model, context, brain, this);
            ++FLaunchCount;
        } else {
            XalFree(context);
        }
    }
    // A shot that runs through at once ends this state on the next turn, not inside this call.
    TOrder_DoILaunchOnEnd::Create(brain, this);
    // The launch above may have replaced or killed the model's brain, so it is started only if it
    // is still the model's own.
    if (model->PeekAnimOrderCerveau() == brain && !brain->IsDying()) brain->Launch();
    if (outer) FLaunching = false;
}

void TAnimStateAttaque::OnEnd() {
    if (!FMachine) return;
    FMachine->OnDetach();
    if (FMachine) FMachine->StopModelBrain();
    FMachine->EnterChosenState();
}

// ---- walker states ----

void TAnimStateWalkerOnStop::OnEnd() {
    if (!FMachine) return;
    if (FMachine) FMachine->StopModelBrain();
    // Rest is entered directly: while the unit stands and FCurrent is the stop state, ChooseState
    // answers the stop state again and the animation would repeat.
    FMachine->EnterInitialState();
}

void TAnimStateWalkerAction::OnStart() {
    if (FMachine) FMachine->OnAttach();
    TAnimStateLanceEffetWithOnEnd::OnStart();
}

void TAnimStateWalkerAction::OnEnd() {
    if (!FMachine) return;
    FMachine->OnDetach();
    if (FMachine) FMachine->StopModelBrain();
    FMachine->MarkActionDone();
    FMachine->EnterInitialState();
}

// ---- walker ----

void TAnimStateMachineWalker::Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* onStop,
                                     TEffetDescriptor* mouvement, TEffetDescriptor* repos) {
    TAnimStateMachineWithMouvement::Create(model);
    FRepos = NewState<TAnimStateWalkerRepos>();
    FRepos->Create(this, repos);
    FMarche = NewState<TAnimStateWalkerMarche>();
    FMarche->Create(this, mouvement);
    if (onStop) {
        FOnStop = NewState<TAnimStateWalkerOnStop>();
        FOnStop->Create(this, onStop);
    }
    FCurrent = FRepos;
}

TAnimState* TAnimStateMachineWalker::ChooseState() {
    // The inherited IsShootRequested already answers no while the unit moves, so the second test
    // matters only to a machine that overrides it.
    if (IsEnMouvement() && !IsShootRequested()) return FMarche;
    // The stop state follows walking only, and stays chosen while it plays. From a shot or an
    // action the unit goes straight to rest.
    if (FOnStop && FCurrent && (FCurrent == FMarche || FCurrent == FOnStop)) return FOnStop;
    return FRepos;
}

bool TAnimStateMachineWalker::IsBusy() {
    if (IsUtiliseRequested()) return true;
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(GetUnit());
    return warrior && warrior->IsInWarp();
}

// ---- walker shooter ----

void TAnimStateMachineWalkerTireur::Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action,
                                           TEffetDescriptor* tir, TEffetDescriptor* onStop,
                                           TEffetDescriptor* mouvement, TEffetDescriptor* repos) {
    TAnimStateMachineWalker::Create(model, onStop, mouvement, repos);
    // The shot state exists even when `tir` is null; its OnStart then launches nothing.
    FTir = NewState<TAnimStateWalkerTir>();
    FTir->Create(this, tir);
    if (action) {
        FAction = NewState<TAnimStateWalkerAction>();
        FAction->Create(this, action);
    }
}

TAnimState* TAnimStateMachineWalkerTireur::ChooseState() {
    if (!IsUtiliseRequested()) {
        // Without an action state a requested action is left to the queue (done once current on
        // a mirror): the unit goes on with its other states.
        if (FAction && IsActionRequested()) return FAction;
        if (IsShootRequested()) return FTir;
        // A finished shot leads to rest even if the unit already moves; walking can be chosen from
        // there.
        if (FCurrent && FCurrent == FTir) return FRepos;
    }
    return TAnimStateMachineWalker::ChooseState();
}

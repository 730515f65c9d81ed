/*
 * Runs the animation states of a unit's model. A machine binds to the unit's requestor, holds its
 * states and keeps one of them current; an effect state plays under the model's order brain, and
 * its end lets the machine choose a successor. Stop keeps a context that the next Start restores
 * over the initial state. FRunning is the gate for all of this: while it is false no state can
 * start, which Stop and SwitchToState rely on. Model and machine point at each other, so each
 * side's teardown must clear the link.
 */
#include "units/anim/AnimStateMachine.h"

#include <algorithm>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "world/mobiles/MobilePosition.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TAnimState)
XAL_IMPLEMENT_CLASS(TAnimStateLanceEffet)
XAL_IMPLEMENT_CLASS(TAnimStateLanceEffetWithOnEnd)
XAL_IMPLEMENT_CLASS(TOrder_DoILaunchOnEnd)
XAL_IMPLEMENT_CLASS(TAnimStateMachine)
XAL_IMPLEMENT_CLASS(TMobileSonAnimLod3DWithStateMachine)
XAL_IMPLEMENT_CLASS(TAnimStateMachineContext)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimStateMachineContextBoolean)
void TAnimStateMachineContextBoolean::BindProperties(TPropertyBinder<TAnimStateMachineContextBoolean>& b) {
    b.prop("BooleanValue", &TAnimStateMachineContextBoolean::BooleanValue);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimStateMachineContextBooleanSingle)
void TAnimStateMachineContextBooleanSingle::BindProperties(TPropertyBinder<TAnimStateMachineContextBooleanSingle>& b) {
    b.prop("SingleValue", &TAnimStateMachineContextBooleanSingle::SingleValue);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimStateMachineContextUnitList)
void TAnimStateMachineContextUnitList::BindProperties(TPropertyBinder<TAnimStateMachineContextUnitList>& b) {
    b.prop("UnitList", &TAnimStateMachineContextUnitList::UnitList).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimStateMachineContextUnitListAndBoolean)
void TAnimStateMachineContextUnitListAndBoolean::BindProperties(
    TPropertyBinder<TAnimStateMachineContextUnitListAndBoolean>& b) {
    b.prop("BooleanValue", &TAnimStateMachineContextUnitListAndBoolean::BooleanValue);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimStateMachineContextUnitListAndOrderInterfaceParam)
void TAnimStateMachineContextUnitListAndOrderInterfaceParam::BindProperties(
    TPropertyBinder<TAnimStateMachineContextUnitListAndOrderInterfaceParam>& b) {
    b.prop("OrderInterfaceParam", &TAnimStateMachineContextUnitListAndOrderInterfaceParam::OrderInterfaceParam)
        .owned();
}

// ---- contexts ----

void TAnimStateMachineContextUnitList::ReleaseResources() {
    XalReleaseOwnedProperties(this, TAnimStateMachineContextUnitList::StaticClass());
    TAnimStateMachineContext::ReleaseResources();
}

// Stores save records in place of unit pointers; CreateFormationList turns them back into units. A
// unit without a usable record is skipped without notice, so the list can be shorter than the
// input, or empty.
void TAnimStateMachineContextUnitList::AddUnits(TFormationList* units) {
    if (!units) return;
    if (!UnitList) UnitList = XalNew<TNewList>();
    for (int i = 0; i < units->Count(); ++i) {
        TunitBalise* u = units->GetUnitAt(i);
        if (!u) continue;
        TSaveKardunObject* record = u->GetSaveRecord();
        // A warrior answers no record of its own: while a game is saved it holds the save's. Out
        // of a save (a machine stopped) an earlier save's record would be freed under the list.
        if (!record && OrderInterfaceParamServices().IsSavingGame()) record = u->GetSaveRecordField();
        if (record) UnitList->Add(record);
    }
}

// The way back from AddUnits, from record to object to unit. The result is a new list, never null,
// that belongs to the caller. Other items and dying units are passed over: three records of which
// one names a dying unit give two members.
TFormationList* TAnimStateMachineContextUnitList::CreateFormationList() {
    auto* list = XalNew<TFormationList>();
    if (!UnitList) return list;
    for (int i = 0; i < UnitList->GetCount(); ++i) {
        auto* record = dynamic_cast<TSaveKardunObject*>(UnitList->GetItem(i));
        auto* unit = record ? dynamic_cast<TunitBalise*>(record->GetObject()) : nullptr;
        if (unit && !unit->IsDying()) list->AddMember(unit, true);
    }
    return list;
}

void TAnimStateMachineContextUnitListAndOrderInterfaceParam::ReleaseResources() {
    XalReleaseOwnedProperties(this, TAnimStateMachineContextUnitListAndOrderInterfaceParam::StaticClass());
    TAnimStateMachineContextUnitList::ReleaseResources();
}

// ---- states ----

void TAnimState::Start() {
    if (!FMachine || !FMachine->IsRunning()) return;
    // Set before OnStart, which may itself end this state or enter another; set afterwards, it
    // would mark an ended state as started.
    FStarted = true;
    FMachine->Trace(this, "START");
    OnStart();
}

void TAnimState::End() {
    // Cleared before OnEnd: if OnEnd switches states, SwitchToState would otherwise find this one
    // still started and end it a second time.
    FStarted = false;
    if (FMachine) FMachine->Trace(this, "END");
    OnEnd();
}

void TAnimStateLanceEffet::Create(TAnimStateMachine* machine, TEffetDescriptor* effet) {
    TAnimState::Create(machine);
    FEffet = effet;
}

TEffetContextParam* TAnimStateLanceEffet::CreateContext() {
    TunitBalise* unit = FMachine ? FMachine->GetUnit() : nullptr;
    if (!unit) return nullptr;
    TEffetContextParam* context = unit->CreateEffetContextParam();
    // The model is the owner here, whereas LaunchEnchantement gives the unit's position.
    if (context) context->SetOwnerMobile(FMachine->GetModel());
    return context;
}

void TAnimStateLanceEffet::LaunchEffet() {
    TMobileSonAnimLod3DWithStateMachine* model = FMachine ? FMachine->GetModel() : nullptr;
    // Without a model or an effect there is nothing to play: the state only stands.
    if (!model || !FEffet || model->IsDying()) return;
    TOrderCerveau* brain = model->GetAnimOrderCerveau();
    // The calls below can lead back into this method. Only the outermost call clears the flag, so
    // an inner one returning does not declare the launch over while the outer one is still at
    // work.
    const bool outer = !FLaunching;
    FLaunching = true;
    // Without this, the previous effect's orders, with any on-end order among them, would still
    // run beside the new ones.
    brain->Stop();
    if (TEffetContextParam* context = CreateContext()) {
        if (TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher()) {
            launcher->LaunchUnderOrder(FEffet, model, context, brain, this);
            ++FLaunchCount;
        } else {
            // No launcher has taken the context over, so it has to be freed here.
            XalFree(context);
        }
    }
    OnEffetLaunched();
    AddOnEndOrder();
    // The steps above may have replaced or ended the brain. It is compared with the model's
    // present one first, so a brain that is gone is not touched.
    if (model->PeekAnimOrderCerveau() == brain && !brain->IsDying()) brain->Launch();
    if (outer) FLaunching = false;
}

// Silences the brain, then moves the machine on. When the end comes from Stop or SwitchToState,
// FRunning is false and EnterChosenState returns at once, so no successor slips in behind the
// caller.
void TAnimStateLanceEffet::OnEnd() {
    TMobileSonAnimLod3DWithStateMachine* model = FMachine ? FMachine->GetModel() : nullptr;
    if (TOrderCerveau* brain = model ? model->PeekAnimOrderCerveau() : nullptr) brain->Stop();
    if (FMachine) FMachine->EnterChosenState();
}

void TAnimStateLanceEffetWithOnEnd::AddOnEndOrder() {
    TMobileSonAnimLod3DWithStateMachine* model = FMachine ? FMachine->GetModel() : nullptr;
    if (!model) return;
    TOrder_DoILaunchOnEnd::Create(model->GetAnimOrderCerveau(), this);
}

// ---- TOrder_DoILaunchOnEnd ----

TOrder_DoILaunchOnEnd* TOrder_DoILaunchOnEnd::Create(TContainerOrder* pere, IILaunchOnEnd* listener) {
    auto* o = CreateWithPere<TOrder_DoILaunchOnEnd>(pere);
    o->FListener = listener;
    return o;
}

// An end reached while the listener is still launching leaves the order alive with its timer and
// listener, and Step reports it on the following turn. Otherwise the end is reported within this
// call.
void TOrder_DoILaunchOnEnd::FirstStep() {
    if (FListener && !FListener->CanLaunchOnEndNow()) return;  // next turn
    Step();
}

void TOrder_DoILaunchOnEnd::Step() {
    StopTimer();
    // Moved out of the field first: the call may kill this order, and an emptied field also makes
    // a repeated Step report nothing.
    IILaunchOnEnd* listener = FListener;
    FListener = nullptr;
    if (listener) listener->LaunchOnEnd();
    // The listener may have killed this order, so only one that is still alive finishes.
    if (!IsXalDead() && !IsDying()) Finish();
}

void TOrder_DoILaunchOnEnd::OnKill() {
    FListener = nullptr;
    TOrderPlayAnimationMobileSonAnimLod3D::OnKill();
}

// ---- machine ----

TAnimStateMachine::~TAnimStateMachine() {
    Trace(this, "DESTROYED");
}

void TAnimStateMachine::ReleaseResources() {
    // The model's animation brain may still hold an on-end order naming one of our states.
    if (FModel) {
        if (TOrderCerveau* brain = FModel->PeekAnimOrderCerveau()) brain->Stop();
        // The model may have been given another machine since; that link must stay.
        if (FModel->GetStateMachine() == this) FModel->SetStateMachine(nullptr);
        FModel = nullptr;
    }
    // Leaves the requestor before anything is freed, as FOwnedRequestor may be this same object.
    if (FRequestor) FRequestor->RemoveMachine(this);
    if (FOwnedRequestor) XalFreeAndNil(FOwnedRequestor);
    FRequestor = nullptr;
    XalFreeAndNil(FSavedContext);
    // Points into FStates, so it is cleared before the states are freed.
    FCurrent = nullptr;
    for (TAnimState* s : FStates) XalFree(s);
    FStates.clear();
    TSuperXalObject::ReleaseResources();
}

// Finds the unit's requestor or makes one. If the unit can hold a requestor, the new one is stored
// there and the unit's later machines share it; otherwise, as with a null unit, this machine owns
// it and frees it in ReleaseResources.
void TAnimStateMachine::BindRequestor(TunitBalise* unit) {
    auto* holder = unit ? dynamic_cast<IIWithAnimStateRequestor*>(unit) : nullptr;
    FRequestor = holder ? holder->GetAnimStateRequestor() : nullptr;
    if (!FRequestor) {
        FRequestor = TAnimStateRequestor::Create(unit, this);
        if (holder) holder->SetAnimStateRequestor(FRequestor);
        else FOwnedRequestor = FRequestor;
    }
    FRequestor->AddMachine(this);
    Trace(this, "CREATED");
}

void TAnimStateMachine::Create(TMobileSonAnimLod3DWithStateMachine* model) {
    BindRequestor(model ? model->GetUnitBalise() : nullptr);
    FModel = model;
    if (model) model->SetStateMachine(this);
}

void TAnimStateMachine::CreateForUnit(TunitBalise* unit) { BindRequestor(unit); }

void TAnimStateMachine::OnUnitKilled() {
    if (FCurrent) FCurrent->OnUnitKilled();
}

TunitBalise* TAnimStateMachine::GetUnit() const { return FRequestor ? FRequestor->GetUnit() : nullptr; }

TTypeWarrior* TAnimStateMachine::GetTypeWarrior() const {
    TunitBalise* unit = GetUnit();
    return unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
}

TAnimStateRequest* TAnimStateMachine::CurrentRequest() const {
    return FRequestor ? FRequestor->GetCurrentRequest() : nullptr;
}

TD3DVector TAnimStateMachine::GetUnitPosition(TunitBalise*) {
    TunitBalise* unit = GetUnit();
    TD3DVector out{};
    if (TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr) p->GetPosition(out);
    return out;
}

TD3DVector TAnimStateMachine::GetRequestPosition() {
    return FRequestor ? FRequestor->GetRequestPosition() : TD3DVector{0, 0, 0};
}

// Answers 0 when the unit's type is not a warrior or has no movement descriptor, so a caller must
// not divide by the result unchecked.
float TAnimStateMachine::GetTempsEnSecondePourDemiTour() {
    TTypeWarrior* type = GetTypeWarrior();
    return type && type->MouvementDescriptor ? type->MouvementDescriptor->TempsEnSecondePourDemiTour : 0;
}

bool TAnimStateMachine::IsShootRequested() {
    TAnimStateRequest* r = CurrentRequest();
    return r && r->IsShootRequest();
}

bool TAnimStateMachine::IsUtiliseRequested() {
    TAnimStateRequest* r = CurrentRequest();
    return r && r->IsUtiliseRequest();
}

// A finished action can still be the current request; without the IsDone test it would go on
// counting as asked for after MarkActionDone.
bool TAnimStateMachine::IsActionRequested() {
    TAnimStateRequest* r = CurrentRequest();
    return r && r->IsActionRequest() && !r->IsDone();
}

void TAnimStateMachine::MarkActionDone() {
    TAnimStateRequest* r = CurrentRequest();
    if (r && r->IsActionRequest()) r->MarkDone();
}

// Holds in both directions: it is enough that one of the two types accepts the other, so both
// units get the same answer about each other. A unit whose type is not a warrior gives false.
bool TAnimStateMachine::CanUtilise(TunitBalise* other) {
    TTypeWarrior* mine = GetTypeWarrior();
    auto* theirs = other ? dynamic_cast<TTypeWarrior*>(other->GetUnitType()) : nullptr;
    if (!mine || !theirs) return false;
    if (mine->UtilisationDescriptor && mine->UtilisationDescriptor->IsUtilisable(theirs)) return true;
    return theirs->UtilisationDescriptor && theirs->UtilisationDescriptor->IsUtilisable(mine);
}

// Takes each unit out of the other's current request, since either side may hold one. Requests of
// another kind, and those still waiting behind the current one, are left alone.
void TAnimStateMachine::CancelUtiliseWith(TunitBalise* other) {
    TunitBalise* unit = GetUnit();
    if (!unit || !other) return;
    TAnimStateRequest* r = CurrentRequest();
    if (r && r->IsUtiliseRequest() && r->InvolvesUnit(other)) r->RemoveUnit(other);
    TAnimStateRequestor* theirs = AnimStateRequestorOf(other);
    TAnimStateRequest* o = theirs ? theirs->GetCurrentRequest() : nullptr;
    if (o && o->IsUtiliseRequest() && o->InvolvesUnit(unit)) o->RemoveUnit(unit);
}

bool TAnimStateMachine::IsToujoursVolant() {
    TTypeWarrior* type = GetTypeWarrior();
    return type && type->MouvementDescriptor && type->MouvementDescriptor->ToujoursVolant;
}

// Plays on the unit's position and not under the model's brain, so it works without a model and a
// state's end does not stop it.
void TAnimStateMachine::LaunchEnchantement(TSuperXalObject* source) {
    TunitBalise* unit = GetUnit();
    TTypeWarrior* type = GetTypeWarrior();
    TEffetDescriptor* effet =
        type && type->MortDescriptorComponent ? type->MortDescriptorComponent->EffetEnchantement : nullptr;
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!effet || !position) return;
    auto* launcher = XalNew<TLauncher_EffetQDL>();
    launcher->SetEffet(effet);
    TEffetContextParam* context = unit->CreateEffetContextParam();
    if (context) {
        context->SetOwnerMobile(position);
        launcher->LaunchOnMobile(position, context, source);
    }
    XalFree(launcher);
}

void TAnimStateMachine::Start() {
    // Comes before the initial state is entered, because a state refuses to start on a machine
    // that is not running.
    FRunning = true;
    Trace(this, "STARTED");
    OnStarted();
    EnterInitialState();
    if (FSavedContext) {
        TAnimStateMachineContext* context = FSavedContext;
        // The field is emptied before the restore: a Stop reached from RestoreContext would
        // otherwise free the context still in use.
        FSavedContext = nullptr;
        RestoreContext(context);
        XalFree(context);
    }
}

void TAnimStateMachine::Stop() {
    Trace(this, "STOP REQUEST");
    // Dropped before the current state ends, so that its end cannot enter a successor.
    FRunning = false;
    TAnimStateMachineContext* context = SaveContext();
    // SaveContext may hand back the context already held, and freeing it then would destroy the
    // result. Any other answer, null included, replaces the old one.
    if (context != FSavedContext) {
        XalFreeAndNil(FSavedContext);
        FSavedContext = context;
    }
    if (FCurrent) FCurrent->End();
    OnStopped();
    Trace(this, "STOPPED");
}

// Enters a state without ending the current one; where that one may still be started,
// SwitchToState is the call to use.
void TAnimStateMachine::SetState(TAnimState* state) {
    if (!FRunning || !state) return;
    FCurrent = state;
    state->Start();
}

// Counterpart of GetStateAt: a state this machine does not hold gives -1, for which GetStateAt
// answers null.
int32_t TAnimStateMachine::GetStateIndex(const TAnimState* state) const {
    for (size_t i = 0; i < FStates.size(); ++i)
        if (FStates[i] == state) return int32_t(i);
    return -1;
}

TAnimState* TAnimStateMachine::GetStateAt(int32_t index) const {
    return index >= 0 && size_t(index) < FStates.size() ? FStates[size_t(index)] : nullptr;
}

void TAnimStateMachine::ResumeState(TAnimState* state) {
    if (!FRunning || !state) return;
    // True only during the switch, so that a state being started can tell a resume from a fresh
    // entry.
    FResumingState = true;
    SwitchToState(state);
    FResumingState = false;
}

void TAnimStateMachine::EnterChosenState() {
    if (!FRunning) return;
    TAnimState* state = ChooseState();
    if (!state) return;
    // Assigned before Start, which may already move on to another state; the other order would
    // overwrite that newer choice.
    FCurrent = state;
    state->Start();
}

void TAnimStateMachine::SwitchToState(TAnimState* state) {
    // The former value is put back, not plain true: on a stopped machine the switch then only
    // records the new state, whose Start returns at once.
    const bool running = FRunning;
    FRunning = false;  // the old state's end may not enter a successor of its own
    // A state already ended (by a stop, or the state whose end is switching) is not ended again.
    if (FCurrent && FCurrent->IsStarted()) FCurrent->End();
    FRunning = running;
    FCurrent = state;
    if (state) state->Start();
}

void TAnimStateMachine::EndCurrentState() {
    TAnimState* s = FCurrent;
    if (s) s->End();
    // The end may have entered a successor already, as TAnimStateLanceEffet::OnEnd does; choosing
    // again would start a second one.
    if (FCurrent != s) return;
    TAnimState* next = ChooseState();
    if (!next) return;
    FCurrent = next;
    // The end may also have re-entered the very same state, which the test above cannot see; a
    // second Start would play it twice.
    if (!next->IsStarted()) next->Start();
}

// ---- model ----

void TMobileSonAnimLod3DWithStateMachine::OnUnitBaliseKilled() {
    TMobileSonAnimLod3D::OnUnitBaliseKilled();
    if (FMachine) {
        // Takes one route or the other, so that the machine is not told twice by this model.
        if (TAnimStateRequestor* r = FMachine->GetRequestor()) r->OnUnitKilled();
        else FMachine->OnUnitKilled();
    }
}

void TMobileSonAnimLod3DWithStateMachine::DropStateMachine() {
    TAnimStateMachine* machine = FMachine;
    // Cleared before the machine is freed: its ReleaseResources looks back at this model, and a
    // second call, from ReleaseResources after OnKill, then finds nothing to do.
    FMachine = nullptr;
    if (!machine) return;
    if (FOwnsMachine) {
        FOwnsMachine = false;
        XalFree(machine);  // still bound: it stops the brain and forgets this model itself
    } else {
        // The machine belongs to someone else and lives on, so it must drop its pointer to this
        // model.
        machine->ForgetModel();
    }
}

void TMobileSonAnimLod3DWithStateMachine::OnKill() {
    DropStateMachine();
    // The unit's position may outlive its model: it falls back to itself.
    if (TMobilePosition* p = GetMobilePosition(); p && p->GetModelMobile() == this) p->SetModelMobile(p);
    TMobileSonAnimLod3D::OnKill();
}

void TMobileSonAnimLod3DWithStateMachine::ReleaseResources() {
    // Repeats the steps of OnKill for a model released without being killed; after a kill they
    // change nothing.
    DropStateMachine();
    if (TMobilePosition* p = GetMobilePosition(); p && p->GetModelMobile() == this) p->SetModelMobile(p);
    TMobileSonAnimLod3D::ReleaseResources();
}

// Builds the model on the unit's position, binds the machine to it, then starts the machines. A
// null result means that something was missing or no model was made; the machine has not been
// bound then and stays as the caller gave it.
TMobileSonAnimLod3DWithStateMachine* CreateUnitAnimatedModel(TunitBalise* unit, TGraphicCaracModel3D* carac,
                                                             TAnimStateMachine* machine) {
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!position || !carac || !machine) return nullptr;
    // The unchecked cast relies on CreateModelSon making an object of the class it is given.
    auto* model = static_cast<TMobileSonAnimLod3DWithStateMachine*>(
        carac->CreateModelSon(position, TMobileSonAnimLod3DWithStateMachine::StaticClass()));
    if (!model) return nullptr;
    machine->Create(model);
    // Comes last because an initial state may play at once, and without a model an effect state
    // plays nothing.
    if (TAnimStateRequestor* requestor = machine->GetRequestor()) requestor->StartMachines();
    return model;
}

void TAnimStateMachine::StopModelBrain() {
    // A model that has no brain yet is left as it is.
    if (TOrderCerveau* brain = FModel ? FModel->PeekAnimOrderCerveau() : nullptr) brain->Stop();
}

/*
 * Runs interface buttons as graphs of shared state objects, with one machine per control holding
 * what changes. Each Update reads the mouse, the left button and the shortcut key, asks the
 * current state for the next one, and repeats until the state settles. Entering a state replaces
 * the running state effect and may fire the click. Check buttons also consult an automaton,
 * through which several buttons can share one checked set. Handlers run during a transition may
 * kill the control, so IsGone is tested again between steps. The state graphs are built once, on
 * first use at the latest.
 */
#include "ui/controls/XalWinControlStateMachine.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/targets/CibleInfo.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "render/scene/input/XalVirtualKey.h"
#include "ui/UiContext.h"
#include "ui/controls/XalWinControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "world/mobiles/Mobile.h"
#include "world/orders/ContainerOrder.h"

// Classes that define a BindProperties below take the _WITH_PROPERTIES form; giving another class
// a BindProperties means changing its macro as well.
XAL_IMPLEMENT_CLASS(TXalWinControlStateMachine)
XAL_IMPLEMENT_CLASS(TXalWinControlStateMachineGeneric)
XAL_IMPLEMENT_CLASS(TXalWinControlState)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWinControlStateStandard)
XAL_IMPLEMENT_CLASS(TXalWinControlStateStandardWithEffet)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWinControlStateRaccourciClavier)
XAL_IMPLEMENT_CLASS(TBoutonPlat_EtatNormal)
XAL_IMPLEMENT_CLASS(TBoutonPlat_EtatUp)
XAL_IMPLEMENT_CLASS(TBoutonPlat_EtatDown)
XAL_IMPLEMENT_CLASS(TBoutonPlat_Disable)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBoutonPlat_KeyPressed)
XAL_IMPLEMENT_CLASS(TCheckBouton_EtatNormal)
XAL_IMPLEMENT_CLASS(TCheckBouton_EtatReposDown)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCheckBoutonDown_KeyPressed)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCheckBoutonUp_KeyPressed)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAutomateInfoForCheckBox)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAutomateInfoForCheckBox_OneButton)
XAL_IMPLEMENT_CLASS(TAutomateInfoForCheckBox_MultipleButton)
XAL_IMPLEMENT_CLASS(TXalWinControlStateMachine_BoutonPlat)
XAL_IMPLEMENT_CLASS(TXalWinControlStateMachine_CheckBouton)

void TXalWinControlStateStandard::BindProperties(TPropertyBinder<TXalWinControlStateStandard>& b) {
    using C = TXalWinControlStateStandard;
    b.prop("MyName", &C::MyName);
    b.prop("SourisIn_ButtonUp", &C::SourisIn_ButtonUp);
    b.prop("SourisIn_ButtonDown", &C::SourisIn_ButtonDown);
    b.prop("SourisOut_ButtonUp", &C::SourisOut_ButtonUp);
    b.prop("SourisOut_ButtonDown", &C::SourisOut_ButtonDown);
    b.prop("RaccourcisClavierDown", &C::RaccourcisClavierDown);
    b.prop("FromThisStateLaunchOnClick", &C::FromThisStateLaunchOnClick);
}
void TXalWinControlStateRaccourciClavier::BindProperties(TPropertyBinder<TXalWinControlStateRaccourciClavier>& b) {
    b.prop("RaccourcisClavierUp", &TXalWinControlStateRaccourciClavier::RaccourcisClavierUp);
    // Bound here as well because this class does not derive from TXalWinControlStateStandard and
    // has its own MyName field.
    b.prop("MyName", &TXalWinControlStateRaccourciClavier::MyName);
}
void TBoutonPlat_KeyPressed::BindProperties(TPropertyBinder<TBoutonPlat_KeyPressed>& b) {
    b.prop("BoutonPlat_EtatDown", &TBoutonPlat_KeyPressed::BoutonPlat_EtatDown);
}
void TCheckBoutonDown_KeyPressed::BindProperties(TPropertyBinder<TCheckBoutonDown_KeyPressed>& b) {
    b.prop("Bouton_Equivalent", &TCheckBoutonDown_KeyPressed::Bouton_Equivalent);
}
void TCheckBoutonUp_KeyPressed::BindProperties(TPropertyBinder<TCheckBoutonUp_KeyPressed>& b) {
    b.prop("Bouton_Equivalent", &TCheckBoutonUp_KeyPressed::Bouton_Equivalent);
}
void TAutomateInfoForCheckBox::BindProperties(TPropertyBinder<TAutomateInfoForCheckBox>& b) {
    // The default repeats the initializer of the field in the class; change both together.
    b.prop("DecheckNotPossible", &TAutomateInfoForCheckBox::DecheckNotPossible).def(false);
}
void TAutomateInfoForCheckBox_OneButton::BindProperties(TPropertyBinder<TAutomateInfoForCheckBox_OneButton>& b) {
    // AfterConstruction creates this object and the setter discards what it is given, so a stored
    // value could not be put back.
    b.prop("UnCheckEventObject", &TAutomateInfoForCheckBox_OneButton::GetUnCheckEventObject,
           &TAutomateInfoForCheckBox_OneButton::SetUnCheckEventObject)
        .stored(false);
}

namespace {
// The state every reader uses; nil outside the input dispatch of a run without input.
TVirtualUserInputState* ControlInputState() { return CurrentUserInputState(); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Base machine

void TXalWinControlStateMachine::Click() {
    if (FControl) FControl->LaunchOnClickList();
}

// FControl is set before SetStateMachine, so a control that calls back into the machine already
// finds itself there. With a null control the machine exists but counts as gone.
void TXalWinControlStateMachine::Create(TXalWinControl* control) {
    FControl = control;
    if (control) control->SetStateMachine(this);
}

// A null control counts as gone, so callers may use FControl without another test once this has
// returned false.
bool TXalWinControlStateMachine::IsGone() const {
    return HasAnyFlag(FLAG_DEAD | FLAG_DYING) || !FControl || FControl->IsGone();
}

// ---------------------------------------------------------------------------------------------
// Generic machine

void TXalWinControlStateMachineGeneric::CreateWithKey(TXalWinControl* control, TXalVirtualKey* key) {
    Create(control);
    FKey = key;
    FState = GetInitialState();
    // A hidden control keeps its initial state unentered; OnHiddenChanged enters it when the
    // control is shown. The null previous state means that this entry cannot fire a click.
    if (FState && control && control->IsVisible()) FState->OnEnter(this, nullptr);
}

void TXalWinControlStateMachineGeneric::LaunchOnClick() {
    if (FControl) FControl->LaunchOnClickList();
}

// Does not compare the states: passing the current one leaves it and enters it again. A null state
// leaves the machine without one.
void TXalWinControlStateMachineGeneric::SetState(TXalWinControlState* state) {
    TXalWinControlState* old = FState;
    if (old) old->OnLeave(this, state);
    // OnLeave may have killed the machine or its control; the old state then stays recorded and
    // nothing is entered.
    if (IsGone()) return;
    // Recorded before OnEnter, so a handler that reads or changes the state during the entry
    // starts from the new one.
    FState = state;
    if (state) state->OnEnter(this, old);
}

// Follows links until a pass changes nothing. With the mouse over a new flat button and nothing
// pressed, one call goes from Plat_Normal_Init to Plat_Normal, then to Plat_Up, and the third pass
// stops there.
void TXalWinControlStateMachineGeneric::Update() {
    if (IsGone()) return;
    for (int n = 0; n < kMaxTransitionsPerUpdate; ++n) {
        // Read again on each pass, because a click fired by the previous transition may have
        // enabled or disabled the control.
        const bool disabled = FControl->GetDisable();
        TXalWinControlState* next;
        // Being disabled overrides the links of the current state. The first pass after it ends
        // restarts from the initial state, since a disabled state has no way out of its own.
        if (disabled) next = GetDisabledState();
        else if (FWasDisabled) next = GetInitialState();
        else next = FState ? FState->NextState(this) : nullptr;
        // A machine without the state asked for keeps the one it is in.
        if (!next) next = FState;
        const bool changed = next != FState;
        if (changed) {
            SetState(next);
            if (IsGone()) return;
        }
        // Updated inside the loop, so only one pass after re-enabling is sent to the initial state
        // and the next pass follows the links again.
        FWasDisabled = disabled;
        // A hidden control makes at most one transition per update.
        if (!changed || !FControl->IsVisible()) break;
    }
    UpdateMouseIn();
}

// Works on changes only: the effect starts when the mouse comes in and its orders are killed when
// it goes out. A hidden control, or a missing input state, counts as the mouse being outside.
void TXalWinControlStateMachineGeneric::UpdateMouseIn() {
    // Without a mouse-in effect nothing is tracked, so IsMouseIn does not follow the mouse for
    // such a machine.
    if (!FEffetMouseIn || IsGone()) return;
    bool in = false;
    if (FControl->IsVisible()) {
        if (TVirtualUserInputState* s = ControlInputState()) {
            TD3DVector p;
            s->GetMousePosition(p);
            in = FControl->ContainsScreenPoint(p);
        }
    }
    if (in == FMouseIn) return;
    FMouseIn = in;
    KillOrders(FMouseInOrders);
    if (in) LaunchEffetInto(FMouseInOrders, FEffetMouseIn);
}

void TXalWinControlStateMachineGeneric::OnHiddenChanged() {
    if (IsGone()) return;
    if (FControl->IsVisible()) {
        // The null previous state keeps the entry from firing a click, which needs a matching
        // state to come from.
        if (FState) FState->OnEnter(this, nullptr);
        return;
    }
    if (FState) FState->OnLeave(this, nullptr);
    if (IsGone()) return;
    // Reset without entering: showing the control again enters it.
    if (TXalWinControlState* initial = GetInitialState()) FState = initial;
    // The control is hidden by now, so this counts as the mouse leaving and stops the mouse-in
    // effect.
    UpdateMouseIn();
}

void TXalWinControlStateMachineGeneric::OnKill() {
    KillOrders(FStateOrders);
    if (FStateOrders) FStateOrders->Kill();
    if (FMouseInOrders) FMouseInOrders->Kill();
    // The pointers are cleared so that later calls, such as CountStateEffetOrders or
    // StopStateEffets, see no list instead of a killed one.
    FStateOrders = nullptr;
    FMouseInOrders = nullptr;
    inherited::OnKill();
}

bool TXalWinControlStateMachineGeneric::IsRaccourciPressed() const {
    TVirtualUserInputState* s = ControlInputState();
    return FKey && s && FKey->IsDown(s->AsPlatformState());
}

bool TXalWinControlStateMachineGeneric::IsMouseInControl() const {
    TVirtualUserInputState* s = ControlInputState();
    if (!s || !FControl) return false;
    TD3DVector p;
    s->GetMousePosition(p);
    return FControl->ContainsScreenPoint(p);
}

bool TXalWinControlStateMachineGeneric::IsLeftButtonDown() const {
    TVirtualUserInputState* s = ControlInputState();
    return s && s->GetIsLeftMouseButtonDown();
}

void TXalWinControlStateMachineGeneric::KillOrders(TContainerOrderKillableList* list) {
    if (!list) return;
    // A killed order leaves the list: take the head until it is empty.
    while (!list->IsEmpty()) {
        list->First();
        TKillableXalObject* order = list->GetCurrent();
        // An order already dying or dead is removed by hand: the loop ends only when the list is
        // empty, and it cannot rely on another Kill to take such an order out.
        if (order->IsDying() || order->IsXalDead()) list->Remove(order);
        else order->Kill();
    }
}

// Launches the effect under a container order of its own, kept in the list, so that KillOrders can
// later stop this effect without touching other orders of the brain. The list is passed by
// reference because the first launch creates it.
void TXalWinControlStateMachineGeneric::LaunchEffetInto(TContainerOrderKillableList*& list, TEffetDescriptor* effect) {
    TMobile* mobile = FControl ? FControl->GetMobile() : nullptr;
    TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher();
    // Everything is tested before the holder is created, so a launch that cannot happen leaves no
    // empty order behind.
    if (!effect || !mobile || mobile->IsDying() || !launcher) return;
    TOrderCerveauSimultane* brain = mobile->GetOrderCerveau();
    if (!brain) return;
    auto* holder = TContainerOrder::CreateWithPere<TContainerOrder>(brain);
    if (!list) list = XalNew<TContainerOrderKillableList>();
    // Added before the launch, so that a stop requested while the effect starts already finds the
    // holder.
    list->Add(holder);
    launcher->LaunchUnderOrder(effect, mobile, nullptr, holder, FControl->GetParamObject());
    brain->Launch();
}

void TXalWinControlStateMachineGeneric::LaunchStateEffet(TEffetDescriptor* effect) {
    StopStateEffets();
    // Tested after the stop, since killing orders may have ended the machine or its control.
    if (!IsGone()) LaunchEffetInto(FStateOrders, effect);
}

void TXalWinControlStateMachineGeneric::StopStateEffets() { KillOrders(FStateOrders); }

// The brain itself is the parent here and no list records the launch, so KillOrders does not reach
// it.
void TXalWinControlStateMachineGeneric::LaunchEffetDirect(TEffetDescriptor* effect, TSuperXalObject* context) {
    TMobile* mobile = FControl ? FControl->GetMobile() : nullptr;
    TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher();
    if (!effect || !mobile || mobile->IsDying() || !launcher) return;
    TOrderCerveauSimultane* brain = mobile->GetOrderCerveau();
    if (!brain) return;
    launcher->LaunchUnderOrder(effect, mobile, nullptr, brain, context);
    brain->Launch();
}

int TXalWinControlStateMachineGeneric::CountStateEffetOrders() const { return FStateOrders ? FStateOrders->Count() : 0; }

// ---------------------------------------------------------------------------------------------
// Standard states

TXalWinControlState* TXalWinControlStateStandard::NextState(TXalWinControlStateMachineGeneric* machine) {
    // The shortcut key comes before the mouse: while it is down, a state with a key link ignores
    // the pointer and the left button.
    if (RaccourcisClavierDown && machine->IsRaccourciPressed()) return RaccourcisClavierDown;
    const bool in = machine->IsMouseInControl();
    const bool down = machine->IsLeftButtonDown();
    TXalWinControlState* link = in ? (down ? SourisIn_ButtonDown : SourisIn_ButtonUp)
                                   : (down ? SourisOut_ButtonDown : SourisOut_ButtonUp);
    return link ? link : this;
}

void TXalWinControlStateStandard::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) {
    // The first test matters: without it, a state with no click source would click whenever it is
    // entered with a null previous state, as on creation or when shown again.
    if (FromThisStateLaunchOnClick && FromThisStateLaunchOnClick == previous && !machine->IsGone())
        machine->LaunchOnClick();
}

void TXalWinControlStateStandardWithEffet::ApplyEffet(TXalWinControlStateMachineGeneric* machine) {
    if (TEffetDescriptor* effect = GetEffet(machine)) machine->LaunchStateEffet(effect);
    else machine->StopStateEffets();
}

// The effect comes before the click. A click handler may kill the control or move the machine to
// another state, and an effect applied afterwards would replace the one of that newer state.
void TXalWinControlStateStandardWithEffet::OnEnter(TXalWinControlStateMachineGeneric* machine,
                                                   TXalWinControlState* previous) {
    ApplyEffet(machine);
    if (!machine->IsGone()) TXalWinControlStateStandard::OnEnter(machine, previous);
}

bool TXalWinControlStateRaccourciClavier::IsKeyDown(TXalWinControlStateMachineGeneric* machine) {
    return machine->IsRaccourciPressed();
}

TXalWinControlState* TXalWinControlStateRaccourciClavier::NextState(TXalWinControlStateMachineGeneric* machine) {
    // Without a RaccourcisClavierUp link the state is kept even after the key is released.
    if (IsKeyDown(machine) || !RaccourcisClavierUp) return this;
    return RaccourcisClavierUp;
}

// ---------------------------------------------------------------------------------------------
// Flat-button states

namespace {
// Shared states are handed any generic machine, so the type is checked at run time. For another
// kind of machine GetEffet returns null and ApplyEffet just stops the running state effect. Check
// buttons pass too, as their machine derives from the flat one.
TXalWinControlStateMachine_BoutonPlat* AsBoutonPlat(TXalWinControlStateMachineGeneric* m) {
    return dynamic_cast<TXalWinControlStateMachine_BoutonPlat*>(m);
}
TXalWinControlStateMachine_CheckBouton* AsCheckBouton(TXalWinControlStateMachineGeneric* m) {
    return dynamic_cast<TXalWinControlStateMachine_CheckBouton*>(m);
}
}  // namespace

TEffetDescriptor* TBoutonPlat_EtatNormal::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* b = AsBoutonPlat(m);
    return b ? b->EffetPlat : nullptr;
}
TEffetDescriptor* TBoutonPlat_EtatUp::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* b = AsBoutonPlat(m);
    return b ? b->EffetUp : nullptr;
}
TEffetDescriptor* TBoutonPlat_EtatDown::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* b = AsBoutonPlat(m);
    return b ? b->EffetDown : nullptr;
}
TEffetDescriptor* TBoutonPlat_Disable::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* b = AsBoutonPlat(m);
    return b ? b->EffetDisable : nullptr;
}

void TBoutonPlat_KeyPressed::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState*) {
    // Borrows only the look of the down state. Its OnEnter is not called, so only the line below
    // fires the click, once per key press, because NextState stays here while the key is held.
    if (BoutonPlat_EtatDown) BoutonPlat_EtatDown->ApplyEffet(machine);
    if (!machine->IsGone()) machine->LaunchOnClick();
}

// ---------------------------------------------------------------------------------------------
// Check-button states

TXalWinControlState* TCheckBouton_EtatNormal::NextState(TXalWinControlStateMachineGeneric* machine) {
    auto* m = AsCheckBouton(machine);
    // Picks up a check made elsewhere, for example by code calling Check on the automaton, before
    // looking at the mouse or the key.
    if (m && m->Automate && CheckReposDown && m->Automate->IsChecked(m->GetControl())) return CheckReposDown;
    return TXalWinControlStateStandard::NextState(machine);
}

void TCheckBouton_EtatNormal::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) {
    TBoutonPlat_EtatNormal::OnEnter(machine, previous);
    auto* m = AsCheckBouton(machine);
    // Needed to stay in this state: if the automaton still held the control, the next NextState
    // would go straight back to CheckReposDown. This is where a mouse release over Normal From
    // Down takes effect.
    if (m && !m->IsGone() && m->Automate && m->Automate->IsChecked(m->GetControl()))
        m->Automate->Uncheck(m->GetControl());
}

TXalWinControlState* TCheckBouton_EtatReposDown::NextState(TXalWinControlStateMachineGeneric* machine) {
    auto* m = AsCheckBouton(machine);
    // This is how a one-button group switches. When button B is checked, the automaton forgets A,
    // and at A's next update IsChecked(A) is false, so A moves to CheckNormal without being
    // clicked.
    if (m && m->Automate && CheckNormal && !m->Automate->IsChecked(m->GetControl())) return CheckNormal;
    // With DecheckNotPossible set, neither the mouse nor the key link is followed; only the
    // automaton test above leads out of this state.
    if (m && !m->CanUncheck()) return this;
    return TXalWinControlStateStandard::NextState(machine);
}

void TCheckBouton_EtatReposDown::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) {
    TBoutonPlat_EtatDown::OnEnter(machine, previous);
    auto* m = AsCheckBouton(machine);
    if (!m || m->IsGone() || !m->Automate) return;
    // After a shortcut press the control is already checked, and both automata here take the
    // repeated Check without a change. After a mouse press this is the call that checks it.
    m->Automate->Check(m->GetControl());
    if (!m->IsGone()) m->LaunchEffetOnChecked();
}

// Checks at once on the key press, while the click waits for the release: it is fired by entering
// Check_ReposDown from this state. A click handler reached this way therefore finds the control
// already checked.
void TCheckBoutonDown_KeyPressed::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState*) {
    auto* m = AsCheckBouton(machine);
    if (m && !m->IsGone() && m->Automate) m->Automate->Check(m->GetControl());
    // ApplyEffet rather than OnEnter: the full entry of Check_ReposDown follows on release, and
    // calling it here would play EffetOnChecked twice.
    if (Bouton_Equivalent && !machine->IsGone()) Bouton_Equivalent->ApplyEffet(machine);
}

void TCheckBoutonUp_KeyPressed::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState*) {
    auto* m = AsCheckBouton(machine);
    // Unchecks on the press, so other readers of the automaton see it before the key is released.
    if (m && !m->IsGone() && m->Automate && m->CanUncheck() && m->Automate->IsChecked(m->GetControl()))
        m->Automate->Uncheck(m->GetControl());
    if (Bouton_Equivalent && !machine->IsGone()) Bouton_Equivalent->ApplyEffet(machine);
}

// ---------------------------------------------------------------------------------------------
// Check-box automata

void TAutomateInfoForCheckBox_OneButton::AfterConstruction() {
    inherited::AfterConstruction();
    FChecked = XalNew<TKillableList_OneKillableXalObject>();
    FUnCheckEvent = XalNew<TXalNotifyEventObject_WithEvent>(
        TXalNotifyEvent::Of<&TAutomateInfoForCheckBox_OneButton::OnUnCheckEvent>(this));
}

void TAutomateInfoForCheckBox_OneButton::ReleaseResources() {
    // The event object is freed first because its callback works on FChecked.
    XalFreeAndNil(FUnCheckEvent);
    XalFreeAndNil(FChecked);
    inherited::ReleaseResources();
}

void TAutomateInfoForCheckBox_OneButton::OnUnCheckEvent(TSuperXalObject*, int32_t) { ClearChecked(); }

TKillableXalObject* TAutomateInfoForCheckBox_OneButton::GetCheckedObject() const {
    return FChecked ? FChecked->GetObject() : nullptr;
}

// OnCheckedChanged is called only for a real change. Checking B while A is remembered replaces A
// in one step and notifies once, with no unchecked moment between them.
void TAutomateInfoForCheckBox_OneButton::SetChecked(TKillableXalObject* object) {
    if (object == GetCheckedObject() || !FChecked) return;
    FChecked->SetObject(object);
    OnCheckedChanged();
}

bool TAutomateInfoForCheckBox_OneButton::IsChecked(TXalWinControl* control) {
    return control && GetCheckedObject() == control;
}
// A null control clears the remembered object here, while the multiple-button automaton ignores
// null.
void TAutomateInfoForCheckBox_OneButton::Check(TXalWinControl* control) { SetChecked(control); }
void TAutomateInfoForCheckBox_OneButton::Uncheck(TXalWinControl* control) {
    // Only the remembered control may clear the choice, so a late Uncheck from A cannot erase B,
    // checked in the meantime.
    if (control && GetCheckedObject() == control) SetChecked(nullptr);
}

void TAutomateInfoForCheckBox_MultipleButton::AfterConstruction() {
    inherited::AfterConstruction();
    FChecked = XalNew<TKillableList>();
}
void TAutomateInfoForCheckBox_MultipleButton::ReleaseResources() {
    XalFreeAndNil(FChecked);
    inherited::ReleaseResources();
}
bool TAutomateInfoForCheckBox_MultipleButton::IsChecked(TXalWinControl* control) {
    return control && FChecked && FChecked->Contains(control);
}
void TAutomateInfoForCheckBox_MultipleButton::Check(TXalWinControl* control) {
    // AddUnique keeps one entry per control, so a repeated Check does not raise GetCount and a
    // single Remove is enough to uncheck.
    if (control && FChecked) FChecked->AddUnique(control);
}
void TAutomateInfoForCheckBox_MultipleButton::Uncheck(TXalWinControl* control) {
    if (control && FChecked && FChecked->Contains(control)) FChecked->Remove(control);
}
int TAutomateInfoForCheckBox_MultipleButton::GetCount() const { return FChecked ? FChecked->Count() : 0; }
void TAutomateInfoForCheckBox_MultipleButton::ClearChecked() {
    if (FChecked) FChecked->Clear();
}
// First, Next, IsDone and GetCurrent move the list's own cursor, so walks over the same automaton
// must not be nested.
void TAutomateInfoForCheckBox_MultipleButton::First() {
    if (FChecked) FChecked->First();
}
void TAutomateInfoForCheckBox_MultipleButton::Next() {
    if (FChecked) FChecked->Next();
}
// A missing list counts as finished, so a walk over it ends at once.
bool TAutomateInfoForCheckBox_MultipleButton::IsDone() { return !FChecked || FChecked->IsDone(); }
TKillableXalObject* TAutomateInfoForCheckBox_MultipleButton::GetCurrent() const {
    return FChecked ? FChecked->GetCurrent() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Button machines

void TXalWinControlStateMachine_BoutonPlat::SetEffets(TEffetDescriptor* effetDisable, TEffetDescriptor* effetPlat,
                                                      TEffetDescriptor* effetUp, TEffetDescriptor* effetDown,
                                                      TEffetDescriptor* effetClick) {
    EffetDisable = effetDisable;
    EffetPlat = effetPlat;
    EffetUp = effetUp;
    EffetDown = effetDown;
    EffetClick = effetClick;
}

TXalWinControlStateMachine_BoutonPlat* TXalWinControlStateMachine_BoutonPlat::CreateBoutonPlat(
    TXalWinControl* control, TXalVirtualKey* key, TEffetDescriptor* effetDisable, TEffetDescriptor* effetPlat,
    TEffetDescriptor* effetUp, TEffetDescriptor* effetDown, TEffetDescriptor* effetClick) {
    auto* m = XalNew<TXalWinControlStateMachine_BoutonPlat>();
    // The effects first: the initial state shows EffetPlat at once.
    m->SetEffets(effetDisable, effetPlat, effetUp, effetDown, effetClick);
    m->CreateWithKey(control, key);
    return m;
}

// Starts from Plat_Normal_Init, not Plat_Normal, so a shortcut key already held when the button is
// created or re-enabled does not click.
TXalWinControlState* TXalWinControlStateMachine_BoutonPlat::GetInitialState() { return XalWinControlStates().PlatNormalInit; }
TXalWinControlState* TXalWinControlStateMachine_BoutonPlat::GetDisabledState() { return XalWinControlStates().PlatDisable; }

void TXalWinControlStateMachine_BoutonPlat::LaunchOnClick() {
    TXalWinControlStateMachineGeneric::LaunchOnClick();
    // The click events may have killed the control, so IsGone is tested before FControl is used
    // for the effect.
    if (!IsGone() && EffetClick) LaunchEffetDirect(EffetClick, FControl->GetParamObject());
}

bool TXalWinControlStateMachine_BoutonPlat::IsInteractiveAt(const TD3DVector&) {
    return (FControl && FControl->GetOnClickList()) || EffetClick;
}

// Entering PlatKeyPressed shows the down effect and fires the click; moving on to PlatNormal puts
// back the flat look without waiting for an update.
void TXalWinControlStateMachine_BoutonPlat::Click() {
    TXalWinControlSharedStates& s = XalWinControlStates();
    SetState(s.PlatKeyPressed);
    if (!IsGone()) SetState(s.PlatNormal);
}

TXalWinControlStateMachine_CheckBouton* TXalWinControlStateMachine_CheckBouton::CreateCheckBouton(
    TXalWinControl* control, TXalVirtualKey* key, TEffetDescriptor* effetDisable, TEffetDescriptor* effetPlat,
    TEffetDescriptor* effetUp, TEffetDescriptor* effetDown, TEffetDescriptor* effetClick,
    TEffetDescriptor* effetOnChecked, TAutomateInfoForCheckBox* automate) {
    auto* m = XalNew<TXalWinControlStateMachine_CheckBouton>();
    m->SetEffets(effetDisable, effetPlat, effetUp, effetDown, effetClick);
    m->EffetOnChecked = effetOnChecked;
    m->Automate = automate;
    // Comes last: for a visible control it enters CheckNormal immediately, and that entry reads
    // both the effects and Automate.
    m->CreateWithKey(control, key);
    return m;
}

TXalWinControlState* TXalWinControlStateMachine_CheckBouton::GetInitialState() { return XalWinControlStates().CheckNormal; }
TXalWinControlState* TXalWinControlStateMachine_CheckBouton::GetDisabledState() { return XalWinControlStates().CheckDisable; }

bool TXalWinControlStateMachine_CheckBouton::IsChecked() {
    // Reads the state, not the automaton. The answer is false in Normal From Down and ReposDown2,
    // where the automaton can still hold the control, and after an outside change it lags until
    // the next update.
    return GetState() && GetState() == XalWinControlStates().CheckReposDown;
}

bool TXalWinControlStateMachine_CheckBouton::CanUncheck() const { return !Automate || !Automate->DecheckNotPossible; }

void TXalWinControlStateMachine_CheckBouton::LaunchEffetOnChecked() {
    if (EffetOnChecked && FControl) LaunchEffetDirect(EffetOnChecked, FControl->GetParamObject());
}

void TXalWinControlStateMachine_CheckBouton::Click() {
    TXalWinControlSharedStates& s = XalWinControlStates();
    if (IsChecked()) {
        SetState(s.UpKey);
        if (!IsGone()) SetState(s.CheckNormal);
    } else {
        // Passing through DownKey is what makes this click: Check_ReposDown fires only when
        // entered from that state. The branch above fires none, as Check_Normal has no click
        // source.
        SetState(s.DownKey);
        if (!IsGone()) SetState(s.CheckReposDown);
    }
}

// ---------------------------------------------------------------------------------------------
// Shared states

namespace {
TXalWinControlSharedStates& SharedStatesStorage() {
    TUiContext& ui = UiContext();
    // The builders must call this function and not XalWinControlStates, which would call them
    // again before PlatNormal or CheckNormal is set and never return.
    if (!ui.ControlStates) ui.ControlStates = new TXalWinControlSharedStates;
    return *ui.ControlStates;
}

template <class T> T* NewNamedState(const char* name) {
    T* s = XalNew<T>();
    s->MyName = name;
    return s;
}

// The links in table order: in and up, in and down, out and up, out and down, shortcut down.
void LinkStandardState(TXalWinControlStateStandard* s, TXalWinControlState* inUp, TXalWinControlState* inDown,
          TXalWinControlState* outUp, TXalWinControlState* outDown, TXalWinControlState* key,
          TXalWinControlState* clickFrom = nullptr) {
    s->SourisIn_ButtonUp = inUp;
    s->SourisIn_ButtonDown = inDown;
    s->SourisOut_ButtonUp = outUp;
    s->SourisOut_ButtonDown = outDown;
    s->RaccourcisClavierDown = key;
    s->FromThisStateLaunchOnClick = clickFrom;
}
}  // namespace

TXalWinControlSharedStates& XalWinControlStates() {
    TXalWinControlSharedStates& s = SharedStatesStorage();
    if (!s.PlatNormal) BuildBoutonPlatStates();
    if (!s.CheckNormal) BuildCheckBoutonStates();
    return s;
}

void BuildBoutonPlatStates() {
    TXalWinControlSharedStates& s = SharedStatesStorage();
    // PlatNormal marks the whole flat set as built; it is assigned only after all the links are in
    // place.
    if (s.PlatNormal) return;
    auto* init = NewNamedState<TBoutonPlat_EtatNormal>("Plat_Normal_Init");
    auto* normal = NewNamedState<TBoutonPlat_EtatNormal>("Plat_Normal");
    auto* up = NewNamedState<TBoutonPlat_EtatUp>("Plat_Up");
    auto* down = NewNamedState<TBoutonPlat_EtatDown>("Plat_Down");
    auto* normal2 = NewNamedState<TBoutonPlat_EtatNormal>("Plat_Normal2");
    auto* key = NewNamedState<TBoutonPlat_KeyPressed>("Plat_Down ( Key pressed )");
    key->BoutonPlat_EtatDown = down;
    key->RaccourcisClavierUp = normal;
    // A nil link keeps the state; the initial state's own key link keeps it while the key is down.
    LinkStandardState(init, normal, normal, normal, normal, init);
    // A press counts only when it begins over the button: with the left button already down as the
    // mouse comes in, the null link stays here, so Plat_Up and Plat_Down are not reached.
    LinkStandardState(normal, up, nullptr, nullptr, nullptr, key);
    // The click is fired by entering Plat_Up from Plat_Down, that is, on release over the button.
    // Coming from Plat_Normal only shows the hover effect.
    LinkStandardState(up, nullptr, down, normal, normal, key, down);
    // Leaving with the button held goes to Plat_Normal2, which remembers the press. Coming back
    // returns to Plat_Down; releasing outside goes on to Plat_Normal and no click is fired.
    LinkStandardState(down, up, nullptr, normal2, normal2, key);
    LinkStandardState(normal2, down, down, normal, nullptr, key);
    s.PlatNormalInit = init;
    s.PlatNormal = normal;
    s.PlatUp = up;
    s.PlatDown = down;
    s.PlatNormal2 = normal2;
    s.PlatKeyPressed = key;
    // Has no links: its NextState returns itself, and Update leads out once the control is
    // enabled.
    s.PlatDisable = NewNamedState<TBoutonPlat_Disable>("Plat_Disable");
}

void BuildCheckBoutonStates() {
    TXalWinControlSharedStates& s = SharedStatesStorage();
    if (s.CheckNormal) return;
    auto* normal = NewNamedState<TCheckBouton_EtatNormal>("Check_Normal");
    auto* up = NewNamedState<TBoutonPlat_EtatUp>("Check_Up");
    auto* down = NewNamedState<TBoutonPlat_EtatDown>("Check_Down");
    auto* normal2 = NewNamedState<TBoutonPlat_EtatNormal>("Check_Normal2");
    auto* repos = NewNamedState<TCheckBouton_EtatReposDown>("Check_ReposDown");
    auto* fromDown = NewNamedState<TBoutonPlat_EtatNormal>("Normal From Down");
    auto* repos2 = NewNamedState<TBoutonPlat_EtatDown>("ReposDown2 ");
    auto* downKey = NewNamedState<TCheckBoutonDown_KeyPressed>("Down (Key)");
    auto* upKey = NewNamedState<TCheckBoutonUp_KeyPressed>("Up (Key)");
    downKey->Bouton_Equivalent = repos;
    downKey->RaccourcisClavierUp = repos;
    upKey->Bouton_Equivalent = up;
    upKey->RaccourcisClavierUp = normal;
    normal->CheckReposDown = repos;
    repos->CheckNormal = normal;
    LinkStandardState(normal, up, nullptr, nullptr, nullptr, downKey);
    LinkStandardState(up, nullptr, down, normal, normal, downKey);
    // The mouse click fires on the press here, on entry from Check_Up. The check itself waits for
    // the release over the button, which enters Check_ReposDown. Dragging out and back comes from
    // Check_Normal2 and does not click again.
    LinkStandardState(down, repos, nullptr, normal2, normal2, downKey, up);
    LinkStandardState(normal2, down, down, normal, nullptr, downKey);
    // Entered from Check_Down by the mouse, this state does not click, since the press already
    // did; entered from the shortcut state, it does.
    LinkStandardState(repos, nullptr, fromDown, nullptr, nullptr, upKey, downKey);
    // The unchecking press: releasing over the button goes to Check_Normal, which unchecks.
    // Dragging out goes to ReposDown2, and a release outside returns to Check_ReposDown with the
    // control still checked.
    LinkStandardState(fromDown, normal, nullptr, repos2, repos2, upKey);
    LinkStandardState(repos2, fromDown, fromDown, repos, nullptr, upKey);
    s.CheckNormal = normal;
    s.CheckUp = up;
    s.CheckDown = down;
    s.CheckNormal2 = normal2;
    s.CheckReposDown = repos;
    s.NormalFromDown = fromDown;
    s.ReposDown2 = repos2;
    s.DownKey = downKey;
    s.UpKey = upKey;
    s.CheckDisable = NewNamedState<TBoutonPlat_Disable>("Check_Disable");
}

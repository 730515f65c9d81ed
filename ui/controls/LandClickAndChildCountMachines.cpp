/*
 * Runs two kinds of control machine: one turns mouse presses on the land into events, the other
 * launches an effect chosen by how many children a control has. The state objects are single
 * instances shared by the machines, so what differs from control to control, the lists and
 * effects, sits in the machine that each state method receives. NextState names the state to be
 * in, itself to stay, and OnEnter does the work of arriving. A press on the land leads from the
 * default state to the one outside the interface, then to a button state, and on release back to
 * default.
 */
#include "ui/controls/LandClickAndChildCountMachines.h"

#include <cmath>
#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "ui/UiContext.h"
#include "ui/controls/XalWinControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/RectangleSelectionHandler.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TXalWinControlStateMachine_OneClickOnLand)
XAL_IMPLEMENT_CLASS(TState_Default)
XAL_IMPLEMENT_CLASS(TState_Disable)
XAL_IMPLEMENT_CLASS(TState_InInterface)
XAL_IMPLEMENT_CLASS(TState_OutInterface)
XAL_IMPLEMENT_CLASS(TState_BoutonDroitDown)
XAL_IMPLEMENT_CLASS(TState_BoutonGaucheDownOutInterface)
XAL_IMPLEMENT_CLASS(TXalWinControlStateMachine_NbFils)
XAL_IMPLEMENT_CLASS(TXalWinControlState_NbFils)
XAL_IMPLEMENT_CLASS(TXalWinControlState_0Fils)
XAL_IMPLEMENT_CLASS(TXalWinControlState_1Fils)
XAL_IMPLEMENT_CLASS(TXalWinControlState_2FilsEtPlus)

namespace {
// Builds the states on first need, so a machine that asks before the start-up step has run still
// gets them.
TXalWinControlSharedStates& LandStates() {
    TXalWinControlSharedStates& s = XalWinControlStates();
    if (!s.LandDefault) BuildOneClickOnLandStates();
    return s;
}
TXalWinControlSharedStates& CountStates() {
    TXalWinControlSharedStates& s = XalWinControlStates();
    if (!s.Fils0) BuildNbFilsStates();
    return s;
}
TXalWinControlStateMachine_OneClickOnLand* AsLandMachine(TXalWinControlStateMachineGeneric* m) {
    return dynamic_cast<TXalWinControlStateMachine_OneClickOnLand*>(m);
}
// A press on the land, told in the debug log with the ground point the pick holds: a run's checks
// read where the orders went, the minimap's presses included.
void TellLandPress(const char* button) {
    const TTourInfoPick* pick = TTourInfoPick::Global();
    if (!pick) return;
    const TD3DVector& p = pick->GetPickPoint();
    std::string target;
    if (const TunitBalise* unit = pick->IsOnDynamicLandPosition() ? nullptr : pick->GetTargetUnitUnderMouse()) {
        const TCamp* camp = unit->GetCamp();
        target = ", on " + GetQDLName(unit->GetUnitType()) + " of camp " + (camp ? camp->Nom : std::string("none"));
    }
    // A press at 120.6, 48.2 with no unit there reads "Land click : left press at 121 48"; one on
    // the minimap adds " (minimap)" and names no unit.
    SendDebugMessage(std::string("Land click : ") + button + " press at " + std::to_string(std::lround(p.x)) + " " +
                     std::to_string(std::lround(p.y)) + (pick->IsOnDynamicLandPosition() ? " (minimap)" : "") + target);
}
TXalWinControlStateMachine_NbFils* AsCountMachine(TXalWinControlStateMachineGeneric* m) {
    return dynamic_cast<TXalWinControlStateMachine_NbFils*>(m);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Land click

TXalWinControlStateMachine_OneClickOnLand* TXalWinControlStateMachine_OneClickOnLand::CreateOneClickOnLand(
    TXalWinControl* control, TNewList* onActivateList, TEffetDescriptor* effetOnActivate, TNewList* onEnableList,
    TNewList* onDisableList, TNewList* onLeftClickList, TNewList* onRightClickList) {
    auto* m = XalNew<TXalWinControlStateMachine_OneClickOnLand>();
    m->OnActivateList = onActivateList;
    m->EffetOnActivate = effetOnActivate;
    m->OnEnableList = onEnableList;
    m->OnDisableList = onDisableList;
    m->OnLeftClickList = onLeftClickList;
    m->OnRightClickList = onRightClickList;
    // The lists are filled in first, so that whatever CreateWithKey sets off finds them in place.
    m->CreateWithKey(control, nullptr);
    return m;
}

TXalWinControlState* TXalWinControlStateMachine_OneClickOnLand::GetInitialState() { return LandStates().LandDefault; }
TXalWinControlState* TXalWinControlStateMachine_OneClickOnLand::GetDisabledState() { return LandStates().LandDisable; }

// Becoming visible is what activates the control. The base handles the change first and may leave
// the machine gone, hence the test before FControl is read.
void TXalWinControlStateMachine_OneClickOnLand::OnHiddenChanged() {
    TXalWinControlStateMachineGeneric::OnHiddenChanged();
    if (!IsGone() && FControl->IsVisible()) Activate();
}

void TXalWinControlStateMachine_OneClickOnLand::OnDisableChanged() {
    if (IsGone()) return;
    NotifyList(FControl->GetDisable() ? OnDisableList : OnEnableList);
}

void TXalWinControlStateMachine_OneClickOnLand::NotifyList(TNewList* list) {
    if (!list) return;
    // An event may end the machine, so that is checked before each item, and the count is read
    // anew in case the list has changed. Items of another class are skipped.
    for (int i = 0; i < list->GetCount() && !IsGone(); ++i)
        if (auto* event = dynamic_cast<TXalNotifyEventObject*>(list->GetItem(i))) event->Notify(FControl, 0);
}

void TXalWinControlStateMachine_OneClickOnLand::Activate() {
    NotifyList(OnActivateList);
    if (!IsGone()) LaunchEffetDirect(EffetOnActivate, FControl);
}

bool TXalWinControlStateMachine_OneClickOnLand::IsMouseInScreen() {
    TVirtualUserInputState* s = CurrentUserInputState();
    return s && s->GetIsMouseInScreen();
}

// A dynamic land position counts as land although the mouse is over the interface. Without an
// input state the answer is false; with an empty import slot the interface flag alone decides.
bool TXalWinControlStateMachine_OneClickOnLand::IsMouseOverInterface() {
    TVirtualUserInputState* s = CurrentUserInputState();
    if (!s || !s->GetIsMouseInInterface2D()) return false;
    bool (*onLand)() = UiImports().PickOnDynamicLandPosition;
    return !(onLand && onLand());
}

bool TXalWinControlStateMachine_OneClickOnLand::IsLeftDown() {
    TVirtualUserInputState* s = CurrentUserInputState();
    return s && s->GetIsLeftMouseButtonDown();
}

bool TXalWinControlStateMachine_OneClickOnLand::IsRightDown() {
    TVirtualUserInputState* s = CurrentUserInputState();
    return s && s->GetIsRightMouseButtonDown();
}

using TLandMachine = TXalWinControlStateMachine_OneClickOnLand;

// Waits until the mouse is in the screen with both buttons up before judging where it is, so a
// button already held on arrival is not taken for a new press.
TXalWinControlState* TState_Default::NextState(TXalWinControlStateMachineGeneric*) {
    if (!TLandMachine::IsMouseInScreen() || TLandMachine::IsLeftDown() || TLandMachine::IsRightDown()) return this;
    TXalWinControlSharedStates& s = LandStates();
    return TLandMachine::IsMouseOverInterface() ? static_cast<TXalWinControlState*>(s.LandInInterface) : s.LandOutInterface;
}

TXalWinControlState* TState_InInterface::NextState(TXalWinControlStateMachineGeneric*) {
    TXalWinControlSharedStates& s = LandStates();
    if (!TLandMachine::IsMouseInScreen()) return s.LandDefault;
    // Leaving for the land needs both buttons up, so a press begun on the interface and dragged
    // out gives no land click.
    if (!TLandMachine::IsMouseOverInterface() && !TLandMachine::IsLeftDown() && !TLandMachine::IsRightDown()) return s.LandOutInterface;
    return this;
}

TXalWinControlState* TState_OutInterface::NextState(TXalWinControlStateMachineGeneric*) {
    TXalWinControlSharedStates& s = LandStates();
    if (!TLandMachine::IsMouseInScreen()) return s.LandDefault;
    if (TLandMachine::IsMouseOverInterface()) return s.LandInInterface;
    // Right is tested before left: with both down only the right press counts, since its release
    // leads to default, which then waits for the left one to come up.
    if (TLandMachine::IsRightDown()) return s.LandRightDown;
    if (TLandMachine::IsLeftDown()) return s.LandLeftDown;
    return this;
}

// Stays while the button is held, wherever the mouse goes, even over the interface. Release goes
// through default, which judges the position afresh.
TXalWinControlState* TState_BoutonDroitDown::NextState(TXalWinControlStateMachineGeneric*) {
    return TLandMachine::IsRightDown() ? static_cast<TXalWinControlState*>(this) : LandStates().LandDefault;
}
void TState_BoutonDroitDown::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState*) {
    auto* m = AsLandMachine(machine);
    if (!m) return;
    // Under the open editor a right press on the land places or drags its objects: no order.
    if (const TCFFlags* flags = CFFlags(); flags && flags->FEditor) return;
    TellLandPress("right");
    m->NotifyList(m->OnRightClickList);
}

TXalWinControlState* TState_BoutonGaucheDownOutInterface::NextState(TXalWinControlStateMachineGeneric*) {
    return TLandMachine::IsLeftDown() ? static_cast<TXalWinControlState*>(this) : LandStates().LandDefault;
}
void TState_BoutonGaucheDownOutInterface::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState*) {
    auto* m = AsLandMachine(machine);
    if (!m) return;
    TellLandPress("left");
    // A list with items replaces the selection handler's event, so the two are not both notified;
    // a null or empty list falls through to the handler.
    if (m->OnLeftClickList && !m->OnLeftClickList->IsEmpty()) {
        m->NotifyList(m->OnLeftClickList);
        return;
    }
    // No list of its own (a frame's data cannot name the game's handler, made at run time): the
    // left press on the land starts the game's selection, as its OnLeftClick event would.
    if (TRectangleSelectionHandlerWarband* h = TRectangleSelectionHandlerWarband::Global())
        if (TXalNotifyEventObject* event = h->GetOnLeftClick()) event->Notify(m->GetControl(), 0);
}

// A repeated call changes nothing, so pointers already handed to machines stay valid. The six are
// made together, which is why testing LandDefault is enough.
void BuildOneClickOnLandStates() {
    TXalWinControlSharedStates& s = XalWinControlStates();
    if (s.LandDefault) return;
    s.LandDefault = XalNew<TState_Default>();
    s.LandDisable = XalNew<TState_Disable>();
    s.LandInInterface = XalNew<TState_InInterface>();
    s.LandOutInterface = XalNew<TState_OutInterface>();
    s.LandRightDown = XalNew<TState_BoutonDroitDown>();
    s.LandLeftDown = XalNew<TState_BoutonGaucheDownOutInterface>();
}

// ---------------------------------------------------------------------------------------------
// Child count

TXalWinControlStateMachine_NbFils* TXalWinControlStateMachine_NbFils::CreateNbFils(TXalWinControl* control,
                                                                                 TEffetDescriptor* effet0Fils,
                                                                                 TEffetDescriptor* effet1Fils,
                                                                                 TEffetDescriptor* effet2FilsEtPlus) {
    auto* m = XalNew<TXalWinControlStateMachine_NbFils>();
    m->Effet0Fils = effet0Fils;
    m->Effet1Fils = effet1Fils;
    m->Effet2FilsEtPlus = effet2FilsEtPlus;
    m->CreateWithKey(control, nullptr);
    return m;
}

// Starts as if childless, whatever the control holds; the first NextState corrects it from the
// real count.
TXalWinControlState* TXalWinControlStateMachine_NbFils::GetInitialState() { return CountStates().Fils0; }

// The target comes from the count alone, so going from 0 to 5 children leads straight to
// Fils2EtPlus without passing Fils1, and an unchanged count gives the same shared state again. A
// missing control counts as 0.
TXalWinControlState* TXalWinControlState_NbFils::NextState(TXalWinControlStateMachineGeneric* machine) {
    TXalWinControlSharedStates& s = CountStates();
    const int n = machine->GetControl() ? machine->GetControl()->GetFilsCount() : 0;
    if (n <= 0) return s.Fils0;
    if (n == 1) return s.Fils1;
    return s.Fils2EtPlus;
}

// A count with no effect of its own stops the state effects, so that the previous count's effect
// does not go on.
void TXalWinControlState_NbFils::OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState*) {
    if (TEffetDescriptor* effect = GetEffet(machine)) machine->LaunchStateEffet(effect);
    else machine->StopStateEffets();
}

// The effect is read from the machine because the state is shared; a machine of another kind
// yields null, which OnEnter takes as a stop.
TEffetDescriptor* TXalWinControlState_0Fils::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* c = AsCountMachine(m);
    return c ? c->Effet0Fils : nullptr;
}
TEffetDescriptor* TXalWinControlState_1Fils::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* c = AsCountMachine(m);
    return c ? c->Effet1Fils : nullptr;
}
TEffetDescriptor* TXalWinControlState_2FilsEtPlus::GetEffet(TXalWinControlStateMachineGeneric* m) {
    auto* c = AsCountMachine(m);
    return c ? c->Effet2FilsEtPlus : nullptr;
}

// Fils0 marks the whole set as built, so the start-up step and CountStates may call this in either
// order.
void BuildNbFilsStates() {
    TXalWinControlSharedStates& s = XalWinControlStates();
    if (s.Fils0) return;
    s.Fils0 = XalNew<TXalWinControlState_0Fils>();
    s.Fils1 = XalNew<TXalWinControlState_1Fils>();
    s.Fils2EtPlus = XalNew<TXalWinControlState_2FilsEtPlus>();
}

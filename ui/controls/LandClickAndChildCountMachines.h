#pragma once
// Two machines with states of their own: the land click, which turns a press on the land (off
// the 2D interface, or over the minimap) into event notifications so that an interface mode can
// capture one click on the world, and the child count, which plays an effect by how many
// children its control has.

#include "ui/controls/XalWinControlStateMachine.h"

class TNewList;

class TXalWinControlStateMachine_OneClickOnLand : public TXalWinControlStateMachineGeneric {
    XAL_CLASS(TXalWinControlStateMachine_OneClickOnLand, TXalWinControlStateMachineGeneric)
public:
    static TXalWinControlStateMachine_OneClickOnLand* CreateOneClickOnLand(
        TXalWinControl* control, TNewList* onActivateList, TEffetDescriptor* effetOnActivate, TNewList* onEnableList,
        TNewList* onDisableList, TNewList* onLeftClickList, TNewList* onRightClickList);

    TXalWinControlState* GetInitialState() override;
    TXalWinControlState* GetDisabledState() override;
    // The generic behaviour, then Activate each time the control is shown.
    void OnHiddenChanged() override;
    void OnDisableChanged() override;

    // Each event with the control (not its ParamObject) as sender, until the machine dies.
    void NotifyList(TNewList* list);
    // OnActivateList, then EffetOnActivate with the control as context.
    void Activate();

    // ---- what the states read of the current input state ----
    static bool IsMouseInScreen();
    // Over the 2D interface, unless the picking layer took the point from the land (minimap).
    static bool IsMouseOverInterface();
    static bool IsLeftDown();
    static bool IsRightDown();

    // Not owned.
    TNewList* OnLeftClickList = nullptr;
    TNewList* OnRightClickList = nullptr;
    TNewList* OnActivateList = nullptr;
    TNewList* OnEnableList = nullptr;
    TNewList* OnDisableList = nullptr;
    TEffetDescriptor* EffetOnActivate = nullptr;
};

class TState_Default : public TXalWinControlState {
    XAL_CLASS(TState_Default, TXalWinControlState)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
};
class TState_Disable : public TXalWinControlState {
    XAL_CLASS(TState_Disable, TXalWinControlState)
};
class TState_InInterface : public TXalWinControlState {
    XAL_CLASS(TState_InInterface, TXalWinControlState)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
};
class TState_OutInterface : public TXalWinControlState {
    XAL_CLASS(TState_OutInterface, TXalWinControlState)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
};
// Notifies OnRightClickList on entry, once per press.
class TState_BoutonDroitDown : public TXalWinControlState {
    XAL_CLASS(TState_BoutonDroitDown, TXalWinControlState)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
};
// Notifies OnLeftClickList on entry, once per press.
class TState_BoutonGaucheDownOutInterface : public TXalWinControlState {
    XAL_CLASS(TState_BoutonGaucheDownOutInterface, TXalWinControlState)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
};

// ---- child count ----

// Its control is never disabled: it has no disabled state, so a disabled one keeps its state.
class TXalWinControlStateMachine_NbFils : public TXalWinControlStateMachineGeneric {
    XAL_CLASS(TXalWinControlStateMachine_NbFils, TXalWinControlStateMachineGeneric)
public:
    static TXalWinControlStateMachine_NbFils* CreateNbFils(TXalWinControl* control, TEffetDescriptor* effet0Fils,
                                                           TEffetDescriptor* effet1Fils,
                                                           TEffetDescriptor* effet2FilsEtPlus);
    TXalWinControlState* GetInitialState() override;

    TEffetDescriptor* Effet0Fils = nullptr;
    TEffetDescriptor* Effet1Fils = nullptr;
    TEffetDescriptor* Effet2FilsEtPlus = nullptr;
};

// Every child-count state goes to the state of the control's child count; entering plays its
// effect, or stops the state effects when it has none.
class TXalWinControlState_NbFils : public TXalWinControlState {
    XAL_CLASS(TXalWinControlState_NbFils, TXalWinControlState)
public:
    virtual TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) {
        (void)machine;
        return nullptr;
    }
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
};
class TXalWinControlState_0Fils : public TXalWinControlState_NbFils {
    XAL_CLASS(TXalWinControlState_0Fils, TXalWinControlState_NbFils)
public:
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};
class TXalWinControlState_1Fils : public TXalWinControlState_NbFils {
    XAL_CLASS(TXalWinControlState_1Fils, TXalWinControlState_NbFils)
public:
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};
class TXalWinControlState_2FilsEtPlus : public TXalWinControlState_NbFils {
    XAL_CLASS(TXalWinControlState_2FilsEtPlus, TXalWinControlState_NbFils)
public:
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};

// Once for the run; later calls do nothing.
void BuildOneClickOnLandStates();
void BuildNbFilsStates();

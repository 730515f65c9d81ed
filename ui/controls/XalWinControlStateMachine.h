#pragma once
// The state machines of interface controls: the framework (a machine per control, states shared
// by every control), the flat button, the check button and the check-box automata that group
// check buttons (one checked at a time, or any number).
//
// States are singletons built once at start-up and keep nothing per control: everything a state
// needs lives in the machine it is handed.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/KillableXalObject.h"

class TXalWinControl;
class TXalWinControlState;
class TXalVirtualKey;
class TEffetDescriptor;
class TContainerOrderKillableList;
class TKillableList;
class TKillableList_OneKillableXalObject;
class TXalNotifyEventObject_WithEvent;

class TXalWinControlStateMachine : public TKillableSuperXalObject {
    XAL_CLASS(TXalWinControlStateMachine, TKillableSuperXalObject)
public:
    virtual void Update() {}
    virtual void OnHiddenChanged() {}
    virtual void OnDisableChanged() {}
    virtual bool IsInteractiveAt(const TD3DVector& localPoint) { (void)localPoint; return true; }
    // The control's click events.
    virtual void Click();
    // Keeps the control and becomes its machine.
    virtual void Create(TXalWinControl* control);

    TXalWinControl* GetControl() const { return FControl; }
    // Dying or dead, or its control is: what a chain of transitions stops on.
    bool IsGone() const;

protected:
    TXalWinControl* FControl = nullptr;
};

class TXalWinControlStateMachineGeneric : public TXalWinControlStateMachine {
    XAL_CLASS(TXalWinControlStateMachineGeneric, TXalWinControlStateMachine)
public:
    // A cycling state graph (data may describe one) settles after this many transitions an
    // update; the next update goes on from where it stopped.
    static constexpr int kMaxTransitionsPerUpdate = 32;

    // The constructor of every generic machine: Create, then the initial state, entered at once
    // when the control is visible.
    void CreateWithKey(TXalWinControl* control, TXalVirtualKey* key);

    // Nil here; a nil state keeps the current one.
    virtual TXalWinControlState* GetInitialState() { return nullptr; }
    virtual TXalWinControlState* GetDisabledState() { return nullptr; }
    // The control's click events.
    virtual void LaunchOnClick();

    void Update() override;
    void OnHiddenChanged() override;
    void Click() override { LaunchOnClick(); }
    void OnKill() override;

    // Current OnLeave, the new state current, new OnEnter.
    void SetState(TXalWinControlState* state);
    TXalWinControlState* GetState() const { return FState; }
    void SetEffetMouseIn(TEffetDescriptor* effect) { FEffetMouseIn = effect; }
    TEffetDescriptor* GetEffetMouseIn() const { return FEffetMouseIn; }
    TXalVirtualKey* GetKey() const { return FKey; }
    bool IsMouseIn() const { return FMouseIn; }

    // ---- what the states read of the current input state ----
    // The shortcut key is down (false without a key or an input state).
    bool IsRaccourciPressed() const;
    bool IsMouseInControl() const;
    bool IsLeftButtonDown() const;

    // ---- effects, on the control's look under its brain, with ParamObject as context ----
    // Stops the running state effect first: a control shows one state's effect at a time.
    void LaunchStateEffet(TEffetDescriptor* effect);
    void StopStateEffets();
    // Directly under the brain, so later state changes do not cut it (clicks, checks).
    void LaunchEffetDirect(TEffetDescriptor* effect, TSuperXalObject* context);
    // Running state-effect orders (finished ones have left).
    int CountStateEffetOrders() const;

    void UpdateMouseIn();

private:
    void LaunchEffetInto(TContainerOrderKillableList*& list, TEffetDescriptor* effect);
    static void KillOrders(TContainerOrderKillableList* list);

    TXalWinControlState* FState = nullptr;
    TContainerOrderKillableList* FStateOrders = nullptr;
    TContainerOrderKillableList* FMouseInOrders = nullptr;
    bool FWasDisabled = false;
    TXalVirtualKey* FKey = nullptr;
    TEffetDescriptor* FEffetMouseIn = nullptr;
    bool FMouseIn = false;
};

// ---- states ----

class TXalWinControlState : public TSuperXalObject {
    XAL_CLASS(TXalWinControlState, TSuperXalObject)
public:
    virtual TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) {
        (void)machine;
        return this;
    }
    virtual void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) {
        (void)machine, (void)previous;
    }
    virtual void OnLeave(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* next) {
        (void)machine, (void)next;
    }
    // For messages and tests; the standard states publish theirs.
    virtual std::string GetStateName() const { return ClassName(); }
};

// Links chosen by the shortcut key, then by the mouse (inside or not, left button down or not);
// a nil link keeps the state.
class TXalWinControlStateStandard : public TXalWinControlState {
    XAL_CLASS(TXalWinControlStateStandard, TXalWinControlState)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    // Clicks when entered from FromThisStateLaunchOnClick.
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
    std::string GetStateName() const override { return MyName; }

    std::string MyName;
    TXalWinControlState* SourisIn_ButtonUp = nullptr;
    TXalWinControlState* SourisIn_ButtonDown = nullptr;
    TXalWinControlState* SourisOut_ButtonUp = nullptr;
    TXalWinControlState* SourisOut_ButtonDown = nullptr;
    TXalWinControlState* RaccourcisClavierDown = nullptr;
    TXalWinControlState* FromThisStateLaunchOnClick = nullptr;
};

class TXalWinControlStateStandardWithEffet : public TXalWinControlStateStandard {
    XAL_CLASS(TXalWinControlStateStandardWithEffet, TXalWinControlStateStandard)
public:
    virtual TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) {
        (void)machine;
        return nullptr;
    }
    // The state's effect as state effect, or the state effects stopped when it has none.
    void ApplyEffet(TXalWinControlStateMachineGeneric* machine);
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
};

// Stays while the machine's shortcut key is down, then RaccourcisClavierUp.
class TXalWinControlStateRaccourciClavier : public TXalWinControlState {
    XAL_CLASS(TXalWinControlStateRaccourciClavier, TXalWinControlState)
public:
    virtual bool IsKeyDown(TXalWinControlStateMachineGeneric* machine);
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    std::string GetStateName() const override { return MyName; }

    TXalWinControlState* RaccourcisClavierUp = nullptr;
    std::string MyName;
};

// ---- flat button ----

class TBoutonPlat_EtatNormal : public TXalWinControlStateStandardWithEffet {
    XAL_CLASS(TBoutonPlat_EtatNormal, TXalWinControlStateStandardWithEffet)
public:
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};
class TBoutonPlat_EtatUp : public TXalWinControlStateStandardWithEffet {
    XAL_CLASS(TBoutonPlat_EtatUp, TXalWinControlStateStandardWithEffet)
public:
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};
class TBoutonPlat_EtatDown : public TXalWinControlStateStandardWithEffet {
    XAL_CLASS(TBoutonPlat_EtatDown, TXalWinControlStateStandardWithEffet)
public:
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};
// Stays; shows EffetDisable.
class TBoutonPlat_Disable : public TXalWinControlStateStandardWithEffet {
    XAL_CLASS(TBoutonPlat_Disable, TXalWinControlStateStandardWithEffet)
public:
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric*) override { return this; }
    TEffetDescriptor* GetEffet(TXalWinControlStateMachineGeneric* machine) override;
};
// Shows the down state's effect and clicks on entry.
class TBoutonPlat_KeyPressed : public TXalWinControlStateRaccourciClavier {
    XAL_CLASS(TBoutonPlat_KeyPressed, TXalWinControlStateRaccourciClavier)
public:
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
    TXalWinControlStateStandardWithEffet* BoutonPlat_EtatDown = nullptr;
};

// ---- check button ----

class TCheckBouton_EtatNormal : public TBoutonPlat_EtatNormal {
    XAL_CLASS(TCheckBouton_EtatNormal, TBoutonPlat_EtatNormal)
public:
    // Checked in the automaton: "Check_ReposDown"; else the standard links.
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    // Unchecks the control in its automaton.
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
    TXalWinControlState* CheckReposDown = nullptr;
};
class TCheckBouton_EtatReposDown : public TBoutonPlat_EtatDown {
    XAL_CLASS(TCheckBouton_EtatReposDown, TBoutonPlat_EtatDown)
public:
    // Unchecked in the automaton: "Check_Normal"; else the standard links when it may uncheck.
    TXalWinControlState* NextState(TXalWinControlStateMachineGeneric* machine) override;
    // Checks the control in its automaton and plays EffetOnChecked.
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
    TXalWinControlState* CheckNormal = nullptr;
};
// Checks on entry, shows Bouton_Equivalent's effect.
class TCheckBoutonDown_KeyPressed : public TXalWinControlStateRaccourciClavier {
    XAL_CLASS(TCheckBoutonDown_KeyPressed, TXalWinControlStateRaccourciClavier)
public:
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
    TXalWinControlStateStandardWithEffet* Bouton_Equivalent = nullptr;
};
// Unchecks on entry when it may, shows Bouton_Equivalent's effect.
class TCheckBoutonUp_KeyPressed : public TXalWinControlStateRaccourciClavier {
    XAL_CLASS(TCheckBoutonUp_KeyPressed, TXalWinControlStateRaccourciClavier)
public:
    void OnEnter(TXalWinControlStateMachineGeneric* machine, TXalWinControlState* previous) override;
    TXalWinControlStateStandardWithEffet* Bouton_Equivalent = nullptr;
};

// ---- check-box automata ----

class TAutomateInfoForCheckBox : public TSuperXalObject {
    XAL_CLASS(TAutomateInfoForCheckBox, TSuperXalObject)
public:
    virtual bool IsChecked(TXalWinControl* control) { (void)control; return false; }
    virtual void Check(TXalWinControl* control) { (void)control; }
    virtual void Uncheck(TXalWinControl* control) { (void)control; }

    bool DecheckNotPossible = false;
};

// Radio buttons: one remembered object, read nil once it died.
class TAutomateInfoForCheckBox_OneButton : public TAutomateInfoForCheckBox {
    XAL_CLASS(TAutomateInfoForCheckBox_OneButton, TAutomateInfoForCheckBox)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    bool IsChecked(TXalWinControl* control) override;
    void Check(TXalWinControl* control) override;
    void Uncheck(TXalWinControl* control) override;

    // Nothing when `object` is the remembered one; else remembers it and OnCheckedChanged.
    void SetChecked(TKillableXalObject* object);
    TKillableXalObject* GetCheckedObject() const;
    void ClearChecked() { SetChecked(nullptr); }
    virtual void OnCheckedChanged() {}

    // An event object whose notification clears the checked object; data reads it, never
    // writes it.
    TXalNotifyEventObject_WithEvent* GetUnCheckEventObject() const { return FUnCheckEvent; }
    void SetUnCheckEventObject(TXalNotifyEventObject_WithEvent*) {}

private:
    void OnUnCheckEvent(TSuperXalObject* sender, int32_t value);

    TKillableList_OneKillableXalObject* FChecked = nullptr;
    TXalNotifyEventObject_WithEvent* FUnCheckEvent = nullptr;
};

// Any number checked; killed members leave.
class TAutomateInfoForCheckBox_MultipleButton : public TAutomateInfoForCheckBox {
    XAL_CLASS(TAutomateInfoForCheckBox_MultipleButton, TAutomateInfoForCheckBox)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    bool IsChecked(TXalWinControl* control) override;
    void Check(TXalWinControl* control) override;
    void Uncheck(TXalWinControl* control) override;

    int GetCount() const;
    void ClearChecked();
    void First();
    void Next();
    bool IsDone();
    TKillableXalObject* GetCurrent() const;

private:
    TKillableList* FChecked = nullptr;
};

// ---- the two button machines ----

class TXalWinControlStateMachine_BoutonPlat : public TXalWinControlStateMachineGeneric {
    XAL_CLASS(TXalWinControlStateMachine_BoutonPlat, TXalWinControlStateMachineGeneric)
public:
    // Any effect may be nil.
    static TXalWinControlStateMachine_BoutonPlat* CreateBoutonPlat(TXalWinControl* control, TXalVirtualKey* key,
                                                                   TEffetDescriptor* effetDisable,
                                                                   TEffetDescriptor* effetPlat,
                                                                   TEffetDescriptor* effetUp,
                                                                   TEffetDescriptor* effetDown,
                                                                   TEffetDescriptor* effetClick);

    TXalWinControlState* GetInitialState() override;
    TXalWinControlState* GetDisabledState() override;
    // The click events, then EffetClick.
    void LaunchOnClick() override;
    // With click events or a click effect.
    bool IsInteractiveAt(const TD3DVector& localPoint) override;
    // As the shortcut key would: pressed, then released.
    void Click() override;

    TEffetDescriptor* EffetDisable = nullptr;
    TEffetDescriptor* EffetPlat = nullptr;
    TEffetDescriptor* EffetUp = nullptr;
    TEffetDescriptor* EffetDown = nullptr;
    TEffetDescriptor* EffetClick = nullptr;

protected:
    void SetEffets(TEffetDescriptor* effetDisable, TEffetDescriptor* effetPlat, TEffetDescriptor* effetUp,
                   TEffetDescriptor* effetDown, TEffetDescriptor* effetClick);
};

class TXalWinControlStateMachine_CheckBouton : public TXalWinControlStateMachine_BoutonPlat {
    XAL_CLASS(TXalWinControlStateMachine_CheckBouton, TXalWinControlStateMachine_BoutonPlat)
public:
    static TXalWinControlStateMachine_CheckBouton* CreateCheckBouton(
        TXalWinControl* control, TXalVirtualKey* key, TEffetDescriptor* effetDisable, TEffetDescriptor* effetPlat,
        TEffetDescriptor* effetUp, TEffetDescriptor* effetDown, TEffetDescriptor* effetClick,
        TEffetDescriptor* effetOnChecked, TAutomateInfoForCheckBox* automate);

    TXalWinControlState* GetInitialState() override;
    TXalWinControlState* GetDisabledState() override;
    // Unchecks a checked button without a click, checks and clicks another.
    void Click() override;
    virtual bool IsChecked();
    // Without an automaton, or one that allows it.
    bool CanUncheck() const;
    void LaunchEffetOnChecked();

    TAutomateInfoForCheckBox* Automate = nullptr;
    TEffetDescriptor* EffetOnChecked = nullptr;
};

// ---- the shared states ----

class TState_Default;
class TState_Disable;
class TState_InInterface;
class TState_OutInterface;
class TState_BoutonDroitDown;
class TState_BoutonGaucheDownOutInterface;
class TXalWinControlState_0Fils;
class TXalWinControlState_1Fils;
class TXalWinControlState_2FilsEtPlus;

// The states every button shares, built once for the run.
struct TXalWinControlSharedStates {
    // Flat button.
    TBoutonPlat_EtatNormal* PlatNormalInit = nullptr;
    TBoutonPlat_EtatNormal* PlatNormal = nullptr;
    TBoutonPlat_EtatUp* PlatUp = nullptr;
    TBoutonPlat_EtatDown* PlatDown = nullptr;
    TBoutonPlat_EtatNormal* PlatNormal2 = nullptr;
    TBoutonPlat_KeyPressed* PlatKeyPressed = nullptr;
    TBoutonPlat_Disable* PlatDisable = nullptr;
    // Check button.
    TCheckBouton_EtatNormal* CheckNormal = nullptr;
    TBoutonPlat_EtatUp* CheckUp = nullptr;
    TBoutonPlat_EtatDown* CheckDown = nullptr;
    TBoutonPlat_EtatNormal* CheckNormal2 = nullptr;
    TCheckBouton_EtatReposDown* CheckReposDown = nullptr;
    TBoutonPlat_EtatNormal* NormalFromDown = nullptr;
    TBoutonPlat_EtatDown* ReposDown2 = nullptr;
    TCheckBoutonDown_KeyPressed* DownKey = nullptr;
    TCheckBoutonUp_KeyPressed* UpKey = nullptr;
    TBoutonPlat_Disable* CheckDisable = nullptr;
    // Land click.
    TState_Default* LandDefault = nullptr;
    TState_Disable* LandDisable = nullptr;
    TState_InInterface* LandInInterface = nullptr;
    TState_OutInterface* LandOutInterface = nullptr;
    TState_BoutonDroitDown* LandRightDown = nullptr;
    TState_BoutonGaucheDownOutInterface* LandLeftDown = nullptr;
    // Child count.
    TXalWinControlState_0Fils* Fils0 = nullptr;
    TXalWinControlState_1Fils* Fils1 = nullptr;
    TXalWinControlState_2FilsEtPlus* Fils2EtPlus = nullptr;
};

// Once for the run; later calls do nothing.
void BuildBoutonPlatStates();
void BuildCheckBoutonStates();
// The shared states (built on first use when the start-up did not build them).
TXalWinControlSharedStates& XalWinControlStates();

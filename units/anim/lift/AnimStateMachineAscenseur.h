#pragma once
// The machine of a lift. Idle, a light check order looks a few times a second whether a unit
// asks to pass or a unit is still passing; in use, the lift's passage order lets units in and out
// and hands control back once nobody asks and nobody is on the way.
//
// For the program's import table: CreateAscenseurAnimStateMachine makes and starts the machine of
// a lift a building has just built.

#include "effects/lifts/OrderPassage.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "units/anim/AnimStateMachine.h"
#include "world/floors/Ascenseur.h"

class TAnimStateMachineAscenseur;
class TOrderCerveau;

// Ends the machine's current state when the machine wants another one, checked every 0.10 to
// 0.24 s (drawn again at each arming); the first check comes one period after the start.
class TOrderCheckForNewState : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderCheckForNewState, TOrderPatternWithTimer)
public:
    static TOrderCheckForNewState* Create(TContainerOrder* pere, TAnimStateMachine* machine);
    // "DARE AnimLod3D 1" under the task controller; the pattern layer without one.
    TCalqueTask* GetCalque() override;
    void FirstStep() override {}
    void Step() override;
    bool IsPeriodInSeconds() override { return true; }
    float GetPeriodInSeconds() override;
    void OnKill() override;

    // 0.10 s + `draw` hundredths, the draw clamped to 0..14.
    static float PeriodForDraw(int32_t draw);

private:
    TAnimStateMachine* FMachine = nullptr;
};

// Idle: the check order runs under the state's own brain while the state is current.
class TAnimStateDoNothing : public TAnimState {
    XAL_CLASS(TAnimStateDoNothing, TAnimState)
public:
    void Create(TAnimStateMachine* machine) override;
    void ReleaseResources() override;
    void OnStart() override;
    void OnEnd() override;
    void OnUnitKilled() override;
    TOrderCerveau* GetBrain() const { return FBrain; }

private:
    TOrderCerveau* FBrain = nullptr;  // owned
};

// In use: the lift's passage order under the machine's brain, the machine told of each passage.
class TAnimStateAscenseurUtilisation : public TAnimState {
    XAL_CLASS(TAnimStateAscenseurUtilisation, TAnimState)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateMachineAscenseur : public TAnimStateMachine,
                                   public IIOnStartForUnit,
                                   public IIPassageMachine,
                                   public IIAscenseurMachine {
    XAL_CLASS(TAnimStateMachineAscenseur, TAnimStateMachine)
public:
    using TAnimStateMachine::Create;
    // The states and the brain; bound to the lift's request queue (its own: a lift keeps none).
    void CreateForUnit(TunitBalise* lift) override;
    void ReleaseResources() override;

    // In use while a use request is pending or a unit is still passing, else idle.
    TAnimState* ChooseState() override;
    void EnterInitialState() override { SetState(FDoNothing); }
    // The lift's death: its orders stop.
    void OnUnitKilled() override;
    // The base test (when the lift has a type of its own: a building's lift has none) and the
    // unit stands on one of the lift's two floors.
    bool CanUtilise(TunitBalise* other) override;
    // Where the unit waits: the lift's entry point for a unit on its bottom floor, its exit
    // point otherwise.
    TD3DVector GetUnitPosition(TunitBalise* unit) override;

    // IIPassageMachine
    bool NeedsStateChange() override { return TAnimStateMachine::NeedsStateChange(); }
    void EndCurrentState() override { TAnimStateMachine::EndCurrentState(); }
    // Nil while no use request is pending.
    TFormationList* GetUtiliseCibleList() override;
    // IIOnStartForUnit: the lift itself records its users as each passage starts.
    void OnStartForUnit(TunitBalise* unit) override;
    // IIAscenseurMachine: the requests between the lift and the unit are cancelled both ways.
    void OnUserReleased(TunitBalise* unit) override { CancelUtiliseWith(unit); }

    // The unit's passage is over (the lift forgets it and tells this machine).
    void ReleaseUser(TunitBalise* unit);

    TAscenseur* GetAscenseur() const;
    TOrderCerveau* GetBrain() const { return FBrain; }
    TAnimStateDoNothing* GetDoNothing() const { return FDoNothing; }
    TAnimStateAscenseurUtilisation* GetUtilisation() const { return FUtilisation; }

private:
    TOrderCerveau* FBrain = nullptr;  // owned
    TAnimStateDoNothing* FDoNothing = nullptr;
    TAnimStateAscenseurUtilisation* FUtilisation = nullptr;
};

// The machine of `lift`, bound to it and started; the caller (the lift) owns it. Nil without a
// lift.
TSuperXalObject* CreateAscenseurAnimStateMachine(TAscenseur* lift);

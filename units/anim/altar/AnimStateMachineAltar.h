#pragma once
// The machine of a capturable altar. At rest it keeps a camp spell of its current camp on itself;
// the animation action "Apres changement de camp" plays its camp-change animation, then it waits
// a fixed time with its AI decider off and no camp spell, and rests again in its new camp.
//
// For the unit factory: AltarMachineForCarac builds this machine from graphic characteristics of
// class TGraphicCarac3DAltar (nil for any other class).

#include "effects/timed/OrderPatternWithTimer.h"
#include "units/anim/AnimStateMachine.h"

class TAnimStateMachineAltar;
class TGraphicCarac;
class TKillableList_OneKillableXalObject;
class TSortilege;

class TAnimStateAltarApresChangementDeCamp : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateAltarApresChangementDeCamp, TAnimStateLanceEffetWithOnEnd)
public:
    // The action is done; the wait follows without asking the machine.
    void OnEnd() override;
};

class TAnimStateAltarRepos : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateAltarRepos, TAnimStateLanceEffet)
public:
    // The camp spell of the current camp, then the rest animation.
    void OnStart() override;
    // An action request interrupts the rest.
    void OnNewRequest() override;
};

class TAnimStateAltarAttenteAvantReSpawn : public TAnimState {
    XAL_CLASS(TAnimStateAltarAttenteAvantReSpawn, TAnimState)
public:
    // Decider off, camp spell gone, the waiting order under the model's brain.
    void OnStart() override;
    // Decider on again, rest.
    void OnEnd() override;
    // A wait that is over as it starts ends on the next turn, not inside its own start.
    bool CanLaunchOnEndNow() override { return !FStarting; }

private:
    bool FStarting = false;
};

// Waits the altar's time, then lets the on-end order behind it end the waiting state. A mirror
// leaves earlier when its owner's requests call for another state.
class TOrderAltar : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderAltar, TOrderPatternWithTimer)
public:
    static TOrderAltar* Create(TContainerOrder* pere, TAnimStateMachineAltar* machine);
    void FirstStep() override;
    void Step() override;
    int32_t GetPeriodInTurns() override;
    void OnKill() override;
    void ForgetMachine() { FMachine = nullptr; }

    // Turns to the next check: 10 to 14 (10 + `extra`, clamped to 0..4) while more than 3 s of
    // the wait remain, else 1.
    static int32_t PeriodForRemaining(double remaining, int32_t extra);

private:
    TAnimStateMachineAltar* FMachine = nullptr;
};

class TAnimStateMachineAltar : public TAnimStateMachine {
    XAL_CLASS(TAnimStateMachineAltar, TAnimStateMachine)
public:
    // The states and the wait; the machine is bound to the model as every machine is.
    void CreateAltar(TMobileSonAnimLod3DWithStateMachine* model, float attente, TEffetDescriptor* effetRepos,
                     TEffetDescriptor* effetApresChangementDeCamp);
    void ReleaseResources() override;

    TAnimState* ChooseState() override;
    void EnterInitialState() override { SetState(FRepos); }
    bool IsActionPossible(TSuperXalObject* action) override;
    TSuperXalObject* GetProposedAction() override;
    bool PlaysAction(TSuperXalObject* action) override { return IsActionPossible(action); }
    void OnStopped() override { KillCampSpell(); }
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;

    // The camp spell of the unit's current camp on the unit (one it had before goes).
    void PutCampSpell();
    void KillCampSpell();
    TSortilege* GetCampSpell() const;

    float GetAttente() const { return FAttente; }
    double GetWaitStart() const { return FWaitStart; }
    void SetWaitStart(double t) { FWaitStart = t; }
    // The waiting order while it runs.
    TOrderAltar* GetWaitOrder() const { return FWaitOrder; }
    void SetWaitOrder(TOrderAltar* order) { FWaitOrder = order; }

    TAnimStateAltarApresChangementDeCamp* GetChangementDeCampState() const { return FChangementDeCamp; }
    TAnimStateAltarRepos* GetReposState() const { return FRepos; }
    TAnimStateAltarAttenteAvantReSpawn* GetAttenteState() const { return FAttenteState; }

private:
    TAnimStateAltarApresChangementDeCamp* FChangementDeCamp = nullptr;
    TAnimStateAltarRepos* FRepos = nullptr;
    TAnimStateAltarAttenteAvantReSpawn* FAttenteState = nullptr;
    float FAttente = 0;
    double FWaitStart = 0;
    // The spell dies with the unit's handler: held weakly.
    TKillableList_OneKillableXalObject* FCampSpell = nullptr;  // owned holder
    TOrderAltar* FWaitOrder = nullptr;
};

// The altar machine for characteristics of class TGraphicCarac3DAltar, bound to `model`; nil for
// other characteristics. The caller owns it.
TAnimStateMachine* AltarMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model);

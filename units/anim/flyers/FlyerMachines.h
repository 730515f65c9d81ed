#pragma once
// Units that fly and objects that are used. The flyer rests on the ground, takes off, hovers or
// flies, and lands; it always finds paths over occupied cases, and counts in its flight AI
// category while a flight state plays. The flying shooter shoots in the air only. The actionable
// object stands and plays its action while a unit that uses it is close.
//
// For the unit factory: FlyerMachineForCarac builds the machine that graphic characteristics of
// class TGraphicCarac3DWalkerTireurRampeur, TGraphicCarac3DWalkerTireurVolantTireur,
// TGraphicCarac3DVolant, TGraphicCarac3DVolantTireur or TGraphicCarac3DActionable call for (the
// exact class: the transports' characteristics derive from these and have machines of their own).

#include "units/anim/flyers/MachineSpells.h"
#include "units/anim/machines/WalkerMachines.h"

class TGraphicCarac;
class TPathControlerCaseEvaluator;
class TUnitIACategory;

// Its effect's context names the unit that uses the object as target unit.
class TAnimStateLanceEffetWithUtilisateur : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateLanceEffetWithUtilisateur, TAnimStateLanceEffet)
public:
    TEffetContextParam* CreateContext() override;
};

// ---- flyer ----

class TAnimStateVolantRepos : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateVolantRepos, TAnimStateLanceEffet)
};

class TAnimStateVolantEnvol : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateVolantEnvol, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    // The action is done; hover follows without asking the machine.
    void OnEnd() override;
};

class TAnimStateVolantReposVol : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateVolantReposVol, TAnimStateLanceEffet)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateVolantVol : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateVolantVol, TAnimStateLanceEffet)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateVolantAtterrissage : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateVolantAtterrissage, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    // The action is done; ground rest follows without asking the machine.
    void OnEnd() override;
};

class TAnimStateMachineVolant : public TAnimStateMachineWithMouvement {
    XAL_CLASS(TAnimStateMachineVolant, TAnimStateMachineWithMouvement)
public:
    using TAnimStateMachineWithMouvement::Create;
    // The states, rest current (not started), and the flight case evaluator on the unit for its
    // life. A nil category leaves the unit's own in flight; a nil evaluator changes nothing.
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TUnitIACategory* unitIACategoryVol,
                        TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
                        TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol,
                        TEffetDescriptor* repos);
    void ReleaseResources() override;

    virtual void SetCaseEvaluator(TPathControlerCaseEvaluator* evaluator);
    // The flight AI category on the unit (once); RemoveVolSpells kills it.
    virtual void ApplyVolSpells();
    virtual void RemoveVolSpells();

    // Moving only while the measured speed is not 0.
    bool IsEnMouvement() override;
    // While a flight state plays.
    bool IsToujoursVolant() override { return FVolSpellsOn; }
    TAnimState* ChooseState() override;
    void EnterInitialState() override { SetState(FRepos); }
    bool IsActionPossible(TSuperXalObject* action) override;
    TSuperXalObject* GetProposedAction() override;
    // Every action takes off, lands or hovers.
    bool PlaysAction(TSuperXalObject* action) override { return action != nullptr; }
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;

    void EnterReposVol() { SetState(FReposVol); }
    // Taking off or landing.
    bool IsInTransition() const { return FCurrent && (FCurrent == FEnvol || FCurrent == FAtterrissage); }

    TAnimStateVolantRepos* GetRepos() const { return FRepos; }
    TAnimStateVolantEnvol* GetEnvol() const { return FEnvol; }
    TAnimStateVolantReposVol* GetReposVol() const { return FReposVol; }
    TAnimStateVolantVol* GetVol() const { return FVol; }
    TAnimStateVolantAtterrissage* GetAtterrissage() const { return FAtterrissage; }
    TKillableXalObject* GetCaseEvaluatorSpell() const { return FCaseEvaluatorSpell.Get(); }
    TKillableXalObject* GetCategorySpell() const { return FCategorySpell.Get(); }

protected:
    TAnimStateVolantRepos* FRepos = nullptr;
    TAnimStateVolantEnvol* FEnvol = nullptr;
    TAnimStateVolantReposVol* FReposVol = nullptr;
    TAnimStateVolantVol* FVol = nullptr;
    TAnimStateVolantAtterrissage* FAtterrissage = nullptr;
    TMachineSpellSlot FCaseEvaluatorSpell;
    TMachineSpellSlot FCategorySpell;
    bool FVolSpellsOn = false;
    TUnitIACategory* FUnitIACategoryVol = nullptr;
};

// ---- flying shooter ----

class TAnimStateVolantTireurTir : public TAnimStateAttaque {
    XAL_CLASS(TAnimStateVolantTireurTir, TAnimStateAttaque)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateMachineVolantTireur : public TAnimStateMachineVolant {
    XAL_CLASS(TAnimStateMachineVolantTireur, TAnimStateMachineVolant)
public:
    using TAnimStateMachineVolant::Create;
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* tir,
                        TUnitIACategory* unitIACategoryVol, TPathControlerCaseEvaluator* caseEvaluator,
                        TEffetDescriptor* atterrissage, TEffetDescriptor* envol, TEffetDescriptor* vol,
                        TEffetDescriptor* reposVol, TEffetDescriptor* repos);
    TAnimState* ChooseState() override;
    TAnimStateVolantTireurTir* GetTir() const { return FTir; }

protected:
    TAnimStateVolantTireurTir* FTir = nullptr;
};

// ---- actionable ----

class TAnimStateRepos : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateRepos, TAnimStateLanceEffet)
};

class TAnimStateAction : public TAnimStateLanceEffetWithUtilisateur {
    XAL_CLASS(TAnimStateAction, TAnimStateLanceEffetWithUtilisateur)
};

class TAnimStateMachineActionable : public TAnimStateMachine {
    XAL_CLASS(TAnimStateMachineActionable, TAnimStateMachine)
public:
    using TAnimStateMachine::Create;
    // The states, rest current (not started).
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action, TEffetDescriptor* repos);
    // The action while the unit that uses the object is within half a case of it (horizontally).
    TAnimState* ChooseState() override;
    void EnterInitialState() override { SetState(FRepos); }
    // A user does not move to use the object: where it already is.
    TD3DVector GetUnitPosition(TunitBalise* unit) override;

    TAnimStateRepos* GetRepos() const { return FRepos; }
    TAnimStateAction* GetAction() const { return FAction; }

protected:
    TAnimStateRepos* FRepos = nullptr;
    TAnimStateAction* FAction = nullptr;
};

// The machine for the characteristics' exact class (see above), bound to `model`; nil for other
// characteristics. The caller owns it. The flight case evaluator is the start-up object
// "PathControlerCaseEvaluator/PathControlerCaseEvaluatorAerien".
TAnimStateMachine* FlyerMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model);
// Whether FlyerMachineForCarac builds a machine for `carac`.
bool HasFlyerMachine(const TGraphicCarac* carac);

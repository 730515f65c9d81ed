#pragma once
// Foot shooters with a second posture, entered and left through animation actions: the crawler
// lies down ("Se coucher") and stands up ("Se relever"); lying, it crawls slower, is seen only
// from close and cannot shoot. The walking flyer takes off ("Envol") and lands ("Atterrissage");
// in the air it moves at another speed, finds paths over occupied cases, counts in another AI
// category and shoots with its own flight shot. Any action toggles the posture. The walker
// shooter's states stay the ground (standing) posture.

#include <cstdint>

#include "units/anim/flyers/MachineSpells.h"
#include "units/anim/machines/WalkerMachines.h"

class TPathControlerCaseEvaluator;
class TUnitIACategory;

// ---- crawler ----

// The four lying states keep the lying spells on the unit while they play.
class TAnimStateWalkerTireurRampeurSeCoucher : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateWalkerTireurRampeurSeCoucher, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    // The action is done; lying rest follows without asking the machine.
    void OnEnd() override;
};

class TAnimStateWalkerTireurRampeurReposCouche : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateWalkerTireurRampeurReposCouche, TAnimStateLanceEffet)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateWalkerTireurRampeurRampe : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateWalkerTireurRampeurRampe, TAnimStateLanceEffet)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateWalkerTireurRampeurSeRelever : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateWalkerTireurRampeurSeRelever, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    // The action is done; standing rest follows without asking the machine.
    void OnEnd() override;
};

class TAnimStateMachineWalkerTireurRampeur : public TAnimStateMachineWalkerTireur {
    XAL_CLASS(TAnimStateMachineWalkerTireurRampeur, TAnimStateMachineWalkerTireur)
public:
    using TAnimStateMachineWalkerTireur::Create;
    // The walker shooter's states, then the lying ones; a negative or non-finite speed factor is
    // 1, a negative distance 0.
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action, TEffetDescriptor* tir,
                        TEffetDescriptor* onStop, TEffetDescriptor* mouvement, TEffetDescriptor* repos,
                        TEffetDescriptor* reposCouche, TEffetDescriptor* ramper, TEffetDescriptor* seCoucher,
                        TEffetDescriptor* seRelever, float proportionVitesseCouche, int32_t distanceDetectionEnCase);
    void ReleaseResources() override;

    TAnimState* ChooseState() override;
    bool IsActionPossible(TSuperXalObject* action) override;
    TSuperXalObject* GetProposedAction() override;
    // Every action toggles the posture.
    bool PlaysAction(TSuperXalObject* action) override { return action != nullptr; }
    // Stopped lying, the unit stays hard to see until the machine starts again.
    void OnStopped() override;
    void OnStarted() override;
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;

    void EnterReposCouche() { SetState(FReposCouche); }
    // Speed, invisibility and vision limit on the unit (each once); RemoveCoucheSpells kills them.
    void ApplyCoucheSpells();
    void RemoveCoucheSpells();
    bool HasCoucheSpells() const { return FVitesseSpell.IsOn() || FInvisibleSpell.IsOn() || FVisionSpell.IsOn(); }
    // One of the four lying states.
    bool IsCouche(const TAnimState* state) const;

    TAnimStateWalkerTireurRampeurSeCoucher* GetSeCoucher() const { return FSeCoucher; }
    TAnimStateWalkerTireurRampeurReposCouche* GetReposCouche() const { return FReposCouche; }
    TAnimStateWalkerTireurRampeurRampe* GetRampe() const { return FRampe; }
    TAnimStateWalkerTireurRampeurSeRelever* GetSeRelever() const { return FSeRelever; }
    float GetProportionVitesseCouche() const { return FProportionVitesseCouche; }
    int32_t GetDistanceDetectionEnCase() const { return FDistanceDetectionEnCase; }
    // The spell in the invisibility slot (the lying one, or the one kept while stopped).
    TKillableXalObject* GetInvisibleSpell() const { return FInvisibleSpell.Get(); }

protected:
    TAnimStateWalkerTireurRampeurSeCoucher* FSeCoucher = nullptr;
    TAnimStateWalkerTireurRampeurReposCouche* FReposCouche = nullptr;
    TAnimStateWalkerTireurRampeurRampe* FRampe = nullptr;
    TAnimStateWalkerTireurRampeurSeRelever* FSeRelever = nullptr;
    TMachineSpellSlot FVitesseSpell;
    TMachineSpellSlot FInvisibleSpell;
    TMachineSpellSlot FVisionSpell;
    float FProportionVitesseCouche = 1;
    int32_t FDistanceDetectionEnCase = 0;
};

// ---- walking flyer-shooter ----

class TAnimStateWalkerTireurVolantTireurEnvol : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateWalkerTireurVolantTireurEnvol, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    // The action is done; hover follows without asking the machine.
    void OnEnd() override;
};

class TAnimStateWalkerTireurVolantTireurReposVol : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateWalkerTireurVolantTireurReposVol, TAnimStateLanceEffet)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateWalkerTireurVolantTireurVol : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateWalkerTireurVolantTireurVol, TAnimStateLanceEffet)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateWalkerTireurVolantTireurTirVol : public TAnimStateWalkerTir {
    XAL_CLASS(TAnimStateWalkerTireurVolantTireurTirVol, TAnimStateWalkerTir)
public:
    void OnStart() override;
    void OnEnd() override;
};

// Lands without the flight spells; its end marks the action done and rests on the ground.
class TAnimStateWalkerTireurVolantTireurAtterrissage : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateWalkerTireurVolantTireurAtterrissage, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateMachineWalkerTireurVolantTireur : public TAnimStateMachineWalkerTireur {
    XAL_CLASS(TAnimStateMachineWalkerTireurVolantTireur, TAnimStateMachineWalkerTireur)
public:
    using TAnimStateMachineWalkerTireur::Create;
    // The walker shooter's states, then the flight ones; a negative or non-finite speed factor
    // is 1. A nil evaluator or category leaves that value of the unit as it is in flight.
    virtual void Create(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* action, TEffetDescriptor* tir,
                        TEffetDescriptor* onStop, TEffetDescriptor* mouvement, TEffetDescriptor* repos,
                        TEffetDescriptor* reposVol, TEffetDescriptor* vol, TEffetDescriptor* envol,
                        TEffetDescriptor* atterrissage, float proportionVitesseVol, TEffetDescriptor* tirVol,
                        TPathControlerCaseEvaluator* caseEvaluatorVol, TUnitIACategory* unitIACategoryVol);
    void ReleaseResources() override;

    TAnimState* ChooseState() override;
    bool IsActionPossible(TSuperXalObject* action) override;
    TSuperXalObject* GetProposedAction() override;
    // Every action toggles the posture.
    bool PlaysAction(TSuperXalObject* action) override { return action != nullptr; }
    // While the flight spells are on.
    bool IsToujoursVolant() override { return FVolSpellsOn; }
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;

    void EnterReposVol() { SetState(FReposVol); }
    // Speed, case evaluator and AI category of flight on the unit (each once).
    void ApplyVolSpells();
    void RemoveVolSpells();
    // One of the five flight states.
    bool IsVol(const TAnimState* state) const;

    TAnimStateWalkerTireurVolantTireurEnvol* GetEnvol() const { return FEnvol; }
    TAnimStateWalkerTireurVolantTireurReposVol* GetReposVol() const { return FReposVol; }
    TAnimStateWalkerTireurVolantTireurVol* GetVol() const { return FVol; }
    TAnimStateWalkerTireurVolantTireurTirVol* GetTirVol() const { return FTirVol; }
    TAnimStateWalkerTireurVolantTireurAtterrissage* GetAtterrissage() const { return FAtterrissage; }
    float GetProportionVitesseVol() const { return FProportionVitesseVol; }

protected:
    TAnimStateWalkerTireurVolantTireurEnvol* FEnvol = nullptr;
    TAnimStateWalkerTireurVolantTireurReposVol* FReposVol = nullptr;
    TAnimStateWalkerTireurVolantTireurVol* FVol = nullptr;
    TAnimStateWalkerTireurVolantTireurTirVol* FTirVol = nullptr;
    TAnimStateWalkerTireurVolantTireurAtterrissage* FAtterrissage = nullptr;
    TMachineSpellSlot FVitesseSpell;
    TMachineSpellSlot FCaseEvaluatorSpell;
    TMachineSpellSlot FCategorySpell;
    bool FVolSpellsOn = false;
    float FProportionVitesseVol = 1;
    TPathControlerCaseEvaluator* FCaseEvaluatorVol = nullptr;
    TUnitIACategory* FUnitIACategoryVol = nullptr;
};

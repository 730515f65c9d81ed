#pragma once
// Transports that fly. The flying transport boards its units on the ground: it lands first when a
// unit of the use request is outside, while units already inside may be let out in flight. The
// flying shooter transport shoots in the air only; the hybrid also walks and shoots on the ground,
// boards there without landing, and flies faster or slower by its flight speed factor.
//
// For the unit factory: FlyingTransportMachineForCarac builds them from graphic characteristics
// of class TGraphicCarac3DTransportVolant, TGraphicCarac3DTransportVolantTireur and
// TGraphicCarac3DTransportVolantTireurWalkerTireur.

#include "units/anim/flyers/FlyerMachines.h"
#include "units/anim/transport/ConteneurDeTroupe.h"

class TAnimStateMachineTransportVolant : public TAnimStateMachineVolant,
                                         public TTransportConteneurHolder,
                                         public IIPassageMachine {
    XAL_CLASS(TAnimStateMachineTransportVolant, TAnimStateMachineVolant)
public:
    using TAnimStateMachineVolant::Create;
    void CreateTransport(TMobileSonAnimLod3DWithStateMachine* model, int32_t capacity, float interval,
                         TSuperXalObject* passageDescriptor, TSuperXalObject* entreeDescriptor,
                         TEffetDescriptor* reposPourEntree, TUnitIACategory* unitIACategoryVol,
                         TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
                         TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol,
                         TEffetDescriptor* repos);
    void ReleaseResources() override;

    TAnimState* ChooseState() override;
    bool NeedsStateChange() override { return TAnimStateMachineVolant::NeedsStateChange(); }
    void EndCurrentState() override { TAnimStateMachineVolant::EndCurrentState(); }
    bool CanUtilise(TunitBalise* other) override;
    TD3DVector GetUnitPosition(TunitBalise* unit) override;
    void OnUnitKilled() override;
    // On the ground the action takes off, in the air it lands (none while taking off or landing).
    bool IsActionPossible(TSuperXalObject* action) override;
    TSuperXalObject* GetProposedAction() override;
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;
    TFormationList* GetUtiliseCibleList() override { return UtiliseUnitsOf(CurrentRequest()); }

    // A unit of the use request is not in the warp (it has to get in, on the ground).
    bool HasUnitOutside();
    TAnimStateTransportVolantUtilisation* GetUtilisation() const { return FUtilisation; }

protected:
    // States that stand on the ground: rest, landing, boarding.
    virtual bool IsAuSol(const TAnimState* state) const;

    TAnimStateTransportVolantUtilisation* FUtilisation = nullptr;
};

// ---- flying shooter transport ----

class TAnimStateTransportVolantTireurTirVol : public TAnimStateAttaque {
    XAL_CLASS(TAnimStateTransportVolantTireurTirVol, TAnimStateAttaque)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateMachineTransportVolantTireur : public TAnimStateMachineTransportVolant {
    XAL_CLASS(TAnimStateMachineTransportVolantTireur, TAnimStateMachineTransportVolant)
public:
    using TAnimStateMachineTransportVolant::CreateTransport;
    void CreateTransport(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* tirVol, int32_t capacity,
                         float interval, TSuperXalObject* passageDescriptor, TSuperXalObject* entreeDescriptor,
                         TEffetDescriptor* reposPourEntree, TUnitIACategory* unitIACategoryVol,
                         TPathControlerCaseEvaluator* caseEvaluator, TEffetDescriptor* atterrissage,
                         TEffetDescriptor* envol, TEffetDescriptor* vol, TEffetDescriptor* reposVol,
                         TEffetDescriptor* repos);
    TAnimState* ChooseState() override;
    TAnimStateTransportVolantTireurTirVol* GetTirVol() const { return FTirVol; }

protected:
    TAnimStateTransportVolantTireurTirVol* FTirVol = nullptr;
};

// ---- hybrid: walks and shoots on the ground, flies and shoots in the air ----

class TAnimStateTransportVolantTireurWalkerTireurTir : public TAnimStateAttaque {
    XAL_CLASS(TAnimStateTransportVolantTireurWalkerTireurTir, TAnimStateAttaque)
};

class TAnimStateTransportVolantTireurWalkerTireurMarche : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateTransportVolantTireurWalkerTireurMarche, TAnimStateLanceEffet)
};

class TAnimStateMachineTransportVolantTireurWalkerTireur : public TAnimStateMachineTransportVolantTireur {
    XAL_CLASS(TAnimStateMachineTransportVolantTireurWalkerTireur, TAnimStateMachineTransportVolantTireur)
public:
    using TAnimStateMachineTransportVolantTireur::CreateTransport;
    // A negative or non-finite speed factor is 1. The flight case evaluator is kept for flight,
    // not put on the unit at construction: on the ground the hybrid finds paths as a walker.
    void CreateTransport(TMobileSonAnimLod3DWithStateMachine* model, TEffetDescriptor* tir,
                         TEffetDescriptor* mouvement, float proportionVitesseVol, TEffetDescriptor* tirVol,
                         int32_t capacity, float interval, TSuperXalObject* passageDescriptor,
                         TSuperXalObject* entreeDescriptor, TEffetDescriptor* reposPourEntree,
                         TUnitIACategory* unitIACategoryVol, TPathControlerCaseEvaluator* caseEvaluator,
                         TEffetDescriptor* atterrissage, TEffetDescriptor* envol, TEffetDescriptor* vol,
                         TEffetDescriptor* reposVol, TEffetDescriptor* repos);
    void ReleaseResources() override;

    void SetCaseEvaluator(TPathControlerCaseEvaluator* evaluator) override { FCaseEvaluatorVol = evaluator; }
    // The flyer's category, the flight speed factor and the flight case evaluator (each once).
    void ApplyVolSpells() override;
    void RemoveVolSpells() override;
    TAnimState* ChooseState() override;

    TAnimStateTransportVolantTireurWalkerTireurTir* GetTir() const { return FTir; }
    TAnimStateTransportVolantTireurWalkerTireurMarche* GetMarche() const { return FMarche; }
    float GetProportionVitesseVol() const { return FProportionVitesseVol; }
    TKillableXalObject* GetVitesseSpell() const { return FVitesseSpell.Get(); }

protected:
    // Also the ground shot and the ground walk.
    bool IsAuSol(const TAnimState* state) const override;

    TAnimStateTransportVolantTireurWalkerTireurTir* FTir = nullptr;
    TAnimStateTransportVolantTireurWalkerTireurMarche* FMarche = nullptr;
    TPathControlerCaseEvaluator* FCaseEvaluatorVol = nullptr;
    TMachineSpellSlot FVitesseSpell;
    float FProportionVitesseVol = 1;
};

// The flying transport for the characteristics' class (see above), bound to `model`; nil for
// other characteristics. The caller owns it. The flight case evaluator is the start-up object
// "PathControlerCaseEvaluator/PathControlerCaseEvaluatorAerien".
TAnimStateMachine* FlyingTransportMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model);

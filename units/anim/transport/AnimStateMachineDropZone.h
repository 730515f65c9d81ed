#pragma once
// The machine of a capturable building that produces units: new units are made inside its warp,
// it builds them one after the other (their hit points grow to the maximum over their type's
// construction time), and built units leave through its passage toward its rally point. A change
// of camp plays its opening animation again and the units it held die.
//
// For the unit factory: DropZoneMachineForCarac builds this machine from graphic characteristics
// of class TGraphicCarac3DDropZone (nil for any other class).

#include "effects/timed/OrderPatternWithTimer.h"
#include "units/anim/transport/ConteneurDeTroupe.h"
#include "units/aptitudes/RallyPoint.h"

class TAnimStateMachineDropZone;
class TKillableList_OneKillableXalObject;
class TOrderInterfaceParam;

// Played at creation and after every change of camp: the units inside leave (a local one dies).
class TAnimStateDropZoneDebutEtChangementDeCamp : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateDropZoneDebutEtChangementDeCamp, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateDropZoneRepos : public TAnimStateLanceEffet {
    XAL_CLASS(TAnimStateDropZoneRepos, TAnimStateLanceEffet)
};

// Builds the first unit of the warp while its animation plays.
class TAnimStateDropZoneConstruction : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateDropZoneConstruction, TAnimStateLanceEffetWithOnEnd)
public:
    void OnStart() override;
    void OnEnd() override;
};

// Lets the built units out, one a second.
class TAnimStateDropZoneUtilisation : public TAnimStateConteneurDeTroupeUtilisation {
    XAL_CLASS(TAnimStateDropZoneUtilisation, TAnimStateConteneurDeTroupeUtilisation)
public:
    void OnStart() override;
};

// Each turn: the machine's state changes when it must; otherwise the warp's first unit is built.
class TOrderDropZone : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderDropZone, TOrderPatternWithTimer)
public:
    static TOrderDropZone* Create(TContainerOrder* pere, TAnimStateMachineDropZone* machine, TWarp* warp);
    // "DARE AnimLod3D 1" under the task controller; the pattern layer without one.
    TCalqueTask* GetCalque() override;
    // Started from its state's start: the first step only builds, so that the machine's state
    // never changes inside that start.
    void FirstStep() override {
        if (!FResumed) BuildFirstUnit();
    }
    void Step() override;
    void BuildFirstUnit();

    // Hit points below the maximum grow by maximum × seconds / the type's construction time,
    // and stop at the maximum (at once for a type without a construction time).
    static void BuildUnit(TunitBalise* unit, float seconds);
    // Started again by a load: the saved unit's hit points hold the building of this turn.
    void SetResumed() { FResumed = true; }

private:
    TAnimStateMachineDropZone* FMachine = nullptr;
    TWarp* FWarp = nullptr;
    bool FResumed = false;
};

class TAnimStateMachineDropZone : public TAnimStateMachine,
                                  public IIConteneurDeTroupe,
                                  public IIWithConteneurDeTroupe,
                                  public IIRallyPoint,
                                  public IIWithWarp,
                                  public IIQuitterPassage,
                                  public IIPassageMachine {
    XAL_CLASS(TAnimStateMachineDropZone, TAnimStateMachine)
public:
    // The states, the container and a rally point at the zone's own place; the opening state is
    // current.
    void CreateDropZone(TMobileSonAnimLod3DWithStateMachine* model, int32_t capacity,
                        TSuperXalObject* passageDescriptor, TEffetDescriptor* rallyMoveAndAttack,
                        TEffetDescriptor* rallyMove, TEffetDescriptor* construction, TEffetDescriptor* repos,
                        TEffetDescriptor* debutEtChangementDeCamp);
    void ReleaseResources() override;

    TAnimState* ChooseState() override;
    bool NeedsStateChange() override { return TAnimStateMachine::NeedsStateChange(); }
    void EndCurrentState() override { TAnimStateMachine::EndCurrentState(); }
    void EnterInitialState() override { SetState(FDebut); }
    bool IsActionPossible(TSuperXalObject* action) override;
    TSuperXalObject* GetProposedAction() override;
    bool PlaysAction(TSuperXalObject* action) override { return IsActionPossible(action); }
    // Units only use the zone to get out.
    bool CanUtilise(TunitBalise* other) override;
    TD3DVector GetUnitPosition(TunitBalise* unit) override;
    void OnSelectionChanged() override { UpdateRallyPoint(); }
    void OnUnitChanged() override;
    void OnUnitKilled() override;
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;

    TOrderInterfaceParam* GetRallyPoint() override { return FRallyPoint; }
    void SetRallyPoint(TOrderInterfaceParam* order) override;
    // Nil and empty once the unit died.
    IIWarp* GetWarp() override;
    bool IsPlein() override;
    bool IsVide() override;
    void QuitterPassage(TunitBalise* unit) override;
    TFormationList* GetUtiliseCibleList() override;
    TConteneurDeTroupe* GetConteneurDeTroupe() override { return FConteneur; }

    // The marker shows the rally point while the zone is selected and of the local camp.
    void UpdateRallyPoint();
    void ShowRallyPoint();
    void HideRallyPoint();
    TunitBalise* GetRallyMarker() const;

    TAnimStateDropZoneDebutEtChangementDeCamp* GetDebut() const { return FDebut; }
    TAnimStateDropZoneRepos* GetRepos() const { return FRepos; }
    TAnimStateDropZoneConstruction* GetConstruction() const { return FConstruction; }
    TAnimStateDropZoneUtilisation* GetUtilisation() const { return FUtilisation; }

private:
    TConteneurDeTroupe* FConteneur = nullptr;  // owned
    TEffetDescriptor* FRallyMove = nullptr;
    TEffetDescriptor* FRallyMoveAndAttack = nullptr;
    // The marker dies on its own too: held weakly.
    TKillableList_OneKillableXalObject* FMarker = nullptr;  // owned holder
    TAnimStateDropZoneDebutEtChangementDeCamp* FDebut = nullptr;
    TAnimStateDropZoneRepos* FRepos = nullptr;
    TAnimStateDropZoneConstruction* FConstruction = nullptr;
    TAnimStateDropZoneUtilisation* FUtilisation = nullptr;
    TOrderInterfaceParam* FRallyPoint = nullptr;  // owned
};

// The drop zone machine for characteristics of class TGraphicCarac3DDropZone, bound to `model`;
// nil for other characteristics. The caller owns it.
TAnimStateMachine* DropZoneMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model);

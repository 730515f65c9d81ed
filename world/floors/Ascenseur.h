#pragma once
// Lifts: units that join two floors (a building's platform and the floor it stands on) in the
// path graph through connectors, one path cell per pair of entry and exit points, and that keep
// the units that use them.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "world/floors/PlancherServices.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

class TAscenseur;
class TAscenseur_GraphicAspect;
class TAscenseurConnecteur;
class TEntreeDescriptor;
class TFormationList;
class TPathControlerCase;
class TPathControlerCaseAscenseur;

// The identifier of the n-th lift of a building: the building's, with the lift's number.
class TUnitIDWithSubUnit : public TUnitID {
    XAL_CLASS(TUnitIDWithSubUnit, TUnitID)
public:
    bool IsSameID(const TUnitID* other) const override;
    // The building's key, "." and the lift's number.
    std::string GetKeyText() const override;
    int32_t SubUnitIndex = 0;
};

// A connector's hold on the floor cell at one of its ends: when that cell dies (a world cell
// expanded or reduced), the connector links the cell that took its place.
class TKillableListForAscenseurConnecteur : public TKillableList_OneKillableXalObject {
    XAL_CLASS(TKillableListForAscenseurConnecteur, TKillableList_OneKillableXalObject)
public:
    void OnRemove(TKillableXalObject* member) override;
    TAscenseurConnecteur* Connecteur = nullptr;
};

class TAscenseurConnecteur : public TSuperXalObject {
    XAL_CLASS(TAscenseurConnecteur, TSuperXalObject)
public:
    // The lift's cell between the two points, linked to the floors' cells under them.
    static TAscenseurConnecteur* CreateConnecteur(TAscenseur* lift, TPlancher* bottom, const TD3DVector& bottomPoint,
                                                  TPlancher* top, const TD3DVector& topPoint, bool ladder);
    // Each end without a cell takes the floor's cell under its point, when there is one that is
    // not dying, and becomes its neighbour both ways.
    void Connect();
    // The floor cell at the end that is not on the floor (the top end for a floor that is
    // neither).
    TPathControlerCase* GetOtherEnd(TPlancher* floor) const;
    TPathControlerCase* GetBottomCase() const;
    TPathControlerCase* GetTopCase() const;
    TPathControlerCaseAscenseur* GetCaseAscenseur() const { return FCase; }
    const TD3DVector& GetBottomPoint() const { return FBottomPoint; }
    const TD3DVector& GetTopPoint() const { return FTopPoint; }
    // The floor is going: its end no longer links anything.
    void DetachPlancher(TPlancher* floor);
    // Kills both references and the lift's cell.
    void ReleaseResources() override;

private:
    void ConnectEnd(TKillableListForAscenseurConnecteur* ref, TPlancher* floor, const TD3DVector& point);

    TPlancher* FBottom = nullptr;
    TD3DVector FBottomPoint{};
    TPlancher* FTop = nullptr;
    TD3DVector FTopPoint{};
    TPathControlerCaseAscenseur* FCase = nullptr;
    TKillableListForAscenseurConnecteur* FBottomRef = nullptr;
    TKillableListForAscenseurConnecteur* FTopRef = nullptr;
    bool FReleasing = false;
};

// What a lift does for a unit that passes (the climb and descent effects of the data, played
// by the effects' side). Without one, the lift sets the unit down at the far end itself.
class IIAscenseurPassage : public virtual IIXalUnknown {
public:
    virtual void LaunchMontee(TAscenseur* lift, TunitBalise* unit) = 0;
    virtual void LaunchDescente(TAscenseur* lift, TunitBalise* unit) = 0;
    // The building the passage belongs to, whose look places the lift's entry and exit.
    virtual TunitBalise* GetPassageBuilding() { return nullptr; }
};

// What a lift's animation machine (the units' code makes it) hears from the lift.
class IIAscenseurMachine : public virtual IIXalUnknown {
public:
    // The unit left the lift: the use requests between them are over.
    virtual void OnUserReleased(TunitBalise* unit) = 0;
};

// A lift: never alive (it is no target), listed among the lifts while it lives.
class TAscenseur : public TUnitBaliseMinimal3D, public IIPlancherPassage {
    XAL_CLASS(TAscenseur, TUnitBaliseMinimal3D)
public:
    // A lift at the point, standing on the bottom floor, in the camp; joins the lifts' list.
    static TAscenseur* CreateAscenseur(const TD3DVector& point, TCamp* camp, const TD3DVector& orientation,
                                       TPlancher* bottom, TPlancher* top);
    // The n-th lift of a building at `place` (its z taken on the bottom floor), in the builder's
    // camp, with its network flag, heading and an identifier derived from the builder's (any unit
    // filed under that identifier is dropped first), and its animation machine when the program
    // gives one (WorldImports). Nil when the place is not on the bottom floor.
    static TAscenseur* CreateForBuilder(TunitBalise* builder, const TD3DVector& place, TPlancher* bottom,
                                        TPlancher* top, int32_t subUnitIndex);
    void AfterConstruction() override;
    bool IsAlive() const override { return false; }

    // For each index where the entry point lies on the bottom floor and the exit point on the
    // top floor, a connector joins them.
    void BuildConnecteurs(const std::vector<TD3DVector>& entries, const std::vector<TD3DVector>& exits);
    // Both floors take the lift as a passage.
    void AttachToPlanchers();

    TPlancher* GetPlancherBas() const { return FBas; }
    TPlancher* GetPlancherHaut() const { return FHaut; }
    int GetNbConnecteurs() const;
    TAscenseurConnecteur* GetConnecteur(int i) const;
    TFormationList* GetUsers() const { return FUsers; }
    // A unit that started a passage (a network mirror's unit once only).
    void AddUser(TunitBalise* unit);
    // The unit is no longer a user (a network mirror's only when it is one); the machine hears
    // of it.
    void ReleaseUser(TunitBalise* unit);
    // The unit is on one of the lift's two floors.
    bool CanUtilise(TunitBalise* unit) const;
    // Where a unit waits: the first connector's end on the unit's floor.
    TD3DVector GetUnitPosition(TunitBalise* unit) const;
    // Climb or descent: through the passage when set, else the unit is set down at the far end.
    void StartPassage(TunitBalise* unit, bool up);

    // IIPlancherPassage
    int32_t GetUsersLoad() override;
    void DetachPlancher(TPlancher* floor) override;
    void CollectOtherEndMacros(TPlancher* floor, std::vector<TPathControlerCaseMacro*>& out) override;

    // The users go to the world floor; the floors forget the lift; the connectors go.
    void OnKill() override;
    void ReleaseResources() override;

    // The lift takes the passage (a root object answering IIAscenseurPassage) and frees it.
    void SetPassage(TSuperXalObject* passage);
    TSuperXalObject* GetPassageObject() const { return FPassageObject; }
    // The developer's view of the connectors, made on first use.
    TAscenseur_GraphicAspect* GetGraphicAspect();
    // The lift's animation machine (a root object, owned: one given before is freed).
    void SetAnimStateMachine(TSuperXalObject* machine);
    TSuperXalObject* GetAnimStateMachine() const { return FMachine; }

    float IntervalleEnSecondes = 0;
    bool TraverseeAutomatique = false;
    bool IsEchelleForPathControler = false;
    // Not owned: a passage given through SetPassage, or one of the building's data.
    IIAscenseurPassage* Passage = nullptr;
    // The entry (bottom side) and exit (top side), not owned (the building's look).
    TEntreeDescriptor* Entree = nullptr;
    TEntreeDescriptor* Sortie = nullptr;

private:
    void FreeConnecteurs();
    void LeavePlanchers();

    TPlancher* FBas = nullptr;
    TPlancher* FHaut = nullptr;
    TNewList* FConnecteurs = nullptr;
    TFormationList* FUsers = nullptr;
    TSuperXalObject* FPassageObject = nullptr;
    TAscenseur_GraphicAspect* FAspect = nullptr;
    TSuperXalObject* FMachine = nullptr;
};

// Every lift alive.
TFormationList* GetAscenseurList();

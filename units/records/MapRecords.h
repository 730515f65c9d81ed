#pragma once
// Save records of the map's objects (units, decors, markers) and the savers that make them. A
// record holds what rebuilds its object; loading rebuilds every object first, then links the
// references between them.

#include <cstdint>
#include <string>

#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/math/D3DVector.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

class TAnimStateMachineContext;
class TCamp;
class TNewList;
class TOrderInterfaceParam;
class TPlancher;
class TTypeWarrior;
class TEffetDescriptor;

// ---- records ----

// The base of the map records: each is filed under "NWSaveKardunObject/".
class TNWSaveKardunObject : public TSaveKardunObject {
    XAL_CLASS(TNWSaveKardunObject, TSaveKardunObject)
public:
    void StoreFrom(TSuperXalObject* o) override;
    // The former name goes first, so that storing twice files the record once.
    void RegisterName(TSuperXalObject* o);

    static std::string GetNameSpace() { return "NWSaveKardunObject"; }
    static void ClearNameSpace();
    // Frees every record of the namespace. Units forget their records first: a live unit
    // pointing at a freed record would be read later.
    static void KillAll();
};

class TNWSaveKardunPosition : public TNWSaveKardunObject {
    XAL_CLASS(TNWSaveKardunPosition, TNWSaveKardunObject)
public:
    void StoreFrom(TSuperXalObject* o) override;
    // The carrier's floor of the saved name (case-insensitive, the last added); nil without
    // carrier, or when the carrier's record rebuilt nothing.
    TPlancher* FindPlancher();
    // The saved floor, else the world's.
    TPlancher* FloorOrWorld();
    TD3DVector GetPoint() const { return TD3DVector{X, Y, Z}; }

    TTypeWarrior* TypeWarrior = nullptr;  // referred to
    float X = 0, Y = 0, Z = 0;
    float AltitudeSurPlancher = 0;
    TNWSaveKardunPosition* PorteurPlancher = nullptr;  // referred to
    std::string NomPlancher;
};

// What the unit, marker and decor records share: heading, identifier and mirror flag.
class TNWSaveKardunUnitBalise : public TNWSaveKardunPosition {
    XAL_CLASS(TNWSaveKardunUnitBalise, TNWSaveKardunPosition)
public:
    void ReleaseResources() override;
    // A network game fixes IsMirror from the identifier's player.
    void XalLoaded() override;
    void StoreFrom(TSuperXalObject* o) override;
    // Every record of the save exists by now: the machine's context names the units it holds by
    // their records.
    void AfterStore() override;
    void CreateObject() override;
    // The machine gets its context back and a unit of this machine its order block.
    void LinkReferences() override;

    // The saved heading, normalised; a zero vector gives (1, 0, 0).
    TD3DVector GetOrientation() const;
    void SetOrientationFields(const TD3DVector& v);

    // Zero until stored or read: a zero heading stands for (1, 0, 0).
    float Orientation_X = 0, Orientation_Y = 0, Orientation_Z = 0;
    TCamp* Camp = nullptr;                       // referred to
    TNewList* AdditionalPropertyList = nullptr;  // owned, with its items
    TUnitID* UnitID = nullptr;                   // owned
    bool IsMirror = false;
    TModeReactivite ModeReactivite = TModeReactivite::mrAgressif;
    TAnimStateMachineContext* AnimStateMachineContext = nullptr;  // owned
    TOrderInterfaceParam* OrderInterfaceParam = nullptr;          // owned; none in a network game
    // The unit's place in the world's unit list when saved (-1: not said): the units a save
    // rebuilds take their places again, so that what walks the list meets them in the same order.
    int32_t UnitListOrder = -1;
    // The fight rules' times on the game clock (FightTimes false: not said): the last wound, the
    // last recovery step and when the recovery timer comes due (0: none, or its first turn).
    bool FightTimes = false;
    double LastDamageTime = 0;
    double LastRecoveryTime = 0;
    double RecoveryDueTime = 0;
    // What the unit's path follower keeps between paths: the speed its last turns left it.
    float PathSpeedFactor = 1.0f;
    // The enemy scanner's last scan and look on the game clock and where the unit stood at the
    // scan (ScannerTimes false: not said).
    bool ScannerTimes = false;
    double LastScanTime = 0;
    double LastVisionTime = 0;
    float ScanPosition_X = 0, ScanPosition_Y = 0, ScanPosition_Z = 0;
    // The decider's next decision on the game clock (DeciderTimes false: not said), the wait it
    // proposed last and that proposal's turn, and when the unit's order was given (OrderTurn -1:
    // not said).
    bool DeciderTimes = false;
    double DeciderDueTime = 0;
    double DeciderWait = 1;
    int32_t DeciderWaitTurn = -1;
    int32_t OrderTurn = -1;
    double OrderTime = 0;
    // The order's direction as it was given (said with OrderTurn), and the decider's last
    // decision by its place in the unit's tree (-1: none).
    float OrderDirection_X = 1, OrderDirection_Y = 0, OrderDirection_Z = 0;
    int32_t DeciderLast = -1;
    // The unit's request queue (TNWSaveKardunRequest items; nil: the queue it is built with).
    TNewList* Requests = nullptr;  // owned, with its items
    // The effects others launched on the unit that still run (TNWSaveKardunSpell items; nil: none).
    TNewList* Spells = nullptr;  // owned, with its items

    // Where the unit's decider waits for its next decision in its task layer (-1: not said):
    // the turns until its slot and its place there, or its place among the timed tasks.
    int32_t DeciderTurnsAhead = -1;
    int32_t DeciderSlotRank = -1;
    int32_t DeciderTimedRank = -1;
    // The path handler's collision detector (HasDetector false: none): when it was made, its
    // checks, and where its timer waits (its due time when timed); and where the timer that
    // steps the follower waits (-1: not said).
    bool HasDetector = false;
    double DetectorCreated = 0;
    int32_t DetectorChecks = 0;
    double DetectorDueTime = 0;
    int32_t DetectorTurnsAhead = -1;
    int32_t DetectorSlotRank = -1;
    int32_t DetectorTimedRank = -1;
    int32_t StepTurnsAhead = -1;
    int32_t StepSlotRank = -1;
    // A camp unit's record: where the purge timers of its camp's timed maps wait ("turns,rank"
    // each, in a fixed order; empty: not said), and the path controller's budget for its next
    // turn (-1: not said).
    std::string CampTaskPlaces;
    int32_t PathBudget = -1;
    // And the world cells split into small cells, in the order the reducer examines them:
    // "c:x:y:lastUse" (its current list) or "n:..." (its next one), blank-separated; "none": no
    // cell split; empty: not said.
    std::string ExpandedCells;
    // The walker's way: its path, its step, its goal, its search (nil: not said).
    class TNWSaveKardunWalk* Walk = nullptr;  // owned
    // The enemy scanner's lists: their units' records list after list, each from its head, and
    // each list's count (blank-separated; empty: not said); what the scan that filled them found.
    TNewList* ScanUnits = nullptr;  // owned, its items referred to
    std::string ScanCounts;
    bool ScanHasEnnemies = false;
    int32_t ScanNearest = 10000;
    // What the decider's decisions keep between their runs (a decision's counter), as its
    // decider writes it; empty: nothing said.
    std::string DecisionStates;
    // The state the unit's animation machine was in, by its place among the machine's states
    // (-1: not said), and how far that state's effect orders had run (MapRecords_Orders.cpp).
    int32_t AnimState = -1;
    std::string AnimStateOrders;
    // Whether this record says where its unit's tasks wait (a save older than that does not).
    bool SaysTaskPlaces() const;
    // Stores where the live unit's tasks wait (MapRecords_Movement.cpp).
    void StoreTaskPlaces(TunitBalise* unit);
    // Hands the rebuilt unit's tasks to `placer`, to wait where the saved ones did.
    void GatherTaskPlaces(class TTaskPlacer& placer);

    // The record stands for `unit`, which lives already: resolving builds nothing more.
    void TakeLiveUnit(TunitBalise* unit) {
        FObject = unit;
        FResolved = true;
    }

protected:
    // The unit of the saved type at the saved point, or nil after the missing-type warning.
    TunitBalise* BuildUnit(TCamp* camp);
};

// The keys of what the unit's movement, its decider and their tasks keep between turns
// (MapRecords_Movement.cpp).
void BindMovementProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b);

// Copies saved named values into the unit's: a saved value goes into the unit's value of the same
// name and class (published properties), so a type whose values were renamed or reordered never
// gets a value under the wrong name; the saved values left are cloned and appended, the unit as
// their owner.
void RestoreAdditionalProperties(TunitBalise* unit, const TNewList* saved);
// Whether the mirror rule of a network game makes the identifier another machine's.
bool IsMirrorUnitID(const TUnitID* id, bool isHost, int64_t localPlayerID);

class TNWSaveKardunVignette : public TNWSaveKardunUnitBalise, public IIEditableSave {
    XAL_CLASS(TNWSaveKardunVignette, TNWSaveKardunUnitBalise)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void StoreFrom(TSuperXalObject* o) override;
    void CreateObject() override;
    void LinkReferences() override;

    // ---- IIEditableSave ----
    void SetSavedPosition(const TD3DVector& p) override { X = p.x, Y = p.y, Z = p.z; }
    void GetSavedPosition(TD3DVector& out) override { out = GetPoint(); }
    void SetSavedOrientation(const TD3DVector& v) override { SetOrientationFields(v); }
    void GetSavedOrientation(TD3DVector& out) override { out = GetOrientation(); }
    void RenewUnitID() override;
    void RenewDevName() override;
    void ResolveObject() override { Resolve(); }
    IIEditable* GetEditable() override;

    TNewList* List = nullptr;  // owned; the records of the formation's units
    TTypeWarrior* TypeWarriorToCreate = nullptr;
    float Altitude = 0;
    TSuperXalObject* ObjetParametre = nullptr;  // owned
    std::string EditName;
    TNewList* RealObjectList = nullptr;  // owned; the records of the real objects
    int32_t EditionCalque = 0;
    std::string DevName;
};

class TNWSaveKardunVignetteCreationUnit : public TNWSaveKardunVignette {
    XAL_CLASS(TNWSaveKardunVignetteCreationUnit, TNWSaveKardunVignette)
public:
    void StoreFrom(TSuperXalObject* o) override;
    void CreateObject() override;
    TModeReactivite WarriorMode = TModeReactivite::mrAgressif;
    bool AutoStart = true;
};

class TNWSaveKardunVignetteEffet : public TNWSaveKardunVignette {
    XAL_CLASS(TNWSaveKardunVignetteEffet, TNWSaveKardunVignette)
public:
    void ReleaseResources() override;
    void StoreFrom(TSuperXalObject* o) override;
    void CreateObject() override;
    TEffetDescriptor* Effet = nullptr;  // owned
};

class TNWSaveKardunVignetteIncludeQDL : public TNWSaveKardunVignette {
    XAL_CLASS(TNWSaveKardunVignetteIncludeQDL, TNWSaveKardunVignette)
public:
    void StoreFrom(TSuperXalObject* o) override;
    void CreateObject() override;
    std::string Objets3DDirectory;
    bool UseAbsolutePosition = false;
    bool UseAbsoluteOrientation = false;
    std::string EffetMapDirectory;
};

class TNWSaveKardunUnitBaliseCamp : public TNWSaveKardunUnitBalise {
    XAL_CLASS(TNWSaveKardunUnitBaliseCamp, TNWSaveKardunUnitBalise)
};

class TNWSaveKardunDecors : public TNWSaveKardunUnitBalise, public IIEditableSave {
    XAL_CLASS(TNWSaveKardunDecors, TNWSaveKardunUnitBalise)
public:
    void StoreFrom(TSuperXalObject* o) override;
    void CreateObject() override;

    // ---- IIEditableSave ----
    void SetSavedPosition(const TD3DVector& p) override { X = p.x, Y = p.y, Z = p.z; }
    void GetSavedPosition(TD3DVector& out) override { out = GetPoint(); }
    void SetSavedOrientation(const TD3DVector& v) override { SetOrientationFields(v); }
    void GetSavedOrientation(TD3DVector& out) override { out = GetOrientation(); }
    void SetSavedScale(const TD3DVector& v) override { Scale_X = v.x, Scale_Y = v.y, Scale_Z = v.z; }
    void GetSavedScale(TD3DVector& out) override { out = TD3DVector{Scale_X, Scale_Y, Scale_Z}; }
    void RenewUnitID() override;
    void RenewDevName() override;
    void ResolveObject() override { Resolve(); }
    IIEditable* GetEditable() override;
    std::string GetModelName() override;

    float Scale_X = 1, Scale_Y = 1, Scale_Z = 1;
    float Altitude = 0;
    std::string EditName;
    int32_t EditionCalque = 0;
    std::string DevName;
};

// What the information file of a map-object file lists per decor.
class TQDLObjet3DInfo : public TSuperXalObject {
    XAL_CLASS(TQDLObjet3DInfo, TSuperXalObject)
public:
    std::string ModelASE;
    float Scale_X = 1, Scale_Y = 1, Scale_Z = 1;
};

// ---- savers ----

// A unit type's saver: one instance per class, filed as "UBSauvegardor/" + its class name without
// the leading T, so that unit types name it.
class TUBSauvegardor : public TSuperXalObject, public IIUBSauvegardor {
    XAL_CLASS(TUBSauvegardor, TSuperXalObject)
public:
    virtual void RegisterInDatabase();
    TSaveKardunObject* MakeRecord(TunitBalise* unit) override { (void)unit; return nullptr; }
    void ReleaseResources() override;

protected:
    template <class R> static TSaveKardunObject* MakeRecordOf(TunitBalise* unit) {
        if (!unit) return nullptr;
        R* r = TSaveKardunObject::CreateFor<R>(unit);
        r->StoreFrom(unit);
        return r;
    }
};

#define XAL_DECLARE_SAVER(Name, Record)                                                             \
    class Name : public TUBSauvegardor {                                                            \
        XAL_CLASS(Name, TUBSauvegardor)                                                             \
    public:                                                                                         \
        TSaveKardunObject* MakeRecord(TunitBalise* unit) override { return MakeRecordOf<Record>(unit); } \
    };
XAL_DECLARE_SAVER(TUBSauvegardorDecors, TNWSaveKardunDecors)
XAL_DECLARE_SAVER(TUBSauvegardorVignette, TNWSaveKardunVignette)
XAL_DECLARE_SAVER(TUBSauvegardorVignetteCreationUnit, TNWSaveKardunVignetteCreationUnit)
XAL_DECLARE_SAVER(TUBSauvegardorUnitBalise, TNWSaveKardunUnitBalise)
XAL_DECLARE_SAVER(TUBSauvegardorVignetteEffet, TNWSaveKardunVignetteEffet)
XAL_DECLARE_SAVER(TUBSauvegardorVignetteIncludeQDL, TNWSaveKardunVignetteIncludeQDL)
XAL_DECLARE_SAVER(TUBSauvegardorUnitBaliseCamp, TNWSaveKardunUnitBaliseCamp)
#undef XAL_DECLARE_SAVER

// The seven savers, made once and filed (the unit-base start-up); they live in the context.
void CreateMapObjectSavers();
void FreeMapObjectSavers();

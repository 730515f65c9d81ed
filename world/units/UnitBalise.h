#pragma once
// The unit marker: the common base of every game object with a place in the world (fighters,
// buildings, decors, lifts, click markers, effect carriers). It ties the unit's root mobile, its
// camp, its network and save identifier and its save record together; selections, targets,
// orders and effects refer to it. Every marker sits in the one global unit list.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "world/units/Unit.h"

class TMobilePosition;
class TCamp;
class TUnitID;
class TSaveKardunObject;
class TEffetContextParam;
class TunitBalise;

// What the unit markers ask of a unit's behaviour part (its decision-making, built by the
// units' own code): to stop when the unit disappears. The default part does nothing.
class IIUnitBehaviourPart : public virtual IIXalUnknown {
public:
    virtual void SetBehaviourActive(bool active) = 0;
};

// A plain list of units.
class TUnitList : public TNewList {
    XAL_CLASS(TUnitList, TNewList)
};

// The class of the global unit list: new units at its head.
class TUnitXalList : public TXalList {
    XAL_CLASS(TUnitXalList, TXalList)
public:
    // The unit at the list's cursor.
    TunitBalise* GetCurrent() const;
};

class TunitBalise : public TUnit {
    XAL_CLASS(TunitBalise, TUnit)
public:
    // ---- construction ----
    // A marker of class T made from a unit type: listed, but without its RegisterUnit.
    template <class T> static T* CreateFromType(TSuperXalObject* type) {
        T* u = new T();
        u->FSkipRegisterUnit = true;
        try {
            u->AfterConstruction();
        } catch (...) {
            static_cast<IIXalUnknown*>(u)->Free();
            throw;
        }
        u->InitFromType(type);
        return u;
    }
    // The same for a class known by its reference (a marker class); EXalClassError otherwise.
    static TunitBalise* CreateFromTypeClass(TXalClassRef cls, TSuperXalObject* type);
    // A marker of class T in a camp, listed, with the position its class makes at the point.
    template <class T> static T* CreateInCamp(const TD3DVector& point, TCamp* camp) {
        T* u = XalNew<T>();
        u->InitInCamp(point, camp);
        return u;
    }

    // ---- virtual operations ----
    virtual void Reserved35() {}
    virtual void Reserved36() {}
    // What peers hear of the death and of a camp change (network units override them).
    virtual void BroadcastDeath() {}
    virtual void OnDie() {}
    virtual TMobilePosition* CreateMobilePosition(const TD3DVector& point) { (void)point; return nullptr; }
    virtual bool GetSelectionState() const { return true; }
    virtual void SetSelectionState(bool v) { (void)v; }
    virtual void OnCampChanged() {}
    // The game clock.
    virtual double GetTimeDetected() const;
    virtual void SetTimeDetected(double t) { (void)t; }
    virtual void GetAimPosition(TD3DVector& out) const { GetPosition(out); }
    // The behaviour part stops, then the unit is killed.
    virtual void Disappear();
    virtual bool IsAlive() const { return !IsXalDead(); }
    virtual void UpdateHighlight() { FHighlightUpToDate = true; }
    virtual void UpdateSelectionMark() {}
    virtual bool CanBeSelected() const { return false; }
    virtual bool IsShown() const { return !FNotShown; }
    virtual bool Reserved54() const { return false; }
    virtual void BroadcastCamp(TCamp* camp) { (void)camp; }
    virtual TSaveKardunObject* GetSaveRecord() { return nullptr; }
    // A new empty context (the caller owns it).
    virtual TEffetContextParam* CreateEffetContextParam();
    virtual bool CanAct() const { return true; }
    // Enters the head of the global unit list.
    void RegisterUnit() override;

    // ---- place ----
    void GetPosition(TD3DVector& out) const;
    void GetOrientation(TD3DVector& out) const;
    // The Visible flag of the position's model mobile.
    bool IsVisible() const;
    // On a floor that holds the point, Z follows the floor and the altitude above it.
    void SetPosition(const TD3DVector& point);
    void SetOrientation(const TD3DVector& v);
    void SetAltitude(float height);
    float GetAltitude() const { return FAltitude; }
    TMobilePosition* GetMobilePosition() const { return FMobilePosition; }
    void SetMobilePosition(TMobilePosition* position) { FMobilePosition = position; }

    // ---- state ----
    TCamp* GetCamp() const { return FCamp; }
    // The camp field alone, without the camp-change notifications (a unit being built).
    void SetCampField(TCamp* camp) { FCamp = camp; }
    // The factory that built the unit (nil for a marker made otherwise).
    TSuperXalObject* GetKreator() const { return FKreator; }
    void SetKreator(TSuperXalObject* kreator) { FKreator = kreator; }
    // Nothing when unchanged; else the peers and the unit hear of it.
    void SetCamp(TCamp* camp);
    // A camp change heard from the network: the unit hears of it, the peers are not told again.
    void SetCampHeard(TCamp* camp);
    bool GetIsReseau() const { return FIsReseau; }
    void SetIsReseau(bool v) { FIsReseau = v; }
    void SetHighlighted(bool v);
    bool IsHighlighted() const { return FHighlighted; }
    bool IsHighlightUpToDate() const { return FHighlightUpToDate; }
    void SetNotShown(bool v) { FNotShown = v; }
    bool GetKeep() const { return FKeep; }
    void SetKeep(bool v) { FKeep = v; }
    bool IsDiedByEffet() const { return FDiedByEffet; }
    int32_t GetCreationTurn() const { return FCreationTurn; }
    int32_t GetSerial() const { return FSerial; }
    TSuperXalObject* GetUnitType() const { return FUnitType; }
    IIUnitBehaviourPart* GetBehaviourPart() const { return FBehaviour; }
    void SetBehaviourPart(IIUnitBehaviourPart* part) { FBehaviour = part; }
    // The selection object is the marker's; it goes at the kill.
    TSuperXalObject* GetSelection() const { return FSelection; }
    void SetSelection(TSuperXalObject* selection);
    TUnitID* GetUnitID() const { return FUnitID; }
    // The identifier is the marker's from now on.
    void SetUnitID(TUnitID* id) { FUnitID = id; }
    TSaveKardunObject* GetSaveRecordField() const { return FSaveRecord; }
    void SetSaveRecordField(TSaveKardunObject* r) { FSaveRecord = r; }
    TXalListNode* GetUnitListNode() const { return FUnitListNode; }

    // OnDie, died by an effect, then the kill.
    void Die();
    void OnKill() override;
    // Kills the position if still there; a marker released without a kill leaves the list and
    // frees its parts here.
    void ReleaseResources() override;

    // An empty hook the unit-base start-up module calls.
    static void InitUnitBaliseModule() {}

protected:
    void InitFromType(TSuperXalObject* type);
    void InitInCamp(const TD3DVector& point, TCamp* camp);
    // An empty hook before the construction in a camp.
    virtual void BeforeCreate() {}
    void FreeIdentifier();

    TXalListNode* FUnitListNode = nullptr;
    TMobilePosition* FMobilePosition = nullptr;
    TCamp* FCamp = nullptr;
    bool FIsReseau = false;
    IIUnitBehaviourPart* FBehaviour = nullptr;
    bool FNotShown = false;
    bool FKeep = false;
    TSaveKardunObject* FSaveRecord = nullptr;
    bool FDiedByEffet = false;
    int32_t FCreationTurn = 0;
    int32_t FSerial = 0;
    bool FHighlightUpToDate = false;
    TSuperXalObject* FSelection = nullptr;
    TSuperXalObject* FUnitType = nullptr;
    float FAltitude = 0;
    bool FHighlighted = false;
    TUnitID* FUnitID = nullptr;
    TSuperXalObject* FKreator = nullptr;
};

// ---- the global unit list ----
TUnitXalList* GetUnitXalList();
// A new empty list (the unit-base start-up row); the units' nodes still in the old one go.
void ResetUnitXalList();
// The units of the list neither dying nor dead, copied: the caller may make or kill units while
// it walks them.
std::vector<TunitBalise*> LiveUnitsSnapshot();
// Kills every unit of the list whose keep flag is clear.
void KillMapUnits();
// Every unit forgets its save record.
void ClearUnitSaveRecords();
// How the developer log names a unit: its database name, else its type's, else its class.
std::string UnitLogName(const TunitBalise* unit);
// The counter, then one more; past 200,000,000 it starts again at -200,000,000.
int32_t NextInterfaceSerial();
void SetInterfaceSerial(int32_t v);
void ClearString(std::string& s);

// A unit's network and save identifier.
class TUnitID : public TSuperXalObject {
    XAL_CLASS(TUnitID, TSuperXalObject)
public:
    virtual bool IsSameID(const TUnitID* other) const {
        return other && other->PlayerID == PlayerID && other->UnitIndex == UnitIndex;
    }
    // "player.index".
    virtual std::string GetKeyText() const;
    int64_t PlayerID = 0;
    int32_t UnitIndex = 0;
};

// The units by identifier. With this base class no identifier is valid: the network game's
// subclass gives identifiers and says which are valid.
class TUnitIdDatabase : public TSuperXalObjectSingleton {
    XAL_CLASS(TUnitIdDatabase, TSuperXalObjectSingleton)
public:
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    virtual int32_t GetFirstIndex() { return 0; }
    virtual int32_t NextUnitIndex() { return 0; }
    virtual TUnitID* NewUnitID() { return nullptr; }
    virtual bool IsValidID(const TUnitID* id) { (void)id; return false; }

    void ResetCounter() { FCounter = GetFirstIndex(); }
    void Register(const TUnitID* id, TunitBalise* unit);
    TunitBalise* FindUnit(const TUnitID* id);
    bool Remove(const TUnitID* id);
    // Removes the entry of the unit filed under id and frees that unit's identifier.
    void UnregisterAndFreeID(const TUnitID* id);
    int32_t GetCounter() const { return FCounter; }

protected:
    TXalDico* FDico = nullptr;
    int32_t FCounter = 0;
};
TUnitIdDatabase* GetUnitIdDatabase();

// The game's unit-identifier database, made by the unit-base start-up. An identifier is the
// local player's id (0 without a session) and an index counted from 0 on each machine; an index
// a loaded unit of that player already holds is passed over.
class TUnitIdDatabaseKardun : public TUnitIdDatabase {
    XAL_CLASS(TUnitIdDatabaseKardun, TUnitIdDatabase)
public:
    int32_t GetFirstIndex() override { return -1; }
    int32_t NextUnitIndex() override;
    TUnitID* NewUnitID() override;
    // Player 0's (solo, or the session before its id) always; another player's while he plays
    // the network game's current map.
    bool IsValidID(const TUnitID* id) override;
};

// The save record of a live object. Loading a saved map builds the records, asks each for its
// object (rebuilt once), then links references in a second pass.
class TSaveKardunObject : public TSuperXalObject {
    XAL_CLASS(TSaveKardunObject, TSuperXalObject)
public:
    virtual void StoreFrom(TSuperXalObject* o) { (void)o; FStored = true; }
    virtual void AfterStore() { FAfterStore = true; }
    virtual void Resolve();
    virtual void CreateObject() {}
    virtual void LinkReferences() { FLinked = true; }
    virtual void AfterLink() { FAfterLink = true; }
    virtual void Reset();
    // The object's record becomes this one, and this record's object the object.
    virtual void CreateForObject(TSuperXalObject* o);
    virtual bool Reserved40() const { return false; }
    virtual bool Reserved41() const { return true; }

    template <class T> static T* CreateFor(TSuperXalObject* o) {
        T* r = XalNew<T>();
        r->CreateForObject(o);
        return r;
    }
    TSuperXalObject* GetObject() {
        if (!FResolved) Resolve();
        return FObject;
    }
    TSuperXalObject* GetLiveObject() const { return FObject; }
    void SetLiveObject(TSuperXalObject* o) { FObject = o; }
    bool IsResolved() const { return FResolved; }
    bool IsLinked() const { return FLinked; }
    bool IsAfterLink() const { return FAfterLink; }
    bool IsStored() const { return FStored; }
    bool IsAfterStore() const { return FAfterStore; }

protected:
    bool FResolved = false;
    bool FLinked = false;
    bool FAfterLink = false;
    bool FStored = false;
    bool FAfterStore = false;
    TSuperXalObject* FObject = nullptr;
};

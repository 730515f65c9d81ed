#pragma once
// The unit factories. A unit is built by its type's factory in fixed virtual steps: the unit
// object, its identifier, its data, its position, grids and visibility, its model, its path
// handler, its brain, its graphics, its announcement to the peers and its start. Each factory
// class changes single steps; one instance of each lives for the whole run.
//
// The state of a build (unit, position, mirror flag, type, camp) belongs to that call: a step
// whose effect builds another unit with the same factory finds its own build intact afterwards.

#include <cstdint>
#include <string>

#include "effects/types/TypeWarrior.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TCamp;
class TPlancher;
class TUnitID;
class TunitBalise;

class TWarriorKreator : public TSuperXalObject, public IIWarriorKreator {
    XAL_CLASS(TWarriorKreator, TSuperXalObject)
public:
    // Files the factory in the factory dictionary under "WK" + its class name from the 16th
    // character on.
    void AfterConstruction() override;
    void ReleaseResources() override;

    // The build. A step that raises stops it: the unit made so far leaves the identifier
    // database and is killed before the exception passes on, so a retry starts clean.
    TunitBalise* Build(const TD3DVector& point, TPlancher* floor, TUnitID* id, bool mirror, TCamp* camp,
                       TTypeWarrior* type) override;

    // ---- the steps, in slot order ----
    virtual TunitBalise* CreateUnitObject(TTypeWarrior* type) {
        (void)type;
        return nullptr;
    }
    virtual void CreatePosition() {}
    virtual void CreateGridServices() {}
    virtual void RegisterVisibility() {}
    // The AI decider of a warrior whose type has a decision tree (mirrors get one without tree).
    virtual void CreateBrain();
    virtual void CreateWayPathHandler() {}
    virtual void InitUnitData() {}
    virtual void AssignCaseEvaluator() {}
    virtual void AssignUnitID() {}
    virtual void BroadcastCreation() {}
    virtual void BuildGraphics() {}
    // The build position takes the floor's altitude, then the position goes there.
    virtual void PlaceOnFloor();
    virtual void OnPlaced() {}
    virtual void StartUnit() {}
    virtual void ReservedStep() {}
    virtual void CreateModel() {}
    // The program's hack object's ApplyHack.
    virtual void ApplyHack();
    virtual int32_t ReservedQuery() { return 0; }

    // The position class a build gives the unit (by name, so that classes made elsewhere plug
    // in); a name with no registered class gives the minimal position.
    virtual std::string PositionClassName() const { return "TMobilePositionMinimal"; }

    // The build in progress (nil and zero outside a build).
    TunitBalise* GetUnit() const { return FBuild ? FBuild->Unit : nullptr; }
    const TD3DVector& GetPosition() const;
    bool IsMirror() const { return FBuild && FBuild->Mirror; }
    TTypeWarrior* GetType() const { return FBuild ? FBuild->Type : nullptr; }
    TCamp* GetCamp() const { return FBuild ? FBuild->Camp : nullptr; }
    TPlancher* GetFloor() const { return FBuild ? FBuild->Floor : nullptr; }

    // The factory filed under the name (e.g. "WKMarine"); nil when none.
    static TWarriorKreator* FindKreatorByName(const std::string& name);
    // The dictionary name of a factory class.
    static std::string DicoNameOf(const std::string& className);

protected:
    struct TBuildState {
        TunitBalise* Unit = nullptr;
        TD3DVector Position{};
        bool Mirror = false;
        TTypeWarrior* Type = nullptr;
        TCamp* Camp = nullptr;
        TPlancher* Floor = nullptr;
    };
    void RunSteps(TPlancher* floor, TUnitID* id);
    void PlaceAt(const TD3DVector& point);
    TBuildState* FBuild = nullptr;
};

// Typed units that are not fighters.
class TWarriorKreatorGeneric : public TWarriorKreator {
    XAL_CLASS(TWarriorKreatorGeneric, TWarriorKreator)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    void CreatePosition() override;
    void CreateGridServices() override;
    void RegisterVisibility() override;
    void InitUnitData() override;
    void AssignUnitID() override;
    void BroadcastCreation() override;
    void BuildGraphics() override;
    void StartUnit() override;
    // The fight rules of a Blessable type; other units get none.
    virtual void CreateFightRules();
    virtual void CallUnitHook() {}

protected:
    // The type's graphic carac; nil, with a debug message naming the type, when it has none.
    TSuperXalObject* GraphicCaracForModel() const;
};

class TWarriorKreatorWarrior : public TWarriorKreatorGeneric {
    XAL_CLASS(TWarriorKreatorWarrior, TWarriorKreatorGeneric)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    void CreateWayPathHandler() override;
};

// The base of the fighters, buildings and lifts: the type's data become the unit's.
class TWarriorKreator_Warrior : public TWarriorKreatorWarrior {
    XAL_CLASS(TWarriorKreator_Warrior, TWarriorKreatorWarrior)
public:
    void AssignCaseEvaluator() override;
    void InitUnitData() override;
};

class TWarriorKreatorMarine : public TWarriorKreator_Warrior {
    XAL_CLASS(TWarriorKreatorMarine, TWarriorKreator_Warrior)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    // Also names the unit in the database when its type asks for it.
    void InitUnitData() override;
    std::string PositionClassName() const override;
    void ApplyHack() override {}
    // Foot units' characteristics give an animated model whose machine the model owns; any other
    // carac (or none) gives no model.
    void CreateModel() override;
};

class TWarriorKreatorNewBatiment : public TWarriorKreator_Warrior {
    XAL_CLASS(TWarriorKreatorNewBatiment, TWarriorKreator_Warrior)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    std::string PositionClassName() const override { return "TMobilePositionGenericFOW"; }
    // A drop zone's or an altar's characteristics give an animated model whose machine the model
    // owns; other characteristics give none yet.
    void CreateModel() override;
};

class TWarriorKreatorAscenseur : public TWarriorKreator_Warrior {
    XAL_CLASS(TWarriorKreatorAscenseur, TWarriorKreator_Warrior)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    std::string PositionClassName() const override { return "TMobilePositionGeneric"; }
    void BroadcastCreation() override {}
    // A lift has no model: its machine (which the lift owns) passes the units.
    void CreateModel() override;
};

// A camp's own unit: it becomes its camp's and outlives the killing of the map's units.
class TWarriorKreatorUnitBaliseCamp : public TWarriorKreatorWarrior {
    XAL_CLASS(TWarriorKreatorUnitBaliseCamp, TWarriorKreatorWarrior)
public:
    void InitUnitData() override;
};

class TWarriorKreatorUnitBaliseWayPoint : public TWarriorKreatorGeneric {
    XAL_CLASS(TWarriorKreatorUnitBaliseWayPoint, TWarriorKreatorGeneric)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    // A waypoint keeps no soldier characteristics.
    void InitUnitData() override {}
};

// The map markers: the unit class each builds is named, as its classes live with the editor's.
class TWarriorKreatorVignette : public TWarriorKreatorGeneric {
    XAL_CLASS(TWarriorKreatorVignette, TWarriorKreatorGeneric)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    void InitUnitData() override;
    void CreateModel() override;
    std::string PositionClassName() const override { return "TMobilePositionForUnitBaliseDecorsASE"; }
    // The marker class built; one not registered gives a generic marker and a debug message.
    virtual const char* UnitClassName() const { return "TVignette"; }
};

#define XAL_VIGNETTE_KREATOR(Name, UnitClass)                            \
    class Name : public TWarriorKreatorVignette {                        \
        XAL_CLASS(Name, TWarriorKreatorVignette)                         \
    public:                                                              \
        const char* UnitClassName() const override { return UnitClass; } \
    };
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteCreationUnit, "TVignetteCreationUnit")
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteWayPoint, "TVignetteWaypoint")
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteCameraWayPoint, "TVignetteCameraWayPoint")
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteGroup, "TVignetteGroup")
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteEffet, "TVignetteEffet")
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteRepere, "TVignetteRepere")
XAL_VIGNETTE_KREATOR(TWarriorKreatorVignetteIncludeQDL, "TVignetteIncludeQDL")
#undef XAL_VIGNETTE_KREATOR

// The hack object and one factory of each registered class, each named in the database as
// "WarriorKreator/" + its class name without the leading T. Running it again makes nothing new
// and names the factories again in the current database where they are missing.
void CreateAllKreators();

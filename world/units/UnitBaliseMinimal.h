#pragma once
// The unit markers with a selection and a floor list that the units' kinds build on, and the
// minimal markers: placed by a minimal position, among them the effect carriers, whose effect
// brain kills them once their last effect order has finished.

#include <string>

#include "world/units/UnitBalise.h"

class TKillableList;
class TPlancher;
class TMobilePositionMinimal;
class TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise;
class TOrderCerveauSimultane;

// A marker with a selection object (made by the units' own code; freed at the kill).
class TUnitBaliseSIM : public TunitBalise {
    XAL_CLASS(TUnitBaliseSIM, TunitBalise)
};

// A marker that may carry floors (a building, a lift).
class TUnitBaliseGeneric : public TUnitBaliseSIM {
    XAL_CLASS(TUnitBaliseGeneric, TUnitBaliseSIM)
public:
    void ReleaseResources() override;
    // The floor whose Nom is the name, without regard to the case of a to z; the last one when
    // several match; nil when none.
    TPlancher* FindPlancher(const std::string& name) const;
    // The floors are the unit's kind's; the list only refers to them, and a floor killed (its
    // building moved and built it again) leaves it.
    void AddPlancher(TPlancher* floor);

protected:
    TKillableList* FPlanchers = nullptr;
};

class TUnitBaliseMinimal3D : public TUnitBaliseGeneric {
    XAL_CLASS(TUnitBaliseMinimal3D, TUnitBaliseGeneric)
public:
    // The point brought into the world, then the marker in its camp turned toward the
    // orientation, its visibility known.
    template <class T> static T* CreateOriented(const TD3DVector& point, TCamp* camp, const TD3DVector& orientation) {
        T* u = XalNew<T>();
        u->InitOriented(point, camp, orientation);
        return u;
    }
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override;
    // An enemy of the local camp, under the fog of war, is shown only where that camp has
    // seen within the last 10 s.
    bool IsShown() const override;

protected:
    void InitOriented(const TD3DVector& point, TCamp* camp, const TD3DVector& orientation);
    // The scene's visibility dependant for a new position (none without a scene).
    static void GiveSceneVisibilityManager(TMobilePosition* p);
};

class TUnitBaliseMinimal3D_Orientation3D : public TUnitBaliseMinimal3D {
    XAL_CLASS(TUnitBaliseMinimal3D_Orientation3D, TUnitBaliseMinimal3D)
public:
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override;
    virtual TMobilePositionMinimal* CreatePositionMinimal(const TD3DVector& point);
};

class TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet, TUnitBaliseMinimal3D_Orientation3D)
public:
    // A load's construction places the carrier at (1, 1, 0), heading (1, 0, 0), in no camp.
    void AfterConstruction() override;
    // The position, then the effect son that shows it and carries the effect brain.
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override;
    // Nil when the effect son is missing or dead; else its effect brain (made on first use).
    TOrderCerveauSimultane* GetOrderCerveau();
    // The effect son while it lives; nil once killed.
    TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise* GetEffetSon() const;

protected:
    void CreateEffetSon(TMobilePosition* p);
    TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise* FEffetSon = nullptr;
};

class TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet
    : public TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet {
    XAL_CLASS(TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet,
              TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet)
public:
    TMobilePositionMinimal* CreatePositionMinimal(const TD3DVector& point) override;
    void SetMatrix(const TD3DMatrix& m);
};

// The main markers of the map effects.
class TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain
    : public TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet {
    XAL_CLASS(TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain,
              TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet)
};

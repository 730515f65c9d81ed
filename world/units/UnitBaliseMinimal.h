#pragma once
// The unit markers with a selection and a floor list that the units' kinds build on, and the
// minimal markers: placed by a minimal position, among them the effect carriers, whose effect
// brain kills them once their last effect order has finished.

#include <string>

#include "world/units/UnitBalise.h"

class TKillableList;
class TMobile;
class TPlancher;
class TMobilePositionMinimal;
class TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise;
class TOrderCerveauSimultane;
class TSelectionForUnit;

// A marker that can be selected: it owns its selection node (made with the marker, freed at
// the kill) and keeps the touch stamp of its last selection change and a visit stamp for the
// one-pass collections of the selection rules.
class TUnitBaliseSIM : public TunitBalise {
    XAL_CLASS(TUnitBaliseSIM, TunitBalise)
public:
    void AfterConstruction() override;
    // The node's state: false while selected (state 0), true otherwise.
    bool GetSelectionState() const override;
    // false selects (state 0), true deselects (state 1).
    void SetSelectionState(bool v) override;
    // Empty here; markers that carry floors use it.
    virtual void ReservedPlanchers() {}

    TSelectionForUnit* GetSelectionNode() const;
    bool IsSelected() const { return !GetSelectionState(); }
    int64_t GetSelectionTouch() const { return FSelectionTouch; }
    void SetSelectionTouch(int64_t stamp) { FSelectionTouch = stamp; }
    int32_t GetVisitStamp() const { return FVisitStamp; }
    void SetVisitStamp(int32_t stamp) { FVisitStamp = stamp; }

protected:
    void EnsureSelectionNode();
    int64_t FSelectionTouch = -1;
    int32_t FVisitStamp = 0;
};

// A marker that may carry floors (a building, a lift). It also holds what the units' own code
// gives a typed unit (fight rules, decider, soldier characteristics, movement, marks, spells);
// those parts are opaque here: the world only keeps, frees and switches them off.
class TUnitBaliseGeneric : public TUnitBaliseSIM {
    XAL_CLASS(TUnitBaliseGeneric, TUnitBaliseSIM)
public:
    // The fight rules go and the highlight mark is forgotten before the world's kill; the
    // decider is switched off after it.
    void OnKill() override;
    // The decider and the carried floors go, then the world's release.
    void ReleaseResources() override;
    // The floor whose Nom is the name, without regard to the case of a to z; the last one when
    // several match; nil when none.
    TPlancher* FindPlancher(const std::string& name) const;
    // The floors are the unit's kind's; the list only refers to them, and a floor killed (its
    // building moved and built it again) leaves it.
    void AddPlancher(TPlancher* floor);

    // ---- the units' parts ----
    // Owned; one replaced is freed.
    TSuperXalObject* GetFightRules() const { return FFightRules; }
    void SetFightRules(TSuperXalObject* rules);
    // Owned; switched off at the kill when it answers IIUnitBehaviourPart.
    TSuperXalObject* GetDecider() const { return FDecider; }
    void SetDecider(TSuperXalObject* decider);
    // Owned; one replaced is freed.
    TSuperXalObject* GetSortilegeHandler() const { return FSortilegeHandler; }
    void SetSortilegeHandler(TSuperXalObject* handler);
    // The type's (or the default); not owned.
    TSuperXalObject* GetSoldatCaracObject() const { return FSoldatCarac; }
    void SetSoldatCaracObject(TSuperXalObject* carac) { FSoldatCarac = carac; }
    TSuperXalObject* GetMouvementDescriptorObject() const { return FMouvementDescriptor; }
    void SetMouvementDescriptorObject(TSuperXalObject* d) { FMouvementDescriptor = d; }
    // The marks shown while selected and while under the mouse (sons of the shown mobile).
    TMobile* GetSelectionMark() const { return FSelectionMark; }
    void SetSelectionMark(TMobile* mark) { FSelectionMark = mark; }
    TMobile* GetHighlightMark() const { return FHighlightMark; }
    void SetHighlightMark(TMobile* mark) { FHighlightMark = mark; }
    // True while the unit's save record is being made.
    bool IsBuildingRecord() const { return FBuildingRecord; }
    void SetBuildingRecord(bool v) { FBuildingRecord = v; }
    // The position's model mobile (nil without a position).
    TMobile* GetShownMobile() const;
    int CountPlanchers() const;

protected:
    TKillableList* FPlanchers = nullptr;
    bool FBuildingRecord = false;
    TSuperXalObject* FFightRules = nullptr;
    TSuperXalObject* FDecider = nullptr;
    TSuperXalObject* FSoldatCarac = nullptr;
    TSuperXalObject* FMouvementDescriptor = nullptr;
    TMobile* FSelectionMark = nullptr;
    TMobile* FHighlightMark = nullptr;
    TSuperXalObject* FSortilegeHandler = nullptr;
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

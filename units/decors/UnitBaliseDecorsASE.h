#pragma once
// Decors: placed mesh objects that stand on a floor, can be turned, scaled and tilted to the
// ground, may carry floors of their own, and have a unique editing name under "Decors/".

#include <cstdint>
#include <string>

#include "effects/transform/EffetModificatorClasses.h"
#include "render/scene/XalScalable.h"
#include "units/decors/MapObjectEditing.h"
#include "units/factories/WarriorKreator.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/units/Editable.h"

// A decor's position: flat on the land, it takes the floor's local frame under it.
class TMobilePositionForUnitBaliseDecorsASE : public TMobilePositionGenericFOW {
    XAL_CLASS(TMobilePositionForUnitBaliseDecorsASE, TMobilePositionGenericFOW)
public:
    // Flat on land with a floor: the floor's frame at the position times the heading's rotation;
    // else a turn about the vertical only. The position is the translation either way.
    void ComputeMatrix(TD3DMatrix& out) override;
    bool GetFlatOnLand() const { return FFlatOnLand; }
    void SetFlatOnLand(bool on);

private:
    bool FFlatOnLand = false;
};

class TUnitBaliseDecorsASE : public TUnitBaliseWarrior,
                             public IIEditable,
                             public IIXalDecorsAltitude,
                             public IIXalOrientable,
                             public IIXalScalable {
    XAL_CLASS(TUnitBaliseDecorsASE, TUnitBaliseWarrior)
public:
    void OnKill() override;
    void ReleaseResources() override;

    // ---- published ----
    const std::string& GetEditNameField() const { return FEditName; }
    void SetEditNameField(const std::string& name) { SetEditName(name); }
    float GetAltitudeField() const { return GetAltitude(); }
    // Through the unit's altitude setter: the decor moves.
    void SetAltitudeField(float a) { SetAltitude(a); }
    int32_t EditionCalque = 0;

    // ---- the factory's ----
    void SetDevName(const std::string& name) { FDevName = name; }
    int32_t GetDecorsNumber() const { return FDecorsNumber; }
    void SetDecorsNumber(int32_t n) { FDecorsNumber = n; }
    // The editor selects decors while it runs; otherwise the warrior's rule.
    bool CanBeSelected() const override;
    // A decor without soldier characteristics is scenery: every camp sees it, fog of war or not
    // (by the warrior's rule a neutral one would never be seen); the editor sees every decor. One
    // with soldier characteristics follows the warrior's rule; a contained one is never seen.
    bool IsShown() const override;
    // Seen, and its model holds its mesh (drawn wherever the camera looks at it).
    bool ShowsItsMesh() const;
    TSaveKardunObject* GetSaveRecord() override { return MapObjectSaveRecord(this); }
    // A name from a peer: filed without being announced again.
    bool RenameWithoutBroadcast(const std::string& name) {
        return RenameMapObject(this, kDecorsPrefix, FEditName, name);
    }

    // ---- IIEditable ----
    bool CanMove() override { return true; }
    void GetEditPosition(TD3DVector& out) override { GetPosition(out); }
    bool SetEditPosition(const TD3DVector& p) override { return MoveMapObjectOnFloor(this, p, GetAltitude()); }
    TPlancher* GetEditPlancher() override;
    bool SetEditPlancher(TPlancher* floor) override;
    TNewList* GetCarriedPlanchers() override;
    bool CanOrient() override { return true; }
    void GetEditOrientation(TD3DVector& out) override { GetOrientation(out); }
    bool SetEditOrientation(const TD3DVector& v) override {
        SetOrientation(v);
        return true;
    }
    bool CanScale() override { return true; }
    void GetEditScale(TD3DVector& out) override { out = GetScale(); }
    bool SetEditScale(const TD3DVector& v) override {
        SetScale(v);
        return true;
    }
    std::string GetEditName() override { return FEditName; }
    void SetEditName(const std::string& name) override;
    void GetEditDescription(std::string& out) override { out = "Decors n°" + std::to_string(FDecorsNumber); }
    void GetEditTypeName(std::string& out) override;
    std::string GetEditDevName() override { return FDevName; }
    void SetEditDevName(const std::string& name) override { FDevName = name; }
    int32_t GetEditionCalque() override { return EditionCalque; }
    void SetEditSelected(bool on) override { FBoxes.Set(false, on, GetShownMobile()); }
    bool IsEditSelected() override { return FBoxes.Selected; }
    void SetEditHighlighted(bool on) override { FBoxes.Set(true, on, GetShownMobile()); }
    bool IsEditHighlighted() override { return FBoxes.Highlighted; }
    int32_t GetEditStamp() override { return FStamp; }
    void SetEditStamp(int32_t s) override { FStamp = s; }
    int32_t GetEditStamp2() override { return FStamp2; }
    void SetEditStamp2(int32_t s) override { FStamp2 = s; }
    void CollectSaveRecords(int32_t pass, TNewList* records) override {
        CollectMapObjectRecord(this, pass, FLastSavePass, records);
    }
    void EditKill() override;
    void SetEditHidden(bool hidden) override;

    // ---- altitude, orientation, scale ----
    float GetDecorsAltitude() override { return GetAltitude(); }
    void SetDecorsAltitude(float a) override { SetAltitude(a); }
    void SetXalOrientation(const TD3DVector& v) override { SetOrientation(v); }
    TD3DVector GetXalOrientation() override;
    // The decor's own scale, relative to the one its type gives its model (the type's 150 for a
    // mesh made one unit high stays under an editor's scale of 1): the model shows their product.
    void SetScale(const TD3DVector& scale) override;
    TD3DVector GetScale() override { return FScale; }
    // The scale the type gave the model as it was built.
    void KeepModelScale(const TD3DVector& scale) { FModelScale = scale; }

private:
    std::string FEditName;
    std::string FDevName;
    int32_t FDecorsNumber = 0;
    TMapObjectEditBoxes FBoxes;
    int32_t FStamp = 0;
    int32_t FStamp2 = 0;
    int32_t FLastSavePass = 0;
    TD3DVector FScale{1, 1, 1};
    TD3DVector FModelScale{1, 1, 1};
    TNewList* FCarried = nullptr;
};

// How many decors live, and how many of them are seen with their mesh.
struct TDecorMeshes {
    int32_t Decors = 0;
    int32_t Shown = 0;
};
// After a map's objects are loaded: every decor reads again whether it is seen (the camps and
// their vision may have come after it), so its model shows its mesh.
TDecorMeshes RefreshDecorMeshes();

// Builds decors: numbered in creation order, with a unique developer name, positioned flat on the
// land when their type says so, the type's model and soldier data like a warrior's.
class TWarriorKreator_UnitBaliseDecorsASE : public TWarriorKreatorGeneric {
    XAL_CLASS(TWarriorKreator_UnitBaliseDecorsASE, TWarriorKreatorGeneric)
public:
    TunitBalise* CreateUnitObject(TTypeWarrior* type) override;
    std::string PositionClassName() const override { return "TMobilePositionForUnitBaliseDecorsASE"; }
    void CreatePosition() override;
    void InitUnitData() override;
    void CreateModel() override;
    // Only in a network session.
    void BroadcastCreation() override;
    int32_t GetDecorsCount() const { return FDecorsCount; }

private:
    int32_t FDecorsCount = 0;
};

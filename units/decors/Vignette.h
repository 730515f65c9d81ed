#pragma once
// Map markers: placeholders the editor shows and the map realises into the objects they stand
// for (a unit of a type, the members of a formation, a folder of saved objects), with a unique
// editing name under "Vignette/".

#include <cstdint>
#include <string>

#include "units/decors/MapObjectEditing.h"
#include "world/units/Camp.h"
#include "world/units/Editable.h"
#include "world/units/UnitBaliseMinimal.h"

class TTypeWarrior;

// What holds a formation of units and markers.
class IIXalFormationHolder : public virtual IIXalUnknown {
public:
    virtual void AddToFormation(TunitBalise* unit) = 0;
    virtual void RemoveFromFormation(TunitBalise* unit) = 0;
};

class TVignette : public TUnitBaliseGeneric, public IIEditable, public IIXalRealisable, public IIXalFormationHolder {
    XAL_CLASS(TVignette, TUnitBaliseGeneric)
public:
    void AfterConstruction() override;
    // The parameter object goes and every real object made from the marker is killed.
    void OnKill() override;
    void ReleaseResources() override;
    // "Scale" (1, 1, 1, written: ignored) and "Position" for the editor's property panel.
    static void RegisterQDLTypeInfo(TXalClassRef self);

    // ---- published ----
    const std::string& GetEditNameField() const { return FEditName; }
    void SetEditNameField(const std::string& name) { SetEditName(name); }
    TTypeWarrior* TypeWarriorToCreate = nullptr;
    // Stored only: the next move and the realisation use it.
    float Altitude = 0;
    TFormationList* FormationList = nullptr;  // owned
    TSuperXalObject* Parametre = nullptr;     // owned
    int32_t EditionCalque = 0;

    // ---- the marker ----
    // The parameter object of the kind (none in the base).
    virtual TSuperXalObject* CreateParametre() { return nullptr; }
    // Makes the real object once; a re-entry while realising gives the last real object.
    virtual TunitBalise* CreateRealObject();
    // Nil for a network mirror.
    TunitBalise* Realise() override;
    TVignette* RealiseAsMember() { return this; }
    void SetPosition(const TD3DVector& p) { MoveMapObjectOnFloor(this, p, Altitude); }
    void SetHidden(bool hidden);
    void AddRealObject(TunitBalise* unit);
    TFormationList* GetRealObjects() const { return FRealObjects; }
    TunitBalise* GetLastRealObject() const;
    bool IsRealising() const { return FRealising; }
    void SetAltitudeField(float a) { Altitude = a; }
    // The property panel's pseudo-properties.
    TD3DVector GetScaleValue() const { return TD3DVector{1, 1, 1}; }
    void SetScaleValue(TD3DVector v) { (void)v; }
    TD3DVector GetPositionValue() const;
    void SetPositionValue(TD3DVector p) { SetPosition(p); }
    void AddToFormation(TunitBalise* unit) override;
    void RemoveFromFormation(TunitBalise* unit) override;
    // A marker never acts.
    bool CanAct() const override { return false; }
    TSaveKardunObject* GetSaveRecord() override { return MapObjectSaveRecord(this); }
    void SetDevName(const std::string& name) { FDevName = name; }
    bool RenameWithoutBroadcast(const std::string& name) {
        return RenameMapObject(this, kVignettePrefix, FEditName, name);
    }

    // ---- IIEditable ----
    bool CanMove() override { return true; }
    void GetEditPosition(TD3DVector& out) override { GetPosition(out); }
    bool SetEditPosition(const TD3DVector& p) override { return MoveMapObjectOnFloor(this, p, Altitude); }
    TPlancher* GetEditPlancher() override;
    bool SetEditPlancher(TPlancher* floor) override;
    bool CanOrient() override { return true; }
    void GetEditOrientation(TD3DVector& out) override { GetOrientation(out); }
    bool SetEditOrientation(const TD3DVector& v) override {
        SetOrientation(v);
        return true;
    }
    bool CanScale() override { return true; }
    void GetEditScale(TD3DVector& out) override { out = TD3DVector{1, 1, 1}; }
    bool SetEditScale(const TD3DVector& v) override { (void)v; return false; }
    std::string GetEditName() override { return FEditName; }
    void SetEditName(const std::string& name) override;
    void GetEditDescription(std::string& out) override;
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
    // The marker's record, then its editable members' with the same pass.
    void CollectSaveRecords(int32_t pass, TNewList* records) override;
    void EditKill() override;
    void SetEditHidden(bool hidden) override { SetHidden(hidden); }

protected:
    // The unit of TypeWarriorToCreate (camp rule of the player camp), placed as the marker.
    TunitBalise* CreateUnitOfType();
    // The camp the marker's real objects take: the local player's for a marker of the player camp.
    TCamp* RealCamp(TCamp* camp) const;

    TFormationList* FRealObjects = nullptr;
    bool FRealising = false;
    bool FMember = false;
    std::string FDevName;
    TMapObjectEditBoxes FBoxes;
    int32_t FStamp = 0;
    int32_t FStamp2 = 0;
    int32_t FLastSavePass = 0;

private:
    std::string FEditName;
};

// A marker that brings in a folder of saved map objects, moved and turned to the marker unless
// told to keep their absolute place and heading. A folder already being brought in by an
// enclosing include is refused with an error box, so an include that reaches its own folder
// again ends.
class TVignetteIncludeQDL : public TVignette {
    XAL_CLASS(TVignetteIncludeQDL, TVignette)
public:
    TunitBalise* CreateRealObject() override;
    // False, after the error box, when there is no folder to include.
    virtual bool CheckObjets3DDirectory();
    const std::string& GetIncludeName() const { return FIncludeName; }

    std::string Objets3DDirectory;
    bool UseAbsolutePosition = false;
    bool UseAbsoluteOrientation = false;
    std::string EffetMapDirectory;

private:
    void IncludeFolder();
    std::string FIncludeName;
};

// The folder as the include guard compares it: separators as "\", no trailing one, upper case.
std::string IncludeFolderKey(const std::string& folder);

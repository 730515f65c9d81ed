#pragma once
// The marker kinds of the unit layer: waypoints, camera waypoints, groups, effect spots,
// reference marks and unit-creation markers; the waypoint unit; and the target selectors that
// pick markers or the real objects made from them.

#include <cstdint>

#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "units/decors/Vignette.h"
#include "units/markers/UnitBaliseWarrior.h"

class TEffetDescriptor;

class TObjetParametreForVignetteWayPoint : public TSuperXalObject {
    XAL_CLASS(TObjetParametreForVignetteWayPoint, TSuperXalObject)
public:
    float TrueAltitude = 0;
};

class TObjetParametreForVignetteCameraWayPoint : public TSuperXalObject {
    XAL_CLASS(TObjetParametreForVignetteCameraWayPoint, TSuperXalObject)
public:
    float CameraAltitude = 0;
    float CameraPitch = -45;
};

// Realised like a plain marker; the waypoint made takes TrueAltitude as its altitude.
class TVignetteWaypoint : public TVignette {
    XAL_CLASS(TVignetteWaypoint, TVignette)
public:
    TSuperXalObject* CreateParametre() override { return XalNew<TObjetParametreForVignetteWayPoint>(); }
    TunitBalise* CreateRealObject() override;
};

class TVignetteCameraWayPoint : public TVignette {
    XAL_CLASS(TVignetteCameraWayPoint, TVignette)
public:
    TSuperXalObject* CreateParametre() override { return XalNew<TObjetParametreForVignetteCameraWayPoint>(); }
};

class TVignetteGroup : public TVignette {
    XAL_CLASS(TVignetteGroup, TVignette)
};

// Realised like a plain marker, then launches its effect where it stands (nothing more without).
class TVignetteEffet : public TVignette {
    XAL_CLASS(TVignetteEffet, TVignette)
public:
    TunitBalise* CreateRealObject() override;
    TEffetDescriptor* Effet = nullptr;
};

// A plain reference mark: realises into nothing.
class TVignetteRepere : public TVignette {
    XAL_CLASS(TVignetteRepere, TVignette)
public:
    TunitBalise* CreateRealObject() override { return nullptr; }
};

// Makes a unit of its type when realised; with AutoStart off only a forced realisation does, the
// plain one hides the marker. A sentinel mode passes to the warrior made.
class TVignetteCreationUnit : public TVignette {
    XAL_CLASS(TVignetteCreationUnit, TVignette)
public:
    TunitBalise* CreateRealObject() override;
    TunitBalise* RealiseForced();
    TModeReactivite WarriorMode = TModeReactivite::mrAgressif;
    bool AutoStart = true;

private:
    bool FForced = false;
};

// A marker of the unit kinds whose save record is made on first use by its type's saver and kept.
class TUnitBalise_patched : public TunitBalise {
    XAL_CLASS(TUnitBalise_patched, TunitBalise)
public:
    TSaveKardunObject* GetSaveRecord() override;
};

// A waypoint of the map: a plain placed point with its altitude.
class TUnitBaliseWayPoint : public TUnitBalise_patched, public IIEditable {
    XAL_CLASS(TUnitBaliseWayPoint, TUnitBalise_patched)
public:
    float GetWayPointAltitude() const { return FAltitudeWayPoint; }
    void SetWayPointAltitude(float a) { FAltitudeWayPoint = a; }

    bool CanMove() override { return true; }
    void GetEditPosition(TD3DVector& out) override { GetPosition(out); }
    bool SetEditPosition(const TD3DVector& p) override { return MoveMapObjectOnFloor(this, p, FAltitudeWayPoint); }
    bool CanOrient() override { return true; }
    void GetEditOrientation(TD3DVector& out) override { GetOrientation(out); }
    bool SetEditOrientation(const TD3DVector& v) override {
        SetOrientation(v);
        return true;
    }
    void EditKill() override {
        if (!IsDying() && !IsXalDead()) Kill();
    }

private:
    float FAltitudeWayPoint = 0;
};

class TFromVignette_CibleSelectionneur;

// The selector's markers held weakly: one that dies leaves the selector's list.
class TFormationListForTFromVignette_CibleSelectionneur : public TFormationList {
    XAL_CLASS(TFormationListForTFromVignette_CibleSelectionneur, TFormationList)
public:
    void OnRemove(TKillableXalObject* member) override;
    TFromVignette_CibleSelectionneur* Selector = nullptr;
};

// The markers of VignetteList, in order, as targets: each marker's position and its effect brain.
class TFromVignette_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TFromVignette_CibleSelectionneur, TCibleSelectionneur)
public:
    void AfterConstruction() override;
    void XalLoaded() override;
    void ReleaseResources() override;
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    // Every occurrence of the marker leaves VignetteList.
    void ForgetVignette(TKillableXalObject* marker);

    TNewList* VignetteList = nullptr;  // owned; the markers are the map's

protected:
    static void AddTarget(TunitBalise* unit, TNewList* mobiles, TNewList* brains);
    TFormationListForTFromVignette_CibleSelectionneur* FWatched = nullptr;
};

// The real objects made from the markers: those in a warp or container unless ExcludeUnitInWarp,
// the others unless OnlyUnitInWarp.
class TFromVignetteRealObject_CibleSelectionneur : public TFromVignette_CibleSelectionneur {
    XAL_CLASS(TFromVignetteRealObject_CibleSelectionneur, TFromVignette_CibleSelectionneur)
public:
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    bool ExcludeUnitInWarp = false;
    bool OnlyUnitInWarp = false;
};

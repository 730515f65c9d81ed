#pragma once
// A minimal marker where the player clicked (or on a clicked unit): the target point of an
// order and its feedback. Made on a point it launches its class's effect there and lives on as
// the order's target; made on a unit it launches the effect on that unit and goes at once.
#include "foundation/math/D3DVector.h"
#include "world/units/UnitBaliseMinimal.h"

class TKillableList_OneKillableXalObject;
class TPlancher;
class TCamp;

class TUnitBaliseClick : public TUnitBaliseMinimal3D {
    XAL_CLASS(TUnitBaliseClick, TUnitBaliseMinimal3D)
public:
    // With a floor the marker takes it and stands at its altitude; without, it keeps the
    // point's altitude.
    template <class T> static T* CreateAtClick(const TD3DVector& point, TCamp* camp, TPlancher* floor) {
        T* u = XalNew<T>();
        u->InitAtClick(point, camp, floor);
        return u;
    }
    template <class T> static T* CreateAtPoint(const TD3DVector& point, float unused, TCamp* camp, TPlancher* floor) {
        (void)unused;
        return CreateAtClick<T>(point, camp, floor);
    }
    template <class T> static T* CreateOnUnit(TunitBalise* unit) {
        T* u = XalNew<T>();
        u->InitOnUnit(unit);
        return u;
    }
    void ReleaseResources() override;
    // The class's feedback launcher; none in this class, which is not made directly.
    virtual TSuperXalObject* GetEffetLauncher() { return nullptr; }
    // The unit the marker stands for (nil for a point).
    TunitBalise* GetOnUnit() const;

protected:
    void InitAtClick(const TD3DVector& point, TCamp* camp, TPlancher* floor);
    void InitOnUnit(TunitBalise* unit);
    void Launch(TunitBalise* on);
    TKillableList_OneKillableXalObject* FOnUnit = nullptr;
};

// The feedback of a move, forced move, attack, forced attack, forced attack on a unit, use on a
// unit, and the AI debug marks (other camps, the local camp). The effects library gives each its
// launcher through the marker hook of the cohort context.
#define XAL_CLICK_MARKER(Name)                \
    class Name : public TUnitBaliseClick {    \
        XAL_CLASS(Name, TUnitBaliseClick)     \
    };
XAL_CLICK_MARKER(TUnitOKOrderMvt)
XAL_CLICK_MARKER(TUnitOKOrderMvtForce)
XAL_CLICK_MARKER(TUnitOKOrderAttaque)
XAL_CLICK_MARKER(TUnitOKOrderAttaqueForcee)
XAL_CLICK_MARKER(TUnitOKOrderAttaqueForcee_OnCible)
XAL_CLICK_MARKER(TUnitOKOrderUtilise_OnCible)
XAL_CLICK_MARKER(TUnitOKOrderDebug)
XAL_CLICK_MARKER(TUnitOKOrderDebug2)
#undef XAL_CLICK_MARKER

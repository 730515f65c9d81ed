#pragma once
// A minimal marker where the player clicked (or on a clicked unit): the target point of an
// order and its feedback. Made on a point it launches its class's effect there and lives on as
// the order's target; made on a unit it launches the effect on that unit and goes at once.
#include "foundation/math/D3DVector.h"
#include "world/cohort/CohortContext.h"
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
    // The launcher of a click effect, nil while the click effects give none.
    static TSuperXalObject* ClickLauncher(TClickEffect effect);
    // The unit the marker stands for (nil for a point).
    TunitBalise* GetOnUnit() const;

protected:
    void InitAtClick(const TD3DVector& point, TCamp* camp, TPlancher* floor);
    void InitOnUnit(TunitBalise* unit);
    void Launch(TunitBalise* on);
    TKillableList_OneKillableXalObject* FOnUnit = nullptr;
};

// The feedback of a move, forced move, attack, forced attack, forced attack on a unit, use on a
// unit, and the AI debug marks (other camps, the local camp). Each answers its click effect's
// launcher through the cohort context's hook.
#define XAL_CLICK_MARKER(Name, Effect)                                                          \
    class Name : public TUnitBaliseClick {                                                      \
        XAL_CLASS(Name, TUnitBaliseClick)                                                       \
    public:                                                                                     \
        TSuperXalObject* GetEffetLauncher() override { return ClickLauncher(TClickEffect::Effect); } \
    };
XAL_CLICK_MARKER(TUnitOKOrderMvt, Mouvement)
XAL_CLICK_MARKER(TUnitOKOrderMvtForce, MouvementForce)
XAL_CLICK_MARKER(TUnitOKOrderAttaque, Attaque)
XAL_CLICK_MARKER(TUnitOKOrderAttaqueForcee, AttaqueForce)
XAL_CLICK_MARKER(TUnitOKOrderAttaqueForcee_OnCible, AttaqueForce_OnCible)
XAL_CLICK_MARKER(TUnitOKOrderUtilise_OnCible, Utilise_OnCible)
XAL_CLICK_MARKER(TUnitOKOrderDebug, Debug)
XAL_CLICK_MARKER(TUnitOKOrderDebug2, Debug2)
#undef XAL_CLICK_MARKER

/*
 * Places the marker of a player's order and starts its feedback. Both creation paths orient the
 * marker along +Z, settle its floor, then reach Launch, which passes the marker to a world hook.
 * The subclasses differ only in the launcher they answer, also fetched through a hook; when a hook
 * is unset, the marker is still made but that step does nothing.
 */
#include "world/cohort/UnitBaliseClick.h"

#include "foundation/containers/FormationListBase.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/WayPathUnit.h"

XAL_IMPLEMENT_CLASS(TUnitBaliseClick)
XAL_IMPLEMENT_CLASS(TUnitOKOrderMvt)
XAL_IMPLEMENT_CLASS(TUnitOKOrderMvtForce)
XAL_IMPLEMENT_CLASS(TUnitOKOrderAttaque)
XAL_IMPLEMENT_CLASS(TUnitOKOrderAttaqueForcee)
XAL_IMPLEMENT_CLASS(TUnitOKOrderAttaqueForcee_OnCible)
XAL_IMPLEMENT_CLASS(TUnitOKOrderUtilise_OnCible)
XAL_IMPLEMENT_CLASS(TUnitOKOrderDebug)
XAL_IMPLEMENT_CLASS(TUnitOKOrderDebug2)

void TUnitBaliseClick::ReleaseResources() {
    XalFreeAndNil(FOnUnit);
    inherited::ReleaseResources();
}

TSuperXalObject* TUnitBaliseClick::ClickLauncher(TClickEffect effect) {
    auto hook = WorldImports().ClickEffetLauncher;
    return hook ? hook(effect) : nullptr;
}

TunitBalise* TUnitBaliseClick::GetOnUnit() const {
    return FOnUnit ? static_cast<TunitBalise*>(FOnUnit->GetObject()) : nullptr;
}

void TUnitBaliseClick::InitAtClick(const TD3DVector& point, TCamp* camp, TPlancher* floor) {
    InitOriented(point, camp, {0, 0, 1});
    if (floor && FMobilePosition) {
        if (FMobilePosition->GetPlancher() != floor) FMobilePosition->SetPlancher(floor);
        TD3DVector p;
        GetPosition(p);
        // The altitude is read from the marker's own position after the floor is set; the z of the
        // clicked point is replaced.
        p.z = floor->GetAltitude(p);
        SetPosition(p);
    }
    if (FMobilePosition) FMobilePosition->UpdateVisibility();
    Launch(nullptr);
}

void TUnitBaliseClick::InitOnUnit(TunitBalise* unit) {
    TD3DVector p{};
    if (unit) unit->GetPosition(p);
    if (unit) {
        FOnUnit = XalNew<TKillableList_OneKillableXalObject>();
        FOnUnit->SetObject(unit);
    }
    // A nil unit still gives a valid marker: at the origin, without a camp, and killed below like
    // any other.
    InitOriented(p, unit ? unit->GetCamp() : nullptr, {0, 0, 1});
    if (TPlancher* floor = unit ? WayPathUnit::FloorOf(unit) : nullptr)
        if (FMobilePosition && FMobilePosition->GetPlancher() != floor) FMobilePosition->SetPlancher(floor);
    // The feedback plays on the unit; the marker itself has no further use.
    Launch(unit);
    // Must follow Launch, since the hook receives this marker.
    Kill();
}

void TUnitBaliseClick::Launch(TunitBalise* on) {
    if (auto fn = WorldImports().LaunchMarkerEffect) fn(this, on);
}

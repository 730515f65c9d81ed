/*
 * Keeps a marker at its height above its floor, both when it moves and when that height changes.
 */
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

void TunitBalise::SetPosition(const TD3DVector& point) {
    if (!FMobilePosition) return;
    TD3DVector p = point;
    TPlancher* floor = FMobilePosition->GetPlancher();
    // A floor at 12 with FAltitude 3 gives z 15; outside the floor the point keeps its own z.
    if (floor && floor->IsPointInside(p)) p.z = floor->GetAltitude(p) + FAltitude;
    FMobilePosition->SetPosition(p);
}

void TunitBalise::SetAltitude(float height) {
    if (height == FAltitude) return;
    // Stored even without a position, so that later moves use it.
    FAltitude = height;
    if (!FMobilePosition) return;
    TD3DVector p = FMobilePosition->Position();
    if (TPlancher* floor = FMobilePosition->GetPlancher()) {
        // Clamped first, so the altitude is asked at a point within the floor.
        p = floor->ClampInside(p);
        p.z = floor->GetAltitude(p) + height;
    }
    FMobilePosition->SetPositionAndOrientation(p, FMobilePosition->Orientation());
}

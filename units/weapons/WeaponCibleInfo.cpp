/*
 * Builds the record of one shot and turns its arrival into a hit. Each Create goes through Make,
 * which stores the applicator and the shooter's camp, then fills in the target point, the unit or
 * floor and, for some classes, a line or a curve. GetPointAt maps a distance travelled to a place
 * and a heading. Impact picks the hit point and hands it once to the applicator, on the unit if it
 * still lives, else at the point. Unit, floor and camp sit behind handles that ReleaseResources
 * lets go.
 */
#include "units/weapons/WeaponCibleInfo.h"

#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "units/weapons/WeaponDamageApplicator.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TCibleInfoWithPositionAndUnitBaliseCible)
XAL_MARK_INTERNAL(TCibleInfoWithPositionAndUnitBaliseCible)
XAL_IMPLEMENT_CLASS(TCibleInfo_Classique_Position)
XAL_MARK_INTERNAL(TCibleInfo_Classique_Position)
XAL_IMPLEMENT_CLASS(TCibleInfo_Classique_UnitBaliseCible)
XAL_MARK_INTERNAL(TCibleInfo_Classique_UnitBaliseCible)
XAL_IMPLEMENT_CLASS(TCibleInfo_Classique_Position_TrajectoireLineaire)
XAL_MARK_INTERNAL(TCibleInfo_Classique_Position_TrajectoireLineaire)
XAL_IMPLEMENT_CLASS(TCibleInfo_Classique_UnitBalise_TrajectoireLineaire)
XAL_MARK_INTERNAL(TCibleInfo_Classique_UnitBalise_TrajectoireLineaire)
XAL_IMPLEMENT_CLASS(TCibleInfoWithITrajectoire)
XAL_MARK_INTERNAL(TCibleInfoWithITrajectoire)
XAL_IMPLEMENT_CLASS(TCibleInfoWithITrajectoire_Position)
XAL_MARK_INTERNAL(TCibleInfoWithITrajectoire_Position)
XAL_IMPLEMENT_CLASS(TCibleInfoWithITrajectoire_UnitBalise)
XAL_MARK_INTERNAL(TCibleInfoWithITrajectoire_UnitBalise)

namespace {
TD3DVector WeaponAimPointOf(TunitBalise* unit) {
    // Stays at the origin when there is no unit.
    TD3DVector p{};
    if (unit) unit->GetAimPosition(p);
    return p;
}
TPlancher* WeaponFloorOf(TunitBalise* unit) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    return p ? p->GetPlancher() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// With a position and a target unit

void TCibleInfoWithPositionAndUnitBaliseCible::InitShot(TunitBalise* shooter, TWeaponDamageApplicator* applicator) {
    FApplicator = applicator;
    // The camp is taken at firing time, because by the impact the shooter may be dead and unable
    // to name it.
    FShooterCamp.Set(shooter ? shooter->GetCamp() : nullptr);
}

void TCibleInfoWithPositionAndUnitBaliseCible::ReleaseResources() {
    // The handles are killed, not the unit or floor they refer to; clearing the pointers makes a
    // second release harmless.
    if (FCibleUnit) FCibleUnit->Kill();
    FCibleUnit = nullptr;
    if (FCiblePlancher) FCiblePlancher->Kill();
    FCiblePlancher = nullptr;
    FShooterCamp.Clear();
    TCibleInfo::ReleaseResources();
}

TunitBalise* TCibleInfoWithPositionAndUnitBaliseCible::GetCibleUnit() {
    return FCibleUnit ? FCibleUnit->GetUnitBalise() : nullptr;
}

TPlancher* TCibleInfoWithPositionAndUnitBaliseCible::GetCiblePlancher() {
    return FCiblePlancher ? static_cast<TPlancher*>(FCiblePlancher->GetObject()) : nullptr;
}

void TCibleInfoWithPositionAndUnitBaliseCible::SetCibleUnit(TunitBalise* unit) {
    // The handle is made on first use and then pointed at each new target. The floor is read once,
    // here, so a target that changes floor later does not move the stored one.
    if (!FCibleUnit) FCibleUnit = XalNew<TFormationList_OneUnitBalise>();
    FCibleUnit->SetUnitBalise(unit);
    SetCiblePlancher(WeaponFloorOf(unit));
}

void TCibleInfoWithPositionAndUnitBaliseCible::SetCiblePlancher(TPlancher* floor) {
    // A null floor leaves the one already held in place.
    if (!floor) return;
    if (!FCiblePlancher) FCiblePlancher = XalNew<TKillableList_OneKillableXalObject>();
    FCiblePlancher->SetObject(floor);
}

void TCibleInfoWithPositionAndUnitBaliseCible::Impact() {
    // An effect that calls the impact twice must not hit twice.
    if (FImpacted) return;
    // Set before the applicator runs, so a call to Impact made from within the hit also returns at
    // once.
    FImpacted = true;
    TD3DMatrix matrix = kIdentityMatrix;
    TD3DVector point = FCiblePosition;
    if (FProjectile && !FProjectile->IsXalDead()) {
        FProjectile->GetMatrix(matrix);
        // Row 3 of the matrix holds the translation, so a live projectile gives the point it
        // really reached, which may differ from FCiblePosition.
        point = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
    } else {
        // With no live projectile the matrix is the identity moved to the target point. Its row 0,
        // which the applicator reads as the heading, is then (1, 0, 0).
        matrix.m[3][0] = point.x, matrix.m[3][1] = point.y, matrix.m[3][2] = point.z;
    }
    if (!FApplicator) return;
    TunitBalise* shooter = GetShooter();
    // A dead shooter is passed on as null while its camp travels separately. The splash applicator
    // still acts on a null shooter; the one-target applicator does nothing at a mere position.
    if (shooter && !shooter->IsAlive()) shooter = nullptr;
    TCamp* camp = FShooterCamp.Get();
    TunitBalise* target = GetCibleUnit();
    if (target && target->IsAlive())
        FApplicator->ApplyOnUnit(target, point, shooter, matrix, camp);
    else
        FApplicator->ApplyAtPosition(point, matrix, shooter, camp);
}

TCibleInfo_Classique_Position* TCibleInfo_Classique_Position::Create(TunitBalise* shooter,
                                                                     TWeaponDamageApplicator* applicator,
                                                                     const TD3DVector& position, TPlancher* floor) {
    auto* info = Make<TCibleInfo_Classique_Position>(shooter, applicator);
    info->SetCiblePosition(position);
    info->SetCiblePlancher(floor);
    return info;
}

TCibleInfo_Classique_UnitBaliseCible* TCibleInfo_Classique_UnitBaliseCible::Create(
    TunitBalise* shooter, TunitBalise* target, TWeaponDamageApplicator* applicator) {
    auto* info = Make<TCibleInfo_Classique_UnitBaliseCible>(shooter, applicator);
    // The aim point is a snapshot taken at creation; the unit handle is what still finds the
    // target if it moves.
    info->SetCiblePosition(WeaponAimPointOf(target));
    info->SetCibleUnit(target);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Straight line

TCibleInfo_Classique_Position_TrajectoireLineaire* TCibleInfo_Classique_Position_TrajectoireLineaire::Create(
    TunitBalise* shooter, TWeaponDamageApplicator* applicator, const TD3DVector& start, const TD3DVector& position,
    TPlancher* floor) {
    auto* info = Make<TCibleInfo_Classique_Position_TrajectoireLineaire>(shooter, applicator);
    info->SetCiblePosition(position);
    info->SetCiblePlancher(floor);
    info->SetLine(start, position);
    return info;
}

void TCibleInfo_Classique_Position_TrajectoireLineaire::SetLine(const TD3DVector& start, const TD3DVector& end) {
    FStart = start;
    // From (0, 0, 0) to (300, 400, 0) the length is 500 and the direction (0.6, 0.8, 0).
    TD3DVector d{end.x - start.x, end.y - start.y, end.z - start.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Dividing by a zero or infinite length would spoil the direction, and a NaN length fails the
    // first test, so all three take the fallback of a unit x direction and length 0.
    if (length > 0 && std::isfinite(length)) {
        FDirection = {d.x / length, d.y / length, d.z / length};
        FLength = length;
    } else {
        FDirection = {1, 0, 0};
        FLength = 0;
    }
}

float TCibleInfo_Classique_Position_TrajectoireLineaire::ProjectPoint(const TD3DVector& point) {
    (void)point;
    return 0;
}

void TCibleInfo_Classique_Position_TrajectoireLineaire::GetPointAt(float distance, TD3DVector& point,
                                                                   TD3DVector& direction, float& slope) {
    // The distance is not clamped to FLength: on a line of length 500 with direction (0.6, 0.8, 0)
    // from the origin, 600 gives (360, 480, 0), past the end. The caller compares with GetLength
    // to stop there.
    point = {FStart.x + FDirection.x * distance, FStart.y + FDirection.y * distance,
             FStart.z + FDirection.z * distance};
    direction = FDirection;
    slope = 0;
}

void TCibleInfo_Classique_Position_TrajectoireLineaire::GetPointAndTangentAt(float distance, TD3DVector& point,
                                                                            TD3DVector& tangent) {
    float slope = 0;
    GetPointAt(distance, point, tangent, slope);
}

TCibleInfo_Classique_UnitBalise_TrajectoireLineaire* TCibleInfo_Classique_UnitBalise_TrajectoireLineaire::Create(
    TunitBalise* shooter, TWeaponDamageApplicator* applicator, const TD3DVector& start, TunitBalise* target) {
    auto* info = Make<TCibleInfo_Classique_UnitBalise_TrajectoireLineaire>(shooter, applicator);
    // Read once, so that the stored target point and the end of the line are the same.
    const TD3DVector aim = WeaponAimPointOf(target);
    info->SetCiblePosition(aim);
    info->SetCibleUnit(target);
    info->SetLine(start, aim);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Along a curve

void TCibleInfoWithITrajectoire::SetCurve(TFourPointCurve* curve) {
    // The shot owns its curve. Setting the same one again must return early, or the curve would be
    // freed and then kept.
    if (FCurve == curve) return;
    XalFreeAndNil(FCurve);
    FCurve = curve;
}

void TCibleInfoWithITrajectoire::OnKill() {
    TCibleInfoWithPositionAndUnitBaliseCible::OnKill();
    // Both OnKill and ReleaseResources free the curve; whichever comes second finds a null
    // pointer.
    XalFreeAndNil(FCurve);
}

void TCibleInfoWithITrajectoire::ReleaseResources() {
    XalFreeAndNil(FCurve);
    TCibleInfoWithPositionAndUnitBaliseCible::ReleaseResources();
}

float TCibleInfoWithITrajectoire::GetLength() { return FCurve ? FCurve->GetLength() : 0; }

float TCibleInfoWithITrajectoire::ProjectPoint(const TD3DVector& point) {
    (void)point;
    return 0;
}

void TCibleInfoWithITrajectoire::GetPointAt(float distance, TD3DVector& point, TD3DVector& direction,
                                            float& slope) {
    slope = 0;
    // Without a curve only the slope is written, and point and direction keep the caller's values.
    if (!FCurve) return;
    const float length = FCurve->GetLength();
    // Distance becomes a fraction of the length: 125 along a curve of 500 gives t = 0.25. A curve
    // of no length counts as travelled to its end.
    float t = length > 0 ? distance / length : 1.0f;
    // Unlike the straight line, a distance before the start or past the end stays on the curve's
    // end point.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    point = FCurve->PointAt(t);
    // The heading is the chord to a point a little further (or back from a little before).
    const float step = 0.01f;
    // At t = 0.5 the chord runs from 0.5 to 0.51; at t = 1 there is nothing ahead, so it runs from
    // 0.99 to 1. In both cases b lies after a, which keeps the heading pointing forward.
    const TD3DVector a = t + step <= 1 ? point : FCurve->PointAt(t - step);
    const TD3DVector b = t + step <= 1 ? FCurve->PointAt(t + step) : point;
    direction = {b.x - a.x, b.y - a.y, b.z - a.z};
    VecNormalize(direction);
}

void TCibleInfoWithITrajectoire::GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) {
    float slope = 0;
    GetPointAt(distance, point, tangent, slope);
}

TCibleInfoWithITrajectoire_Position* TCibleInfoWithITrajectoire_Position::Create(
    TunitBalise* shooter, TPlancher* floor, const TD3DVector& position, TFourPointCurve* curve,
    TWeaponDamageApplicator* applicator) {
    auto* info = Make<TCibleInfoWithITrajectoire_Position>(shooter, applicator);
    info->SetCiblePosition(position);
    info->SetCiblePlancher(floor);
    // Ownership of the curve passes to the shot here, so the caller must not free it or give it to
    // a second shot.
    info->SetCurve(curve);
    return info;
}

TCibleInfoWithITrajectoire_UnitBalise* TCibleInfoWithITrajectoire_UnitBalise::Create(
    TunitBalise* shooter, TunitBalise* target, TFourPointCurve* curve, TWeaponDamageApplicator* applicator) {
    auto* info = Make<TCibleInfoWithITrajectoire_UnitBalise>(shooter, applicator);
    info->SetCiblePosition(WeaponAimPointOf(target));
    info->SetCibleUnit(target);
    // The curve is taken over as it is and is not fitted to the aim point set above; the caller
    // supplies one that leads there.
    info->SetCurve(curve);
    return info;
}

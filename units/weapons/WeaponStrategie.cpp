/*
 * Turns one order to shoot into one target information and one launched effect. The instant
 * strategy builds the target information itself and launches the impact effect where it aims. The
 * projectile strategies first find the muzzle point, let a virtual call build the target
 * information for a straight line or an arc, then pass both to Launch. Create or Init must run
 * before shooting, since they copy the descriptor's effect and the shooter's mobile that the later
 * steps read. When no launcher or no effect can carry the shot, its target information is killed
 * on the spot.
 */
#include "units/weapons/WeaponStrategie.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectsContext.h"
#include "effects/targets/CibleInfo.h"
#include "effects/transform/EffetModificatorClasses.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "units/weapons/WeaponCibleInfo.h"
#include "units/weapons/WeaponDescriptor.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/movement/HelperAltitude.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TWeaponStrategie)
XAL_MARK_INTERNAL(TWeaponStrategie)
XAL_IMPLEMENT_CLASS(TWeaponStrategie_ImpactInstantane)
XAL_MARK_INTERNAL(TWeaponStrategie_ImpactInstantane)
XAL_IMPLEMENT_CLASS(TWeaponStrategie_Projectile)
XAL_MARK_INTERNAL(TWeaponStrategie_Projectile)
XAL_IMPLEMENT_CLASS(TWeaponStrategie_ProjectileLineaire)
XAL_MARK_INTERNAL(TWeaponStrategie_ProjectileLineaire)
XAL_IMPLEMENT_CLASS(TWeaponStrategie_Missile)
XAL_MARK_INTERNAL(TWeaponStrategie_Missile)

namespace {
// The aim point starts as the origin, so a null unit yields (0, 0, 0) rather than an unset vector.
TD3DVector StrategieAimPoint(TunitBalise* unit) {
    TD3DVector p{};
    if (unit) unit->GetAimPosition(p);
    return p;
}
// The shooter's heading: the first row of its mobile's matrix, normalised.
TD3DVector StrategieHeading(TMobile* mobile) {
    // Without a mobile the heading falls back to the x axis, the same value that a zero row gives
    // below.
    TD3DVector x{1, 0, 0};
    if (!mobile) return x;
    const TD3DMatrix& m = mobile->GetMatrixRef();
    x = {m.m[0][0], m.m[0][1], m.m[0][2]};
    VecNormalize(x);  // zero becomes (1, 0, 0)
    return x;
}
}  // namespace

TunitBalise* TWeaponStrategie::GetShooterUnit() const {
    return FShooterMobile ? FShooterMobile->GetUnitBalise() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Instant impact

TWeaponStrategie_ImpactInstantane* TWeaponStrategie_ImpactInstantane::Create(TWeaponDescriptor_Instantane* descriptor,
                                                                             TMobile* shooter) {
    auto* s = XalNew<TWeaponStrategie_ImpactInstantane>();
    s->FDescriptor = descriptor;
    s->FEffet = descriptor ? descriptor->EffetImpact : nullptr;
    s->FShooterMobile = shooter;
    return s;
}

TD3DVector TWeaponStrategie_ImpactInstantane::ShotDirection() const { return StrategieHeading(FShooterMobile); }

void TWeaponStrategie_ImpactInstantane::ShootAtPosition(const TD3DVector& position, TPlancher* floor) {
    if (!FDescriptor) return;
    // The descriptor's applicator is shared by its shots, so this strategy neither makes one nor
    // releases it.
    auto* cible = TCibleInfo_Classique_Position::Create(GetShooterUnit(), FDescriptor->GetDamageApplicator(),
                                                        position, floor);
    FLast = cible;
    TLauncher_EffetWithCibleInfo* launcher = GetCibleInfoLauncher();
    if (launcher && FEffet) launcher->LaunchImpact(FEffet, position, ShotDirection(), cible);
    else cible->Kill();  // nothing carries the shot
}

void TWeaponStrategie_ImpactInstantane::ShootAtUnit(TunitBalise* target) {
    // Either null returns before FLast is touched, so GetLastCibleInfo still answers with the
    // previous shot, if there was one.
    if (!FDescriptor || !target) return;
    auto* cible =
        TCibleInfo_Classique_UnitBaliseCible::Create(GetShooterUnit(), target, FDescriptor->GetDamageApplicator());
    FLast = cible;
    TLauncher_EffetWithCibleInfo* launcher = GetCibleInfoLauncher();
    if (launcher && FEffet) launcher->LaunchImpact(FEffet, StrategieAimPoint(target), ShotDirection(), cible);
    else cible->Kill();
}

// ---------------------------------------------------------------------------------------------
// Projectiles

void TWeaponStrategie_Projectile::Init(TWeaponDescriptor_Projectile* descriptor, TMobile* shooter) {
    FDescriptor = descriptor;
    FEffet = descriptor ? descriptor->EffetProjectile : nullptr;
    FShooterMobile = shooter;
    // The cursor is a second interface of the mobile itself, found by a cross cast. It is null
    // when the shooter is null or lacks that interface, and MuzzlePoint then reads the cursor as
    // 0.
    FCursor = dynamic_cast<IIXalCursorableValue*>(shooter);
    FMuzzle = descriptor ? descriptor->GetMuzzleMesh() : nullptr;
    // The descriptor holds its own reference on the muzzle mesh. This second one keeps the mesh
    // alive for the strategy even if the descriptor releases its own first, and ReleaseResources
    // gives it back.
    if (FMuzzle) FMuzzle->AddRef();
}

void TWeaponStrategie_Projectile::ReleaseResources() {
    if (FMuzzle) FMuzzle->ReleaseRef();
    // Clearing the pointer makes a second call harmless: the reference is given back once only.
    FMuzzle = nullptr;
    TWeaponStrategie::ReleaseResources();
}

int32_t TWeaponStrategie_Projectile::MuzzleFrame(int32_t frameCount, float cursor) {
    if (frameCount <= 0) return -1;
    if (!(cursor > 0)) return 0;  // not a number counts as the start
    // With 10 frames, a cursor of 0.37 gives 3.7 and so frame 3; a cursor of 1 gives 10, which the
    // limit below brings back to 9. The limit is applied before the cast, so a huge cursor never
    // overflows the integer.
    const double frame = std::floor(double(frameCount) * double(cursor));
    // A cursor at its end names the frame past the last one.
    return int32_t(std::min(frame, double(frameCount - 1)));
}

TD3DVector TWeaponStrategie_Projectile::MuzzlePoint() const {
    TunitBalise* shooter = GetShooterUnit();
    TNewXalXFile* mesh = FMuzzle ? FMuzzle->GetXFile() : nullptr;
    // A missing mesh gives -1 here, as does one without frames, and both end in the aim point
    // fallback two lines down.
    const int32_t frame = mesh ? MuzzleFrame(mesh->GetFrameCount(), FCursor ? FCursor->GetCursor() : 0) : -1;
    TXalXFile* frameMesh = frame >= 0 ? mesh->GetFrameXFile(frame) : nullptr;
    if (!frameMesh || !FShooterMobile) return StrategieAimPoint(shooter);
    // The frame's reference point: the middle of its box, in the shooter's frame.
    const TD3DVector& a = frameMesh->Published_BoundingBoxMinPoint;
    const TD3DVector& b = frameMesh->Published_BoundingBoxMaxPoint;
    // A box running from -1 to 3 along x has its middle at 1. The result is still local and needs
    // the mobile's transform before it can serve as a start.
    TD3DVector local{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    TD3DVector world{};
    FShooterMobile->LocalToWorld(world, local);
    return world;
}

void TWeaponStrategie_Projectile::Launch(TCibleInfo* cible, const TD3DVector& start) {
    // Stored before the null test, so a strategy that builds no target information also clears the
    // one left by an earlier shot.
    FLast = cible;
    if (!cible) return;
    TLauncher_EffetWithCibleInfo* launcher = GetCibleInfoLauncher();
    if (!launcher || !FEffet) {
        cible->Kill();
        return;
    }
    launcher->LaunchProjectile(FEffet, start, StrategieHeading(FShooterMobile), cible);
}

void TWeaponStrategie_Projectile::ShootAtPosition(const TD3DVector& position, TPlancher* floor) {
    // The start is computed once and used twice, so the trajectory and the launched effect begin
    // at the same point.
    const TD3DVector start = MuzzlePoint();
    Launch(CreateCibleForPosition(start, position, floor), start);
}

void TWeaponStrategie_Projectile::ShootAtUnit(TunitBalise* target) {
    if (!target) return;
    const TD3DVector start = MuzzlePoint();
    Launch(CreateCibleForUnit(start, target), start);
}

TCibleInfo* TWeaponStrategie_ProjectileLineaire::CreateCibleForUnit(const TD3DVector& start, TunitBalise* target) {
    if (!FDescriptor) return nullptr;
    return TCibleInfo_Classique_UnitBalise_TrajectoireLineaire::Create(GetShooterUnit(),
                                                                      FDescriptor->GetDamageApplicator(), start, target);
}

TCibleInfo* TWeaponStrategie_ProjectileLineaire::CreateCibleForPosition(const TD3DVector& start,
                                                                        const TD3DVector& position, TPlancher* floor) {
    if (!FDescriptor) return nullptr;
    return TCibleInfo_Classique_Position_TrajectoireLineaire::Create(
        GetShooterUnit(), FDescriptor->GetDamageApplicator(), start, position, floor);
}

// ---------------------------------------------------------------------------------------------
// Missile

float TWeaponStrategie_Missile::GroundHeight(const TD3DVector& a, const TD3DVector& b) {
    // Samples lie about a fifth of a case apart, measured horizontally. A stretch 3.2 steps long
    // rounds to 3, so n is 4 and the loop takes 5 points.
    const float step = TGameWorld::kSizeCase / 5;
    const double along = std::nearbyint(double(VecDistanceXY(a, b)) / step);
    // A huge or broken distance must not loop for ever: a few thousand samples are plenty.
    const int n = std::isfinite(along) ? int(std::clamp(along, 0.0, 4096.0)) + 1 : 1;
    THelperAltitude* helper = THelperAltitude::Global();
    // Starting from 0 means that ground below zero never lowers the result; without a helper the
    // answer is 0 too.
    float highest = 0;
    for (int i = 0; i <= n && helper; ++i) {
        // u weighs a and v weighs b, so the walk goes from b at i = 0 to a at i = n. The added 1
        // keeps n above zero, even when both points coincide.
        const float u = float(i) / float(n), v = float(n - i) / float(n);
        const TD3DVector p{a.x * u + b.x * v, a.y * u + b.y * v, a.z * u + b.z * v};
        highest = std::max(highest, helper->GetAltitude(p));
    }
    return highest;
}

void TWeaponStrategie_Missile::ControlPoints(const TD3DVector& s, const TD3DVector& t, float hauteur, TD3DVector& c1,
                                             TD3DVector& c2) {
    TD3DVector m{};
    VecMidpoint(s, t, m);
    // Each half of the path is sampled on its own, so a hill near the start raises the first
    // control point directly and the second only through the averaging below.
    const float h1 = GroundHeight(s, m), h2 = GroundHeight(m, t);
    TD3DVector p1{s.x + (t.x - s.x) * 0.333f, s.y + (t.y - s.y) * 0.333f, s.z + (t.z - s.z) * 0.333f};
    TD3DVector p2{s.x + (t.x - s.x) * 0.666f, s.y + (t.y - s.y) * 0.666f, s.z + (t.z - s.z) * 0.666f};
    // A cubic Bezier curve passes below a raised inner control point, hence twice the missing
    // height. With s.z and t.z at 0, h1 at 10 and h2 at 0, p1.z becomes 20 and p2.z stays 0.
    if (h1 > p1.z) p1.z += 2 * (h1 - p1.z);
    if (h2 > p2.z) p2.z += 2 * (h2 - p2.z);
    c1 = p1;
    // Neither point may lie lower than halfway between its own end and the other raised point. In
    // the same example c1.z stays 20 and c2.z rises from 0 to 10; a hauteur of 5 then makes them
    // 25 and 15. Both tests read p1 and p2, not c1 and c2, so their order does not matter.
    c1.z = std::max(c1.z, (s.z + p2.z) / 2);
    c2 = p2;
    c2.z = std::max(c2.z, (t.z + p1.z) / 2);
    c1.z += hauteur;
    c2.z += hauteur;
}

namespace {
TFourPointCurve* MissileCurve(const TD3DVector& s, const TD3DVector& t, float hauteur) {
    TD3DVector c1{}, c2{};
    TWeaponStrategie_Missile::ControlPoints(s, t, hauteur, c1, c2);
    auto* curve = XalNew<TFourPointBezierCurve>();
    // The order is start, two inner points, end: swapping c1 and c2 would put each lift over the
    // wrong half.
    curve->SetPoints(s, c1, c2, t);
    return curve;
}
}  // namespace

TCibleInfo* TWeaponStrategie_Missile::CreateCibleForUnit(const TD3DVector& start, TunitBalise* target) {
    if (!FDescriptor) return nullptr;
    // The arc ends at the aim point read at this moment. Hauteur is the strategy's own field and
    // stays 0 unless it is set before the shot.
    return TCibleInfoWithITrajectoire_UnitBalise::Create(GetShooterUnit(), target,
                                                         MissileCurve(start, StrategieAimPoint(target), Hauteur),
                                                         FDescriptor->GetDamageApplicator());
}

TCibleInfo* TWeaponStrategie_Missile::CreateCibleForPosition(const TD3DVector& start, const TD3DVector& position,
                                                             TPlancher* floor) {
    if (!FDescriptor) return nullptr;
    return TCibleInfoWithITrajectoire_Position::Create(GetShooterUnit(), floor, position,
                                                       MissileCurve(start, position, Hauteur),
                                                       FDescriptor->GetDamageApplicator());
}

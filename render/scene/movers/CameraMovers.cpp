/*
 * Moves a camera from player input, ground heights or a curve. The input-driven movers share one
 * pattern: recorder values become forces, ApplyFriction turns them into speeds kept between
 * frames, and speeds times the step length change heading, zoom and position before the navigator
 * receives the result. A property object loaded from data supplies the forces, frictions and
 * bounds; without it these movers leave the camera where it is. The unit follower reuses the top
 * view's steps and hands the camera to an inner top view when the player pans or the followed unit
 * is removed.
 */
#include "render/scene/movers/CameraMovers.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/math/CubicCurve.h"
#include "foundation/math/XalSingleTable.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraEnvironment.h"
#include "render/scene/movers/InputFromUserRecorder.h"
#include "render/scene/visibility/BoundingVolume.h"

XAL_IMPLEMENT_CLASS(TCameraMover_InGameTournament)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCameraMover3DVueDuDessus)
XAL_IMPLEMENT_CLASS(TFormationListCameraMoverSuiveur)
XAL_IMPLEMENT_CLASS(TCameraMoverSuiveur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCameraMoverFreeflyLike)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCameraMover_FollowCurve)

void TCameraMover3DVueDuDessus::BindProperties(TPropertyBinder<TCameraMover3DVueDuDessus>& b) {
    using M = TCameraMover3DVueDuDessus;
    // The mover owns the property object, and the setter frees the one it replaces.
    b.prop("CameraDynamicProperty", &M::GetCameraDynamicProperty, &M::SetCameraDynamicProperty)
        .owned(TXalOwnership::OwnsBySetter);
    b.prop("PositionToFollow_X", &M::PositionToFollow_X);
    b.prop("PositionToFollow_Y", &M::PositionToFollow_Y);
    b.prop("DistanceZoom", &M::DistanceZoom);
    b.prop("PitchInDeg", &M::PitchInDeg);
    b.prop("YawInDeg", &M::YawInDeg);
}
void TCameraMoverFreeflyLike::BindProperties(TPropertyBinder<TCameraMoverFreeflyLike>& b) {
    using M = TCameraMoverFreeflyLike;
    b.prop("CommeUnAvion", &M::CommeUnAvion);
    b.prop("HauteurParRapportAuSol", &M::GetHauteurParRapportAuSol, &M::SetHauteurParRapportAuSol);
    b.prop("CameraDynamicProperty", &M::GetCameraDynamicProperty, &M::SetCameraDynamicProperty)
        .owned(TXalOwnership::OwnsBySetter);
    b.prop("PositionToFollow_X", &M::PositionToFollow_X);
    b.prop("PositionToFollow_Y", &M::PositionToFollow_Y);
    b.prop("DistanceHauteur", &M::DistanceHauteur);
    b.prop("PitchInDeg", &M::PitchInDeg);
    b.prop("YawInDeg", &M::YawInDeg);
}
void TCameraMover_FollowCurve::BindProperties(TPropertyBinder<TCameraMover_FollowCurve>& b) {
    b.prop("Progress", &TCameraMover_FollowCurve::Progress);
    b.prop("Speed", &TCameraMover_FollowCurve::Speed);
    b.prop("Playing", &TCameraMover_FollowCurve::Playing);
}

namespace {

constexpr const char* kCameraNamespace = "Camera";
constexpr const char* kCameraPropertyName = "Camera/CameraDynamicProperty";

float StepTurns() { return CameraEnvironment().StepInTurns(); }
float StepSeconds() { return CameraEnvironment().StepInSeconds(); }
const platform::TInputState& Input() { return CameraEnvironment().InputState(); }

// The side vector of a ground direction.
TD3DVector Side(const TD3DVector& d) { return {-d.y, d.x, 0}; }

// The heading of the camera's direction on the ground; 0 (+x) when it looks straight up or down.
float GroundHeading(const TD3DVector& direction) {
    // With no ground component there is no heading to compute, so a fixed one is returned.
    // Otherwise a direction of (0, 1) gives 90 degrees.
    if (direction.x == 0 && direction.y == 0) return 0;
    return float(std::atan2(double(direction.y), double(direction.x)) * (180.0 / 3.14159265358979323846));
}

// The pull of a zoom that strayed more than 20 % from its default, when nothing else zooms.
float ZoomRecall(const TCameraDynamicProperty& p, float distance, float force) {
    // A zero default would make the ratio below divide by zero. A force from the player also
    // switches the pull off, so it cannot work against a zoom in progress.
    if (!p.ZoomRappel || force != 0 || p.ZoomDefaut == 0) return force;
    if (std::fabs(p.ZoomDefaut - distance) / p.ZoomDefaut <= 0.2f) return force;
    // A positive force shortens the distance, since the callers subtract the zoom speed. With a
    // default of 1000, a distance of 1100 is left alone, 1300 gives +0.3 times the change force
    // and 700 gives -0.3 times it.
    return (p.ZoomDefaut <= distance ? 0.3f : -0.3f) * p.ChangeForce();
}

void ReportPropertyFailure(const TSuperXalObject* reporter, const std::string& file, const std::string& why) {
    ShowDataError(reporter, "Propriete de camera [" + file + "] : " + why);
}

}  // namespace

// Loads the file into a temporary namespace, takes the property object out by its fixed name and
// drops the namespace again. The caller owns the result. Null means that the failure has already
// been reported through the reporter.
TCameraDynamicProperty* LoadCameraPropertyFile(const std::string& file, const TSuperXalObject* reporter) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) {
        ReportPropertyFailure(reporter, file, "pas de base de donnees");
        return nullptr;
    }
    const TDirectoryManager* dm = DirectoryManager();
    // Without a directory manager the existence test is skipped and the load itself has to fail on
    // a missing file.
    if (file.empty() || (dm && !dm->FileExists(file))) {
        ReportPropertyFailure(reporter, file, "fichier introuvable");
        return nullptr;
    }
    std::string failure;
    try {
        TQDLDatabase_Load::Global()->LoadFileInNamespace(kCameraNamespace, file);
    } catch (const EQuitGame&) {
        // A request to quit must reach the caller, so it is caught ahead of the general handler.
        // The namespace is still removed first, or its names would remain in the global database.
        db->RemoveNamespace(kCameraNamespace);
        throw;
    } catch (const std::exception& e) {
        // The message is only kept here. It is reported further down if no property object turns
        // up.
        failure = e.what();
    }
    // The lookup has to come before the namespace is removed, because it goes by the qualified
    // name.
    TSuperXalObject* found = db->FindObject(kCameraPropertyName);
    auto* property = dynamic_cast<TCameraDynamicProperty*>(found);
    // The names go; the object stays, now the caller's.
    db->RemoveNamespace(kCameraNamespace);
    if (!property) {
        // An object of another class under the expected name is freed here, since nobody would
        // receive it.
        if (found) XalFree(found);
        ReportPropertyFailure(reporter, file, failure.empty() ? "pas d'objet CameraDynamicProperty" : failure);
        return nullptr;
    }
    return property;
}

// Builds an interpolating table from the points of a bitmap. The caller owns the result, which
// holds at least one point. Null covers a missing or unreadable file and an empty curve, and
// nothing is reported here: the caller does that, knowing which property file named the curve.
TXalSingleTableComponentWithInterpolation* LoadCameraCurveTable(const std::string& file) {
    TDirectoryManager* dm = DirectoryManager();
    TXalFastBitmap* bitmap = nullptr;
    try {
        if (dm) {
            if (file.empty() || !dm->FileExists(file)) return nullptr;
            bitmap = dm->LoadFastBitmap(file);
        } else {
            // Without a directory manager the bitmap is read directly from the given name.
            bitmap = XalNew<TXalFastBitmap>(file);
        }
    } catch (const EQuitGame&) {
        // Quitting must not be mistaken for an unreadable curve, which the next handler turns into
        // null.
        throw;
    } catch (const std::exception&) {
        XalFree(bitmap);
        return nullptr;
    }
    auto* table = XalNew<TXalSingleTableComponentWithInterpolation>();
    table->LoadBitmapPointsFrom(*bitmap);
    XalFree(bitmap);
    table->XalLoaded();
    if (!table->GetTable() || table->GetTable()->GetCount() <= 0) {
        XalFree(table);
        return nullptr;
    }
    return table;
}

// ======================================================================== tournament camera
void TCameraMover_InGameTournament::ReleaseResources() {
    XalFreeAndNil(FProperty);
    XalFreeAndNil(FHeightTable);
    XalFreeAndNil(FAngleTable);
    inherited::ReleaseResources();
}

void TCameraMover_InGameTournament::Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                                           TInputFromUser_recorder* recorder, TXalViewport* viewport) {
    inherited::Create(navigator, recorder, viewport);
    // The watched point starts at a fixed place and stays there until the player pans or
    // SetTargetPoint supplies another.
    FWatched = {100, 100, 0};
    LoadProperty(propertyFile);
    if (FProperty && FRecorder) FRecorder->ApplyProperty(*FProperty);
}

bool TCameraMover_InGameTournament::LoadProperty(const std::string& file) {
    // Loaded first, replaced only when whole: a missing file, object or curve keeps the camera
    // that worked (the original released the old one first and then moved on nothing).
    TCameraDynamicProperty* p = LoadCameraPropertyFile(file, this);
    if (!p) return false;
    TXalSingleTableComponentWithInterpolation* heights = LoadCameraCurveTable(p->TableHeightFileName);
    // The second curve is tried only once the first has loaded, so on failure the height table is
    // the only one that can need freeing.
    TXalSingleTableComponentWithInterpolation* angles = heights ? LoadCameraCurveTable(p->TableAngleVertical) : nullptr;
    if (!heights || !angles) {
        // The name is copied out of the property object because that object is freed before the
        // message is built.
        const std::string missing = heights ? p->TableAngleVertical : p->TableHeightFileName;
        XalFree(heights);
        XalFree(p);
        ReportPropertyFailure(this, file, "courbe [" + missing + "] illisible");
        return false;
    }
    // The three objects are replaced together. Move relies on this: it tests only FProperty and
    // then uses both tables without a check.
    XalFree(FProperty);
    XalFree(FHeightTable);
    XalFree(FAngleTable);
    FProperty = p;
    FHeightTable = heights;
    FAngleTable = angles;
    return true;
}

// The heading is only stored. The next Move uses it in place of the current yaw and then clears
// the flag, so several calls between two moves leave just the last one in effect.
void TCameraMover_InGameTournament::SetTargetObject(float heading) {
    FPendingHeading = heading;
    FHasPendingHeading = true;
}

void TCameraMover_InGameTournament::SetTargetPoint(const TD3DVector& point) {
    FPendingPoint = point;
    FHasPendingPoint = true;
}

// Weighted mean of the ground around a point: the centre counts 9 times, and 36 directions each
// add one sample at r and one at r/2, which makes 9 + 72 = 81 weights. A centre at 90 in otherwise
// flat ground at 0 gives 810 / 81 = 10, so single peaks hardly shake the camera.
float TCameraMover_InGameTournament::MeanGroundHeightAround(const TD3DVector& p, float r) {
    double sum = 9.0 * CameraGroundHeight(p);
    for (int i = 0; i < 36; ++i) {
        const TD3DVector d = DirectionFromDegrees(10.0f * float(i));
        sum += CameraGroundHeight({p.x + r * d.x, p.y + r * d.y, p.z});
        sum += CameraGroundHeight({p.x + 0.5f * r * d.x, p.y + 0.5f * r * d.y, p.z});
    }
    return float(sum / 81.0);
}

void TCameraMover_InGameTournament::Move() {
    if (!FProperty || !FNavigator) {
        // The recorder is emptied even when no move is possible, so old input does not pile up and
        // act all at once later.
        if (FRecorder) FRecorder->Reset();
        return;
    }
    const TCameraDynamicProperty& prop = *FProperty;
    const float dt = StepTurns();
    // Marks a pending heading or point. The camera must then be placed again even if all four
    // speeds are zero.
    bool forced = false;
    float a = FYaw;
    if (FHasPendingHeading) {
        a = FPendingHeading;
        FHasPendingHeading = false;
        forced = true;
    }
    if (FHasPendingPoint) {
        FWatched.x = FPendingPoint.x;
        FWatched.y = FPendingPoint.y;
        FHasPendingPoint = false;
        forced = true;
    }
    float forward = 0, side = 0, yaw = 0, zoom = 0;
    if (FRecorder) {
        // Keys and screen edges count only when the recorder holds samples, while the wheel is
        // read in either case.
        if (FRecorder->Samples() > 0) {
            forward = prop.TranslationForce() * (FRecorder->ForwardKeys() + FRecorder->ForwardEdge());
            side = prop.TranslationForce() * FRecorder->SideKeys();
            yaw = prop.RotationForce() * FRecorder->SideEdge();
        }
        zoom = prop.ChangeForce() * FRecorder->WheelDelta();
    }
    // Friction runs even when there is no force, so a released key lets the speed die down over
    // the next frames.
    ApplyFriction(FForwardSpeed, dt, prop.FrottementTranslationFluide, prop.FrottementTranslationSolide, forward);
    ApplyFriction(FSideSpeed, dt, prop.FrottementTranslationFluide, prop.FrottementTranslationSolide, side);
    ApplyFriction(FYawSpeed, dt, prop.FrottementRotationFluide, prop.FrottementRotationSolide, yaw);
    ApplyFriction(FZoomSpeed, dt, prop.FrottementChangementCameraFluide, prop.FrottementChangementCameraSolide, zoom);

    if (FForwardSpeed != 0 || FSideSpeed != 0 || FYawSpeed != 0 || FZoomSpeed != 0 || forced) {
        // Pan and turn by speed × dt like the zoom and the other cameras, so the camera covers
        // the same ground whatever the frame rate.
        FGroundDirection = DirectionFromDegrees(a + FYawSpeed * dt / 2);
        const TD3DVector sideDir = Side(FGroundDirection);
        FYaw = WrapHeading(a + FYawSpeed * dt);
        VecAddScaled(FWatched, FGroundDirection, FForwardSpeed * dt);
        VecAddScaled(FWatched, sideDir, FSideSpeed * dt);
        // The camera sits behind the watched point on the new heading, at the distance given by
        // the property. Turning therefore swings it around that point.
        const TD3DVector back = DirectionFromAngles(FYaw, 0);
        TD3DVector camera{FWatched.x - back.x * prop.DistanceRotationVisuPoint,
                          FWatched.y - back.y * prop.DistanceRotationVisuPoint, FWatched.z};
        // The zoom is a fraction from 0 to 1, and both curves are read over their arguments 0 to
        // 0.9.
        FZoom = std::clamp(FZoom + FZoomSpeed * dt, 0.0f, 1.0f);
        const float z = FHeightTable->GetTable()->GetValueAt(FZoom * 0.9f) * prop.HauteurMax + MeanGroundHeightAround(camera);
        camera.z = z;
        FWatched.z = z;
        // An angle curve value of 0.5 gives a pitch of 45. Below, 90 is subtracted, so 0 looks
        // straight down and 90 looks level.
        FPitch = FAngleTable->GetTable()->GetValueAt(FZoom * 0.9f) * 90.0f;
        IICameraEnvironment& env = CameraEnvironment();
        if (env.HasWorld()) {
            const float cx = env.WorldSizeX() / 2, cy = env.WorldSizeY() / 2;
            const float r = 1.5f * env.WorldSizeX() / 2;
            const float dx = FWatched.x - cx, dy = FWatched.y - cy;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // Keeps the watched point in a circle around the world's centre. For a width of 1000
            // the radius is 750, and a point 900 away is brought back to 749, just inside the
            // limit. The test also ensures that dist is not zero in the division.
            if (r > 1 && dist > r) {
                const float k = (r - 1) / dist;
                FWatched.x = cx + dx * k;
                FWatched.y = cy + dy * k;
            }
        }
        FNavigator->SetPositionAndDirection(camera, DirectionFromAngles(FYaw, FPitch - 90));
    }
    if (FRecorder) FRecorder->Reset();
}

// ======================================================================== top view
void TCameraMover3DVueDuDessus::ReleaseResources() {
    XalFreeAndNil(FProperty);
    inherited::ReleaseResources();
}

void TCameraMover3DVueDuDessus::SetCameraDynamicProperty(TCameraDynamicProperty* p) {
    // Setting the same object again must do nothing, or the object would be freed while still in
    // use.
    if (p == FProperty) return;
    XalFree(FProperty);
    FProperty = p;
}

void TCameraMover3DVueDuDessus::Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                                       TInputFromUser_recorder* recorder, TXalViewport* viewport) {
    inherited::Create(navigator, recorder, viewport);
    LoadCameraProperty(propertyFile);
    // LoadCameraProperty leaves the zoom midway between its bounds. On creation the property's
    // default takes over, whereas a later reload keeps the midpoint.
    if (FProperty) DistanceZoom = FProperty->ZoomDefaut;
    FUseLimiter = true;
}

bool TCameraMover3DVueDuDessus::LoadCameraProperty(const std::string& file) {
    // Remembered even if the load fails, so that a reload request tries the same file again.
    FPropertyFile = file;
    TCameraDynamicProperty* p = LoadCameraPropertyFile(file, this);
    if (!p) return false;  // the previous property stays
    XalFree(FProperty);
    FProperty = p;
    if (FRecorder) FRecorder->ApplyProperty(*p);
    DistanceZoom = (p->ZoomMin + p->ZoomMax) / 2;
    PitchInDeg = p->PitchDefault;
    return true;
}

float TCameraMover3DVueDuDessus::SmoothingRadius() const { return FProperty ? FProperty->SizeRayonLissageAltitude : 0; }

TD3DVector TCameraMover3DVueDuDessus::GetFollowedPosition() { return {PositionToFollow_X, PositionToFollow_Y, FFollowedZ}; }

void TCameraMover3DVueDuDessus::SetFollowedPosition(const TD3DVector& p) {
    PositionToFollow_X = p.x;
    PositionToFollow_Y = p.y;
    FFollowedZ = p.z;
    // An explicit position ends the retries for a starting point, which would otherwise overwrite
    // it at the next move.
    FWaitCounter = 0;
}

void TCameraMover3DVueDuDessus::SetPosition2DToFollow(const TD3DVector& point) {
    TD3DVector p = point;
    // The given z is replaced by the highest ground or floor within the smoothing radius.
    p.z = TerrainHeightAround(point, SmoothingRadius());
    SetFollowedPosition(p);
    FPlaced = true;
}

void TCameraMover3DVueDuDessus::PlaceOn(const TD3DVector& point) {
    SetFollowedPosition(point);
    // An inactive mover needs the flag, because activation would otherwise replace the point with
    // one picked along the view. An active mover simply uses the point at its next move.
    if (!FActive) FPlaced = true;
}

// Returns the highest of 25 samples, floors included: the centre, 12 points at r and 12 at r/2,
// the inner ring turned by 15 degrees to fill the gaps between the outer directions. Each sample
// is clamped into the world. With a radius of 0 they all fall on the centre.
float TCameraMover3DVueDuDessus::TerrainHeightAround(const TD3DVector& p, float r) {
    IICameraEnvironment& env = CameraEnvironment();
    auto at = [&](float x, float y) { return env.GetAltitudeWithFloors(env.ClampedCopy({x, y, p.z})); };
    float h = at(p.x, p.y);
    for (int i = 0; i < 12; ++i) {
        const TD3DVector d1 = DirectionFromDegrees(30.0f * float(i));
        const TD3DVector d2 = DirectionFromDegrees(30.0f * float(i) + 15.0f);
        h = std::max(h, at(p.x + r * d1.x, p.y + r * d1.y));
        h = std::max(h, at(p.x + 0.5f * r * d2.x, p.y + 0.5f * r * d2.y));
    }
    return h;
}

// Eases the height from h0 towards the terrain by a share that depends on the step's seconds,
// rising twice as fast as it falls. For a step of 0.1 s, going from 0 to 10 gives (0 × 0.4 + 10 ×
// 0.1) × 2 = 2, while going from 10 to 0 gives 9. Steps of 0.5 s or more when rising, and 1 s or
// more when falling, jump straight to the terrain.
float TCameraMover3DVueDuDessus::SmoothedHeight(const TD3DVector& p, float h0) {
    const float t = StepSeconds();
    const float g = TerrainHeightAround(p, SmoothingRadius());
    if (g >= h0 && t < 0.5f) return (h0 * (0.5f - t) + g * t) * 2;
    if (g < h0 && t < 1) return h0 * (1 - t) + g * t;
    return g;
}

// Raises the camera by FLift, which persists between frames. A shortfall against the near terrain
// (radius r/2) counts at once; one against the wider ring (1.4 r) is eased in, so the camera
// starts climbing before it reaches a slope.
void TCameraMover3DVueDuDessus::KeepAboveTerrain(TD3DVector& c) {
    const float r = SmoothingRadius();
    const float m = FProperty ? FProperty->AltitudeCameraMin : 0;
    const float t = StepSeconds();
    const float h1 = TerrainHeightAround(c, r * 0.5f);
    // Taking the maximum with h1 means that the wider shortfall cannot be smaller than the near
    // one.
    const float h2 = std::max(TerrainHeightAround(c, r * 1.4f), h1);
    float d = 0;
    if (c.z - h1 < m) {
        d = m - (c.z - h1);
        FLift = std::max(FLift, d);
    }
    if (c.z - h2 < m && m - (c.z - h2) > d) d = m - (c.z - h2);
    // With a minimum of 50, a camera at 100, near terrain at 80 and far terrain at 90, the lift
    // jumps to 30 and then eases towards 40: a step of 0.1 s gives (30 × 0.4 + 40 × 0.1) × 2 = 32.
    // Easing down stops short of d, so the near minimum still holds.
    if (d >= FLift && t < 0.5f) FLift = (FLift * (0.5f - t) + d * t) * 2;
    else if (d < FLift && t < 1) FLift = FLift * (1 - t) + d * t;
    c.z += FLift;
}

void TCameraMover3DVueDuDessus::ResetSpeeds() { FForwardSpeed = FSideSpeed = FYawSpeed = FZoomSpeed = 0; }

// Derives the followed point from the current camera: the heading comes from its direction, and
// the point from a ray cast at the mover's own pitch. False asks the caller to try again, as the
// ray met nothing or there is no navigator.
bool TCameraMover3DVueDuDessus::TakeInitialPosition() {
    ResetSpeeds();
    if (!FNavigator) return false;
    const TD3DVector camera = FNavigator->GetPosition();
    YawInDeg = GroundHeading(FNavigator->GetDirection());
    if (FPlaced) return true;  // a point placed before activation is kept
    const TD3DVector view = DirectionFromAngles(YawInDeg, PitchInDeg - 90);
    TD3DVector hit;
    // The followed point is set directly: SetFollowedPosition would end the retries.
    const bool found = CameraEnvironment().PickAlongRay(camera, view, hit);
    // Without a hit, the camera's own position becomes the followed point, and it is used if the
    // retries run out.
    const TD3DVector start = found ? hit : camera;
    PositionToFollow_X = start.x;
    PositionToFollow_Y = start.y;
    FFollowedZ = start.z;
    // Taking the real distance to the hit keeps the camera from jumping at its first move.
    if (found) DistanceZoom = VecDistance(hit, camera);
    return found;
}

void TCameraMover3DVueDuDessus::ActiveChanged() {
    inherited::ActiveChanged();
    if (FActive) {
        const bool ok = TakeInitialPosition();
        // A failed start allows two more attempts, made by PrepareMove at the next moves.
        FWaitCounter = ok ? 0 : 2;
    }
}

void TCameraMover3DVueDuDessus::Restart() {
    const bool ok = TakeInitialPosition();
    FWaitCounter = ok ? 0 : 2;
}

// Common start of a move for the top view and the follower. True means that the property and the
// navigator exist and that a starting point is settled, so the steps after it use both without a
// check.
bool TCameraMover3DVueDuDessus::PrepareMove() {
    if (ShouldReloadCameraProperty) {
        // Cleared before the load, so a file that fails is tried once per request and not at every
        // frame.
        ShouldReloadCameraProperty = false;
        LoadCameraProperty(FPropertyFile);
    }
    if (!FProperty || !FNavigator) {
        if (FRecorder) FRecorder->Reset();
        return false;
    }
    if (FWaitCounter > 0) {
        if (TakeInitialPosition()) {
            FWaitCounter = 0;
        } else {
            // From a count of 2, two failed moves are skipped. The third finds the count at 0 and
            // goes on with the point taken from the camera.
            --FWaitCounter;
            return false;
        }
    }
    // A placed point protects only the next start. After a real move, a later activation looks for
    // its point again.
    FPlaced = false;
    return true;
}

void TCameraMover3DVueDuDessus::UpdateYawSpeed(bool anyButton) {
    const float input = FRecorder && FRecorder->Samples() > 0 ? FRecorder->RotateKeys() : 0;
    // While a button is held the keys give no force, and friction alone acts on the remaining yaw
    // speed.
    const float force = anyButton ? 0 : FProperty->RotationForce() * input;
    ApplyFriction(FYawSpeed, StepTurns(), FProperty->FrottementRotationFluide, FProperty->FrottementRotationSolide, force);
}

void TCameraMover3DVueDuDessus::UpdateZoomSpeed(bool zoomLock) {
    const TCameraDynamicProperty& p = *FProperty;
    float force = 0;
    if (FRecorder) {
        if (FRecorder->Samples() > 0) force = p.ChangeForce() * FRecorder->ZoomKeys();
        force += p.ChangeForce() * FRecorder->WheelDelta() / 100;
    }
    force = ZoomRecall(p, DistanceZoom, force);
    // The lock comes after the recall, so it suppresses the pull towards the default zoom as well.
    if (zoomLock) force = 0;
    ApplyFriction(FZoomSpeed, StepTurns(), p.FrottementChangementCameraFluide, p.FrottementChangementCameraSolide, force);
}

// The frame in which the button goes down only stores the anchor and the yaw. Later frames compute
// the yaw from these stored values and not step by step, so bringing the mouse back restores the
// original heading. On a screen 1000 wide with 180 degrees per screen, moving by 250 turns the
// camera 45 degrees.
void TCameraMover3DVueDuDessus::MiddleButtonRotation(const platform::TInputState& input) {
    if (!input.IsMiddleMouseButtonDown()) {
        FDragging = false;
        return;
    }
    if (!FDragging) {
        FDragging = true;
        FAnchorX = input.MouseX;
        FAnchorY = input.MouseY;
        FYawAtDragStart = YawInDeg;
        return;
    }
    // A width of 1 stands in when the screen size is unknown, which avoids a division by zero.
    const float width = FRecorder && FRecorder->ScreenWidth() > 0 ? FRecorder->ScreenWidth() : 1.0f;
    YawInDeg = FYawAtDragStart + (input.MouseX - FAnchorX) / width * FProperty->RotationBoutonSouris_AngleParEcran;
}

// Returns the factor that slows zooming near the ground, which Move applies to panning too. It is
// 1 at ZoomMax and the property's minimum at ZoomMin: with bounds of 100 and 1100, a minimum of
// 0.2 and a distance of 600, it is 0.2 + 0.8 × 0.5 = 0.6.
float TCameraMover3DVueDuDessus::UpdateDistanceZoom(float dt) {
    const TCameraDynamicProperty& p = *FProperty;
    // Fixed bounds mean a fixed zoom: the factor would divide by zero.
    const float range = p.ZoomMax - p.ZoomMin;
    const float f = range != 0 ? p.MultiplicateurVitesseZoomMin +
                                     (1 - p.MultiplicateurVitesseZoomMin) * (DistanceZoom - p.ZoomMin) / range
                               : 1.0f;
    // std::clamp requires its lower bound first, so bounds given in reverse order in the data are
    // sorted here.
    DistanceZoom = std::clamp(DistanceZoom - f * FZoomSpeed * dt, std::min(p.ZoomMin, p.ZoomMax), std::max(p.ZoomMin, p.ZoomMax));
    return f;
}

void TCameraMover3DVueDuDessus::Move() {
    if (!PrepareMove()) return;
    // Bound only after PrepareMove, because a reload there frees the previous property object.
    const TCameraDynamicProperty& p = *FProperty;
    const float dt = StepTurns();
    const platform::TInputState& input = Input();
    const bool anyButton = input.IsLeftMouseButtonDown() || input.IsMiddleMouseButtonDown() || input.IsRightMouseButtonDown();
    const bool zoomLock = input.IsLeftMouseButtonDown() || input.IsRightMouseButtonDown();
    const bool sampled = FRecorder && FRecorder->Samples() > 0;

    UpdateYawSpeed(anyButton);
    UpdateZoomSpeed(zoomLock);
    const float forward = sampled ? p.TranslationForce() * (FRecorder->ForwardEdge() + FRecorder->ForwardKeys()) : 0;
    ApplyFriction(FForwardSpeed, dt, p.FrottementTranslationFluide, p.FrottementTranslationSolide, forward);
    float side = sampled ? p.TranslationForce() * FRecorder->SideKeys() : 0;
    // A held button disables panning by the side edges, but not by the side keys.
    if (sampled && !anyButton) side += p.TranslationForce() * FRecorder->SideEdge();
    ApplyFriction(FSideSpeed, dt, p.FrottementTranslationFluide, p.FrottementTranslationSolide, side);
    MiddleButtonRotation(input);
    YawInDeg = WrapHeading(YawInDeg + FYawSpeed * dt);
    const float f = UpdateDistanceZoom(dt);

    const TD3DVector view = DirectionFromAngles(YawInDeg, PitchInDeg - 90);
    const TD3DVector ground = DirectionFromAngles(YawInDeg, 0);
    TD3DVector pos = GetFollowedPosition();
    VecAddScaled(pos, ground, f * FForwardSpeed * dt);
    VecAddScaled(pos, Side(ground), f * FSideSpeed * dt);
    // FFollowedZ holds the smoothed height of the previous move and is stored again at the end, so
    // the easing continues from frame to frame.
    pos.z = SmoothedHeight(pos, FFollowedZ);
    TD3DVector camera{pos.x - view.x * DistanceZoom, pos.y - view.y * DistanceZoom, pos.z - view.z * DistanceZoom};
    if (FLimiter && FUseLimiter) {
        // Any component counts: an offset along y alone must bring the camera back as well.
        const TD3DVector offset = FLimiter->GetOffsetToVolume(camera);
        if (!VecIsZero(offset)) {
            // The camera and the followed point shift together on the ground, which keeps the view
            // direction valid.
            VecIncrement(camera, offset);
            pos.x += offset.x;
            pos.y += offset.y;
        }
    }
    // Applied after the limiter, because the terrain must be measured where the camera finally
    // stands. The lift changes the camera alone and does not enter the followed point.
    KeepAboveTerrain(camera);
    FNavigator->SetPositionAndDirection(camera, view);
    SetFollowedPosition(pos);
    if (FRecorder) FRecorder->Reset();
}

// ======================================================================== follower
void TFormationListCameraMoverSuiveur::OnRemove(TKillableXalObject* member) {
    inherited::OnRemove(member);
    if (Follower) Follower->UnitRemoved();
}

void TCameraMoverSuiveur::ReleaseResources() {
    if (FUnits) {
        // The link back is cut before the list is freed, so a removal reported during its
        // destruction no longer reaches this mover.
        FUnits->Follower = nullptr;
        XalFreeAndNil(FUnits);
    }
    inherited::ReleaseResources();
}

void TCameraMoverSuiveur::Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                                 TInputFromUser_recorder* recorder, TXalViewport* viewport,
                                 TCameraMover3DVueDuDessus* inner) {
    inherited::Create(navigator, propertyFile, recorder, viewport);
    FInner = inner;
    if (!FUnits) {
        FUnits = XalNew<TFormationListCameraMoverSuiveur>();
        FUnits->Follower = this;
    }
}

void TCameraMoverSuiveur::FollowUnit(TKillableXalObject* unit) {
    // The list is created on demand, so a unit can be followed before Create has run. A null unit
    // just empties the list.
    if (!FUnits) {
        FUnits = XalNew<TFormationListCameraMoverSuiveur>();
        FUnits->Follower = this;
    }
    FUnits->Clear();
    if (unit) FUnits->Add(unit);
}

TKillableXalObject* TCameraMoverSuiveur::GetFollowedUnit() const {
    if (!FUnits || FUnits->IsEmpty()) return nullptr;
    FUnits->First();
    return FUnits->GetCurrent();
}

void TCameraMoverSuiveur::HandOver() {
    if (!FInner) return;  // nothing to hand over to
    // Activation makes the navigator deactivate this mover and lets the inner one take its
    // starting point. The immediate Move then gives the inner mover control within the same frame.
    FInner->Activate();
    FInner->Move();
}

void TCameraMoverSuiveur::UnitRemoved() {
    // Only the camera in use hands over: a follower in reserve must not take the view.
    if (FActive) HandOver();
}

void TCameraMoverSuiveur::PlaceOn(const TD3DVector& point) {
    if (!FInner) return;
    // The point must be placed while the inner mover is still inactive. It is then marked as
    // placed, and the activation in HandOver keeps it.
    FInner->PlaceOn(point);
    HandOver();
}

// Uses the mean position of the followed units, and the stored point when the list is empty or
// yields no position.
TD3DVector TCameraMoverSuiveur::GetFollowedPosition() {
    TD3DVector b;
    if (FUnits && !FUnits->IsEmpty() && CameraEnvironment().GetBarycentre(FUnits, b)) return b;
    return inherited::GetFollowedPosition();
}

// Blends the units' own height with the terrain according to the distance from them, reaching pure
// terrain at 6000. At 1500 away, with units at 100 and terrain at 200, the result is 0.75 × 100 +
// 0.25 × 200 = 125.
float TCameraMoverSuiveur::TerrainHeightAround(const TD3DVector& p, float r) {
    const float h = inherited::TerrainHeightAround(p, r);
    TD3DVector bary;
    if (!FUnits || FUnits->IsEmpty() || !CameraEnvironment().GetBarycentre(FUnits, bary)) return h;
    const float b = FastLengthXY(p.x - bary.x, p.y - bary.y) / 6000.0f;
    return b < 1 ? (1 - b) * bary.z + b * h : h;
}

void TCameraMoverSuiveur::Move() {
    if (!PrepareMove()) return;
    const float dt = StepTurns();
    // Any panning input ends the following. The recorder is not reset on this path, so an inner
    // mover that shares it still sees the samples that caused the change.
    if (FInner && FRecorder && FRecorder->Samples() > 0 &&
        (FRecorder->ForwardKeys() != 0 || FRecorder->ForwardEdge() != 0 || FRecorder->SideKeys() != 0 ||
         FRecorder->SideEdge() != 0)) {
        HandOver();
        return;
    }
    UpdateYawSpeed(false);
    UpdateZoomSpeed(false);
    MiddleButtonRotation(Input());
    UpdateDistanceZoom(dt);
    YawInDeg = WrapHeading(YawInDeg + FYawSpeed * dt);

    const TD3DVector view = DirectionFromAngles(YawInDeg, PitchInDeg - 90);
    TD3DVector pos = GetFollowedPosition();
    pos.z = SmoothedHeight(pos, pos.z);
    TD3DVector camera{pos.x - view.x * DistanceZoom, pos.y - view.y * DistanceZoom, pos.z - view.z * DistanceZoom};
    KeepAboveTerrain(camera);
    FNavigator->SetPositionAndDirection(camera, view);
    if (FRecorder) FRecorder->Reset();
    FLastPlaced = pos;
}

// ======================================================================== free camera
void TCameraMoverFreeflyLike::ReleaseResources() {
    XalFreeAndNil(FProperty);
    inherited::ReleaseResources();
}

void TCameraMoverFreeflyLike::SetCameraDynamicProperty(TCameraDynamicProperty* p) {
    if (p == FProperty) return;
    XalFree(FProperty);
    FProperty = p;
}

void TCameraMoverFreeflyLike::Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                                     TInputFromUser_recorder* recorder, TXalViewport* viewport) {
    inherited::Create(navigator, recorder, viewport);
    LoadCameraProperty(propertyFile);
    if (FProperty) DistanceHauteur = FProperty->ZoomDefaut;
}

bool TCameraMoverFreeflyLike::LoadCameraProperty(const std::string& file) {
    FPropertyFile = file;
    TCameraDynamicProperty* p = LoadCameraPropertyFile(file, this);
    if (!p) return false;
    XalFree(FProperty);
    FProperty = p;
    if (FRecorder) FRecorder->ApplyProperty(*p);
    DistanceHauteur = (p->ZoomMin + p->ZoomMax) / 2;
    PitchInDeg = p->PitchDefault;
    return true;
}

float TCameraMoverFreeflyLike::GroundHeight(const TD3DVector& p) { return CameraGroundHeight(p); }

TD3DVector TCameraMoverFreeflyLike::GetFollowedPosition() { return {PositionToFollow_X, PositionToFollow_Y, FFollowedZ}; }

void TCameraMoverFreeflyLike::SetFollowedPosition(const TD3DVector& p) {
    PositionToFollow_X = p.x;
    PositionToFollow_Y = p.y;
    FFollowedZ = p.z;
    FWaitCounter = 0;
}

// Converts the stored height so that the camera stays where it is. With ground at 100, an absolute
// 150 becomes 50 above ground, and switching back adds the 100 again. The early return prevents
// the ground from being subtracted twice.
void TCameraMoverFreeflyLike::SetHauteurParRapportAuSol(bool value) {
    if (value == HauteurParRapportAuSol) return;
    HauteurParRapportAuSol = value;
    const float g = GroundHeight(GetFollowedPosition());
    DistanceHauteur += value ? -g : g;
}

// Takes heading, pitch and height from the current camera, with no ray to cast.
bool TCameraMoverFreeflyLike::TakeInitialPosition() {
    if (!FNavigator) return true;
    const TD3DVector c = FNavigator->GetPosition();
    const TD3DVector d = FNavigator->GetDirection();
    YawInDeg = GroundHeading(d);
    const float groundLength = std::sqrt(d.x * d.x + d.y * d.y);
    const float angle = float(std::atan2(std::fabs(double(d.z)), double(groundLength)) * (180.0 / 3.14159265358979323846));
    // In this scale 90 is level, smaller values look down and larger ones look up: a direction of
    // (1, 0, -1) has an angle of 45 and gives a pitch of 45.
    PitchInDeg = d.z >= 0 ? 90 + angle : 90 - angle;
    PositionToFollow_X = c.x;
    PositionToFollow_Y = c.y;
    DistanceHauteur = c.z - (HauteurParRapportAuSol ? GroundHeight(c) : 0);
    FFollowedZ = 0;
    FForwardSpeed = FSideSpeed = FYawSpeed = FZoomSpeed = 0;
    return true;
}

void TCameraMoverFreeflyLike::ActiveChanged() {
    inherited::ActiveChanged();
    if (FActive) FWaitCounter = TakeInitialPosition() ? 0 : 2;
}

void TCameraMoverFreeflyLike::UpdateYawSpeed(float input) {
    ApplyFriction(FYawSpeed, StepTurns(), FProperty->FrottementRotationFluide, FProperty->FrottementRotationSolide,
                  FProperty->RotationForce() * input);
}

void TCameraMoverFreeflyLike::Move() {
    if (ShouldReloadCameraProperty) {
        ShouldReloadCameraProperty = false;
        LoadCameraProperty(FPropertyFile);
    }
    if (!FProperty || !FNavigator) {
        if (FRecorder) FRecorder->Reset();
        return;
    }
    if (FWaitCounter > 0) {
        if (TakeInitialPosition()) {
            FWaitCounter = 0;
        } else {
            --FWaitCounter;
            return;
        }
    }
    const TCameraDynamicProperty& p = *FProperty;
    const float dt = StepTurns();
    const bool sampled = FRecorder && FRecorder->Samples() > 0;
    UpdateYawSpeed(sampled ? FRecorder->RotateKeys() + FRecorder->SideEdge() : 0);
    // The sign is reversed because the speed is later subtracted from the height: a positive zoom
    // key value raises the camera.
    float zoom = sampled ? -(p.ChangeForce() * FRecorder->ZoomKeys()) : 0;
    zoom = ZoomRecall(p, DistanceHauteur, zoom);
    ApplyFriction(FZoomSpeed, dt, p.FrottementChangementCameraFluide, p.FrottementChangementCameraSolide, zoom);
    // Here the top and bottom screen edges tilt the view, where the other cameras use them to pan.
    ApplyFriction(FPitchSpeed, dt, p.FrottementRotationFluide, p.FrottementRotationSolide,
                  sampled ? p.RotationForce() * FRecorder->ForwardEdge() : 0);
    ApplyFriction(FForwardSpeed, dt, p.FrottementTranslationFluide, p.FrottementTranslationSolide,
                  sampled ? p.TranslationForce() * FRecorder->ForwardKeys() : 0);
    ApplyFriction(FSideSpeed, dt, p.FrottementTranslationFluide, p.FrottementTranslationSolide,
                  sampled ? p.TranslationForce() * FRecorder->SideKeys() : 0);

    const platform::TInputState& input = Input();
    if (input.IsMiddleMouseButtonDown()) {
        if (!FDragging) {
            FDragging = true;
            FAnchorX = input.MouseX;
            FAnchorY = input.MouseY;
            FYawAtDragStart = YawInDeg;
            FPitchAtDragStart = PitchInDeg;
        } else {
            const float w = FRecorder && FRecorder->ScreenWidth() > 0 ? FRecorder->ScreenWidth() : 1.0f;
            const float h = FRecorder && FRecorder->ScreenHeight() > 0 ? FRecorder->ScreenHeight() : 1.0f;
            // During a drag, yaw and pitch follow the mouse from the values stored when it began,
            // and the yaw and pitch speeds are not applied until the button is released.
            YawInDeg = FYawAtDragStart + (input.MouseX - FAnchorX) / w * p.RotationBoutonSouris_AngleParEcran;
            PitchInDeg = FPitchAtDragStart - (input.MouseY - FAnchorY) / h * p.RotationBoutonSouris_AngleParEcran;
        }
    } else {
        FDragging = false;
        YawInDeg += FYawSpeed * dt;
        PitchInDeg += FPitchSpeed * dt;
    }
    YawInDeg = WrapHeading(YawInDeg);
    // Keeps the view off the vertical, where its ground part vanishes and the side vector below
    // would have no direction. std::clamp lets a NaN through, so a non-finite pitch is first
    // replaced by level.
    PitchInDeg = std::clamp(std::isfinite(PitchInDeg) ? PitchInDeg : 90.0f, 1.0f, 179.0f);

    // With CommeUnAvion on, forward motion follows the pitch and can climb or dive. Otherwise it
    // stays horizontal.
    const TD3DVector forward = DirectionFromAngles(YawInDeg, CommeUnAvion ? PitchInDeg - 90 : 0);
    TD3DVector side = Side(forward);
    side.z = 0;
    // A pitched forward vector has a ground part shorter than 1. At a pitch of 30 it is 0.5, and
    // without normalising the camera would move sideways at half speed.
    VecNormalize(side);
    TD3DVector m{0, 0, 0};
    VecAddScaled(m, forward, FForwardSpeed * dt);
    VecAddScaled(m, side, FSideSpeed * dt);
    TD3DVector pos{PositionToFollow_X + m.x, PositionToFollow_Y + m.y, m.z};
    // The climb goes into the height together with the zoom, so the property's bounds limit both.
    DistanceHauteur = std::clamp(DistanceHauteur - FZoomSpeed * dt + m.z, std::min(p.ZoomMin, p.ZoomMax),
                                 std::max(p.ZoomMin, p.ZoomMax));
    // Ground height is read at the new position, so a camera set relative to the ground follows
    // the relief as it moves.
    pos.z = HauteurParRapportAuSol ? GroundHeight(pos) + DistanceHauteur : DistanceHauteur;
    FNavigator->SetPositionAndDirection(pos, DirectionFromAngles(YawInDeg, PitchInDeg - 90));
    if (FRecorder) FRecorder->Reset();
    SetFollowedPosition(pos);
}

// ======================================================================== curve follower
void TCameraMover_FollowCurve::AfterConstruction() {
    inherited::AfterConstruction();
    FCurve = XalNew<TBSplineCurve>();
}

void TCameraMover_FollowCurve::ReleaseResources() {
    XalFreeAndNil(FCurve);
    inherited::ReleaseResources();
}

// Advances Progress along the curve, where 0 is the start and 1 the end, then places the camera
// there looking along the tangent.
void TCameraMover_FollowCurve::Move() {
    if (!Playing || !FCurve) return;
    Progress += Speed * CameraEnvironment().StepInTurns();
    bool ended = false;
    if (!std::isfinite(Progress)) Progress = 0;
    if (FCurve->IsClosed()) {
        // Both ways round: a negative speed runs the loop backwards.
        Progress -= std::floor(Progress);
    } else if (Progress > 1) {
        Progress = 1;
        ended = true;
    } else if (Progress < 0) {
        // Backwards, an open curve ends at its start instead of leaving the spline.
        Progress = 0;
        ended = true;
    }
    if (FNavigator) {
        TD3DVector tangent = FCurve->GetDerivative(Progress);
        const TD3DVector point = FCurve->GetPoint(Progress);
        // A zero derivative gives no direction to look in, so only the position changes and the
        // camera keeps its current view.
        if (VecIsZero(tangent)) {
            FNavigator->SetPosition(point);
        } else {
            VecNormalize(tangent);
            FNavigator->SetPositionAndDirection(point, tangent);
        }
    }
    if (ended) {
        // Playing is cleared before the listener is told, so a listener that sets it again to
        // restart the curve is not overruled. The camera already stands at the end point by then.
        Playing = false;
        if (EndListener) EndListener->OnEnd(this);
    }
}

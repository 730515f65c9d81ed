#pragma once
// The game's player-driven cameras and the curve follower: the standard match camera (a point
// on the arena watched from behind at a zoom-dependent height and pitch), the top view (a
// followed point on the ground watched from a distance, kept above the terrain and inside a
// limiting volume), the follower (the top view locked on a group of units, handing over to the
// plain top view as soon as the player moves), the free camera, and the spline follower.
//
// Each player-driven mover turns the recorder's averaged inputs into forces, integrates its
// speeds with the friction law and the constants of its camera property, moves its followed
// point, places the camera and resets the recorder. dt is the previous step in nominal turns.

#include <string>

#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"
#include "platform/input/InputState.h"
#include "render/scene/movers/CameraMover.h"

class TBSplineCurve;
class TPointBoundingVolume;
class TCameraDynamicProperty;
class TXalSingleTableComponentWithInterpolation;

// Told when a curve follower reaches the end of an open curve.
class IIOnEnd {
public:
    virtual ~IIOnEnd() = default;
    virtual void OnEnd(TSuperXalObject* sender) = 0;
};

// Loads "Camera/CameraDynamicProperty" from a camera property file into an object of the
// caller's; the namespace "Camera" is unloaded, the object stays. Nil, after the data-error
// dialog naming `reporter`, when the file or the object is missing.
TCameraDynamicProperty* LoadCameraPropertyFile(const std::string& file, const TSuperXalObject* reporter);
// The table a curve bitmap describes (the first lit pixel of each column from the top); nil
// when the file is missing or unreadable.
TXalSingleTableComponentWithInterpolation* LoadCameraCurveTable(const std::string& file);

class TCameraMover_InGameTournament : public TSuperCameraMoverWithUtilitaire {
    XAL_CLASS(TCameraMover_InGameTournament, TSuperCameraMoverWithUtilitaire)
public:
    void ReleaseResources() override;
    // Loads the property and its two tables, then sets the recorder's edge zones.
    void Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                TInputFromUser_recorder* recorder, TXalViewport* viewport);
    // The property and tables replace the previous ones only when all three load.
    bool LoadProperty(const std::string& file);

    void Move() override;
    // The watched point; the camera gets there at the next move with input or a request.
    void PlaceOn(const TD3DVector& point) override { FWatched = point; }
    void SetTargetObject(float heading) override;
    void SetTargetPoint(const TD3DVector& point) override;

    const TD3DVector& WatchedPoint() const { return FWatched; }
    float Yaw() const { return FYaw; }
    float Pitch() const { return FPitch; }
    float ZoomLevel() const { return FZoom; }
    void SetYaw(float yaw) { FYaw = yaw; }
    void SetZoomLevel(float zoom) { FZoom = zoom; }
    TCameraDynamicProperty* Property() const { return FProperty; }

    // The mean ground height around a point: the point nine times, 36 points at r and 36 at r / 2.
    static float MeanGroundHeightAround(const TD3DVector& p, float r = 2000.0f);

private:
    TCameraDynamicProperty* FProperty = nullptr;  // owned
    TXalSingleTableComponentWithInterpolation* FHeightTable = nullptr;  // owned
    TXalSingleTableComponentWithInterpolation* FAngleTable = nullptr;   // owned
    float FForwardSpeed = 0, FSideSpeed = 0, FYawSpeed = 0, FZoomSpeed = 0;
    float FYaw = 0;
    float FZoom = 0;
    float FPitch = 0;
    TD3DVector FWatched{100, 100, 0};
    float FPendingHeading = 0;
    bool FHasPendingHeading = false;
    TD3DVector FPendingPoint;
    bool FHasPendingPoint = false;
    TD3DVector FGroundDirection{1, 0, 0};
};

class TCameraMover3DVueDuDessus : public TSuperCameraMoverWithUtilitaire {
    XAL_CLASS(TCameraMover3DVueDuDessus, TSuperCameraMoverWithUtilitaire)
public:
    void ReleaseResources() override;
    void Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                TInputFromUser_recorder* recorder, TXalViewport* viewport);
    // Remembers the name; the new property replaces the previous one only when it loads.
    bool LoadCameraProperty(const std::string& file);

    void Move() override;
    void ActiveChanged() override;
    void PlaceOn(const TD3DVector& point) override;
    void Restart() override;
    TD3DVector GetTargetPosition() override { return GetFollowedPosition(); }

    virtual void SetPosition2DToFollow(const TD3DVector& point);
    virtual bool TakeInitialPosition();
    virtual void UpdateYawSpeed(bool anyButton);
    virtual float TerrainHeightAround(const TD3DVector& p, float r);
    virtual TD3DVector GetFollowedPosition();
    virtual void SetFollowedPosition(const TD3DVector& p);

    void SetLimiter(TPointBoundingVolume* limiter) { FLimiter = limiter; }
    void SetUseLimiter(bool use) { FUseLimiter = use; }
    TCameraDynamicProperty* GetCameraDynamicProperty() const { return FProperty; }
    void SetCameraDynamicProperty(TCameraDynamicProperty* p);
    int WaitCounter() const { return FWaitCounter; }
    float Lift() const { return FLift; }
    const std::string& PropertyFile() const { return FPropertyFile; }

    float PositionToFollow_X = 0;
    float PositionToFollow_Y = 0;
    float DistanceZoom = 0;
    float PitchInDeg = 0;
    float YawInDeg = 0;

protected:
    // The radius of the terrain samples.
    float SmoothingRadius() const;
    // The height of p, eased from h0 toward the terrain under it over half a second going up
    // and a second going down.
    float SmoothedHeight(const TD3DVector& p, float h0);
    // Raises the camera by the lift it needs to stay AltitudeCameraMin above the terrain.
    void KeepAboveTerrain(TD3DVector& camera);
    // Zoom force from keys and wheel, the pull back toward the default, and the speed step.
    void UpdateZoomSpeed(bool zoomLock);
    void MiddleButtonRotation(const platform::TInputState& input);
    // DistanceZoom from the zoom speed; answers the zoom factor that scales the other motions.
    float UpdateDistanceZoom(float dt);
    // Reload when asked, then the activation wait; false when this move is skipped.
    bool PrepareMove();
    void ResetSpeeds();

    TCameraDynamicProperty* FProperty = nullptr;  // owned
    float FFollowedZ = 0;
    float FLift = 0;
    std::string FPropertyFile;
    float FForwardSpeed = 0, FSideSpeed = 0, FYawSpeed = 0, FZoomSpeed = 0;
    TPointBoundingVolume* FLimiter = nullptr;  // not owned
    bool FUseLimiter = true;
    bool FDragging = false;
    float FAnchorX = 0, FAnchorY = 0;
    float FYawAtDragStart = 0;
    bool FPlaced = false;
    int FWaitCounter = 0;
};

class TCameraMoverSuiveur;

// The units a follower watches: each one that leaves hands the camera over.
class TFormationListCameraMoverSuiveur : public TFormationListBase {
    XAL_CLASS(TFormationListCameraMoverSuiveur, TFormationListBase)
public:
    void OnRemove(TKillableXalObject* member) override;
    TCameraMoverSuiveur* Follower = nullptr;
};

class TCameraMoverSuiveur : public TCameraMover3DVueDuDessus {
    XAL_CLASS(TCameraMoverSuiveur, TCameraMover3DVueDuDessus)
public:
    void ReleaseResources() override;
    void Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                TInputFromUser_recorder* recorder, TXalViewport* viewport, TCameraMover3DVueDuDessus* inner);

    void Move() override;
    void PlaceOn(const TD3DVector& point) override;
    TD3DVector GetFollowedPosition() override;
    float TerrainHeightAround(const TD3DVector& p, float r) override;

    void FollowUnit(TKillableXalObject* unit);
    TKillableXalObject* GetFollowedUnit() const;
    TFormationListCameraMoverSuiveur* Units() const { return FUnits; }
    TCameraMover3DVueDuDessus* InnerMover() const { return FInner; }
    void SetInnerMover(TCameraMover3DVueDuDessus* inner) { FInner = inner; }
    const TD3DVector& LastPlacedPoint() const { return FLastPlaced; }
    // A unit left the list.
    void UnitRemoved();

private:
    void HandOver();

    TFormationListCameraMoverSuiveur* FUnits = nullptr;  // owned
    TCameraMover3DVueDuDessus* FInner = nullptr;         // not owned
    TD3DVector FLastPlaced;
};

class TCameraMoverFreeflyLike : public TSuperCameraMoverWithUtilitaire {
    XAL_CLASS(TCameraMoverFreeflyLike, TSuperCameraMoverWithUtilitaire)
public:
    void ReleaseResources() override;
    void Create(TSuperCameraNavigatorWithMover* navigator, const std::string& propertyFile,
                TInputFromUser_recorder* recorder, TXalViewport* viewport);
    bool LoadCameraProperty(const std::string& file);

    void Move() override;
    void ActiveChanged() override;
    TD3DVector GetTargetPosition() override { return GetFollowedPosition(); }

    virtual bool TakeInitialPosition();
    virtual void UpdateYawSpeed(float input);
    virtual float GroundHeight(const TD3DVector& p);
    virtual TD3DVector GetFollowedPosition();
    virtual void SetFollowedPosition(const TD3DVector& p);

    bool GetHauteurParRapportAuSol() const { return HauteurParRapportAuSol; }
    // Converts DistanceHauteur between a height above the ground and an absolute height.
    void SetHauteurParRapportAuSol(bool value);
    TCameraDynamicProperty* GetCameraDynamicProperty() const { return FProperty; }
    void SetCameraDynamicProperty(TCameraDynamicProperty* p);

    bool CommeUnAvion = false;
    bool HauteurParRapportAuSol = true;
    float PositionToFollow_X = 0;
    float PositionToFollow_Y = 0;
    float DistanceHauteur = 0;
    float PitchInDeg = 0;
    float YawInDeg = 0;

private:
    TCameraDynamicProperty* FProperty = nullptr;  // owned
    float FFollowedZ = 0;
    std::string FPropertyFile;
    float FForwardSpeed = 0, FSideSpeed = 0, FYawSpeed = 0, FPitchSpeed = 0, FZoomSpeed = 0;
    int FWaitCounter = 0;
    bool FDragging = false;
    float FAnchorX = 0, FAnchorY = 0;
    float FYawAtDragStart = 0, FPitchAtDragStart = 0;
};

class TCameraMover_FollowCurve : public TSuperCameraMover {
    XAL_CLASS(TCameraMover_FollowCurve, TSuperCameraMover)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // An open curve ends at either end (telling the listener once); a closed one wraps both ways.
    void Move() override;
    void Stop() { Playing = false; }

    TBSplineCurve* Curve() const { return FCurve; }
    float Progress = 0;
    float Speed = 0;  // progress per nominal turn
    bool Playing = false;
    IIOnEnd* EndListener = nullptr;

private:
    TBSplineCurve* FCurve = nullptr;  // owned
};

#pragma once
// The camera of the game's 3D scenes: owns one of each camera mover, starts on the standard
// match camera, feeds the input recorder from the input dispatch while it may move, keeps the
// derived camera vectors the rest of the game reads, and offers two notifications through which
// data remembers a unit's position and later sends the camera there. One instance at a time is
// the library's game navigator.

#include <memory>

#include "render/scene/movers/CameraMover.h"
#include "render/scene/RenderSceneImports.h"

class TAnimCameraPlayer;
class TPointBoundingVolume;
class TCameraMover_FollowCurve;
class TCameraMover_InGameTournament;
class TCameraMover3DVueDuDessus;
class TCameraMoverSuiveur;
class TCameraMoverFreeflyLike;
class TInputFromUser_recorder;
class TXalNotifyEventObject_WithEvent;

class TCameraNavigator : public TSuperCameraNavigatorWithMover {
    XAL_CLASS(TCameraNavigator, TSuperCameraNavigatorWithMover)
public:
    // The property files of the movers.
    static constexpr const char* kStandardFile = "DataLight\\GlobalParam\\CameraMetaData.qdl";
    static constexpr const char* kVuDuDessusFile = "DataLight\\GlobalParam\\CameraMetaDataVuDuDessus.qdl";
    static constexpr const char* kSuiveurFile = "DataLight\\GlobalParam\\CameraMetaDataSuiveur.qdl";
    static constexpr const char* kFreeflyFile = "DataLight\\GlobalParam\\CameraMetaDataFreeflyLike.qdl";
    static constexpr const char* kRecorderName = "DefaultInput/InputFromUser_Recorder";

    TCameraNavigator();
    // The camera at (100, 100, 100) looking along +x, z up, a field of view of 0.5, clipping
    // 1 to 1000.
    TCameraNavigator(float screenWidth, TXalViewport* viewport, float screenHeight);
    // Takes the recorder, creates the movers on the standard camera, becomes the main navigator.
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Refreshes the derived vectors and YawInDeg, and tells the picking the camera moved.
    void ViewChanged() override;
    // The input dispatch's call: one recorder sample while the camera may move.
    void OnUserInput();
    // Given to the top view and the follower.
    void SetLimiter(TPointBoundingVolume* limiter);
    // A map's scene description names a mover of its own: the navigator's mover of the same
    // kind becomes the current one (a top view placed on the description's followed point when
    // it names one). Nil, or a kind the navigator lacks, keeps the current mover; answers the
    // mover now current.
    TSuperCameraMover* TakeMapCameraMover(TSuperXalObject* description);
    // The navigator's own mover of the kind a description names (nil for nil or a kind it lacks),
    // left as it is: data names movers of its own, which no navigator drives.
    TSuperCameraMover* MoverOfKind(const TSuperXalObject* description) const;
    TPointBoundingVolume* GetLimiter() const { return FLimiter; }

    TCameraMover_InGameTournament* GetStandardCameraMover() const { return FStandard; }
    TCameraMover_FollowCurve* GetCurveCameraMover() const { return FCurve; }
    TCameraMoverSuiveur* GetSuiveurCameraMover() const { return FSuiveur; }
    TCameraMover3DVueDuDessus* GetVuDuDessusCameraMover() const { return FVuDuDessus; }
    TAnimCameraPlayer* GetAnimCameraPlayer() const { return FAnimPlayer; }
    TCameraMoverFreeflyLike* GetFreeflyLikeCameraMover() const { return FFreefly; }
    TInputFromUser_recorder* GetRecorder() const { return FRecorder; }
    TXalNotifyEventObject_WithEvent* GetNotifyPositionEvent() const { return FNotifyPositionEvent; }
    TXalNotifyEventObject_WithEvent* GetSetCameraToNofiyedPositionEvent() const { return FSetCameraEvent; }
    float GetYawInDeg() const { return FYawInDeg; }

    const TD3DVector& GroundDirection() const { return FGroundDirection; }
    const TD3DVector& RightVector() const { return FRight; }
    bool HasRememberedPosition() const { return FHasRemembered; }
    const TD3DVector& RememberedPosition() const { return FRemembered; }

    // The notifications' work: remember the position of the mobile a parameter stands for;
    // send the current mover to the remembered position.
    void NotifyPosition(TSuperXalObject* parameter);
    void SetCameraToNotifiedPosition();

private:
    void OnNotifyPosition(TSuperXalObject* sender, int32_t value);
    void OnSetCameraToNotifiedPosition(TSuperXalObject* sender, int32_t value);
    void RefreshVectors();

    float FScreenWidth = 640, FScreenHeight = 480;
    TD3DVector FPosition, FDirection{1, 0, 0}, FGroundDirection{1, 0, 0}, FRight{0, 1, 0}, FUpVector{0, 0, 1};
    TCameraMover_InGameTournament* FStandard = nullptr;
    TCameraMover_FollowCurve* FCurve = nullptr;
    TCameraMoverSuiveur* FSuiveur = nullptr;
    TCameraMover3DVueDuDessus* FVuDuDessus = nullptr;
    TAnimCameraPlayer* FAnimPlayer = nullptr;
    TCameraMoverFreeflyLike* FFreefly = nullptr;
    TInputFromUser_recorder* FRecorder = nullptr;
    bool FOwnsRecorder = false;
    float FYawInDeg = 0;
    TPointBoundingVolume* FLimiter = nullptr;  // not owned
    TXalNotifyEventObject_WithEvent* FNotifyPositionEvent = nullptr;
    TXalNotifyEventObject_WithEvent* FSetCameraEvent = nullptr;
    TD3DVector FRemembered;
    bool FHasRemembered = false;
    // The registration through which the input dispatch calls OnUserInput.
    std::unique_ptr<IICameraInputRegistration> FInputRegistration;
};

// The game navigator, nil when none exists.
TCameraNavigator* GameCameraNavigator();

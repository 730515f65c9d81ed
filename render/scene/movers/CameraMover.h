#pragma once
// What moves a camera: a navigator with a mover asks its current mover to move the camera once
// per frame, before the scene is drawn. Movers are exchangeable behaviours; exactly one of a
// navigator's movers is active at a time.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/CameraDynamicProperty.h"

class TSuperCameraMover;
class TInputFromUser_recorder;
class TXalNotifyEventObject_WithEvent;
class TXalViewport;

class TSuperCameraNavigatorWithMover : public TSuperCameraNavigator {
    XAL_CLASS(TSuperCameraNavigatorWithMover, TSuperCameraNavigator)
public:
    using TSuperCameraNavigator::TSuperCameraNavigator;
    // Nothing when it is already the current mover; otherwise the old one is deactivated first.
    void SetCameraMover(TSuperCameraMover* mover);
    TSuperCameraMover* GetCameraMover() const { return FCameraMover; }
    // The mover's target when a mover is set.
    TD3DVector GetTargetPosition() const override;
    // The mover moves the camera, when one is set and CanMove is on.
    void BeforeRender() override;
    void RestartMover();

    bool CanMove = false;

private:
    TSuperCameraMover* FCameraMover = nullptr;  // not owned
};

class TSuperCameraMover : public TSuperXalObject {
    XAL_CLASS(TSuperCameraMover, TSuperXalObject)
public:
    // The base sets the ready flag.
    virtual void ActiveChanged() { FReady = true; }
    // The camera position in the base.
    virtual TD3DVector GetTargetPosition();
    virtual void Move() {}
    virtual void PlaceOn(const TD3DVector& point) { (void)point; }
    // A heading (degrees) to look along at the next move.
    virtual void SetTargetObject(float heading) { (void)heading; }
    virtual void SetTargetPoint(const TD3DVector& point) { (void)point; }
    virtual void Restart() {}
    // Keeps the navigator.
    virtual void CreateForNavigator(TSuperCameraNavigatorWithMover* navigator) { FNavigator = navigator; }

    // Nothing when unchanged; otherwise the flag, ready cleared, then ActiveChanged.
    void SetActive(bool state);
    bool IsActive() const { return FActive; }
    bool IsReady() const { return FReady; }
    // Makes this mover the navigator's current mover.
    void Activate();
    TSuperCameraNavigatorWithMover* Navigator() const { return FNavigator; }

    bool ShouldReloadCameraProperty = false;

protected:
    bool FReady = false;
    bool FActive = false;
    TSuperCameraNavigatorWithMover* FNavigator = nullptr;
};

// A mover driven by the player: it reads the input recorder and projects through the viewport.
class TSuperCameraMoverWithUtilitaire : public TSuperCameraMover {
    XAL_CLASS(TSuperCameraMoverWithUtilitaire, TSuperCameraMover)
public:
    void ReleaseResources() override;
    // Keeps them and creates the Activate notification.
    void Create(TSuperCameraNavigatorWithMover* navigator, TInputFromUser_recorder* recorder, TXalViewport* viewport);

    static void ApplyFriction(float& v, float dt, float fluid, float solid, float force) {
        CameraApplyFriction(v, dt, fluid, solid, force);
    }

    TInputFromUser_recorder* Recorder() const { return FRecorder; }
    TXalViewport* Viewport() const { return FViewport; }
    // Its notification makes this mover the current one, so data can switch cameras by event.
    TXalNotifyEventObject_WithEvent* GetActivateEvent() const { return FActivateEvent; }

protected:
    TXalViewport* FViewport = nullptr;
    TInputFromUser_recorder* FRecorder = nullptr;

private:
    void OnActivateNotified(TSuperXalObject* sender, int32_t value);
    TXalNotifyEventObject_WithEvent* FActivateEvent = nullptr;  // owned
};

// Headings in [−180, 180).
float WrapHeading(float degrees);

/*
 * Connects a camera navigator to the mover that drives it. Before each render the navigator calls
 * its current mover's Move, provided CanMove is on. SetCameraMover is the one place where the
 * mover changes: Activate and the activation event both lead there, and it calls SetActive on the
 * old and the new mover, which in turn runs ActiveChanged.
 */
#include "render/scene/movers/CameraMover.h"

#include <cmath>

#include "foundation/object/XalNotifyEventObject.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperCameraNavigatorWithMover)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperCameraMover)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperCameraMoverWithUtilitaire)
// Bases of the movers: data names the movers themselves.
XAL_MARK_INTERNAL(TSuperCameraMover)
XAL_MARK_INTERNAL(TSuperCameraMoverWithUtilitaire)

void TSuperCameraNavigatorWithMover::BindProperties(TPropertyBinder<TSuperCameraNavigatorWithMover>& b) {
    b.prop("CameraMover", &TSuperCameraNavigatorWithMover::GetCameraMover, &TSuperCameraNavigatorWithMover::SetCameraMover);
    b.prop("CanMove", &TSuperCameraNavigatorWithMover::CanMove);
}
void TSuperCameraMover::BindProperties(TPropertyBinder<TSuperCameraMover>& b) {
    b.prop("ShouldReloadCameraProperty", &TSuperCameraMover::ShouldReloadCameraProperty);
}
void TSuperCameraMoverWithUtilitaire::BindProperties(TPropertyBinder<TSuperCameraMoverWithUtilitaire>& b) {
    b.readonly("Activate", &TSuperCameraMoverWithUtilitaire::GetActivateEvent);
}

// Shifts by 180, takes the remainder and shifts back: 190 gives 370, then 10, then -170. fmod
// keeps the sign of its input, so -190 gives -10, which needs the added 360 to end at 170.
// Non-finite input gives 0.
float WrapHeading(float degrees) {
    if (!std::isfinite(degrees)) return 0;
    float y = std::fmod(degrees + 180.0f, 360.0f);
    if (y < 0) y += 360.0f;
    y -= 180.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which would leave 180,
    // outside the half-open range.
    return y >= 180.0f ? y - 360.0f : y;
}

// ---- navigator ----
void TSuperCameraNavigatorWithMover::SetCameraMover(TSuperCameraMover* mover) {
    if (mover == FCameraMover) return;
    if (FCameraMover) FCameraMover->SetActive(false);
    FCameraMover = mover;
    if (FCameraMover) FCameraMover->SetActive(true);
}

TD3DVector TSuperCameraNavigatorWithMover::GetTargetPosition() const {
    return FCameraMover ? FCameraMover->GetTargetPosition() : inherited::GetTargetPosition();
}

void TSuperCameraNavigatorWithMover::BeforeRender() {
    if (CanMove && FCameraMover) FCameraMover->Move();
}

void TSuperCameraNavigatorWithMover::RestartMover() {
    if (FCameraMover) FCameraMover->Restart();
}

// ---- movers ----
TD3DVector TSuperCameraMover::GetTargetPosition() { return FNavigator ? FNavigator->GetPosition() : kVecZero; }

void TSuperCameraMover::SetActive(bool state) {
    if (state == FActive) return;
    FActive = state;
    // Cleared before ActiveChanged, because the base version of that method sets it again.
    FReady = false;
    ActiveChanged();
}

void TSuperCameraMover::Activate() {
    if (FNavigator) FNavigator->SetCameraMover(this);
}

void TSuperCameraMoverWithUtilitaire::Create(TSuperCameraNavigatorWithMover* navigator, TInputFromUser_recorder* recorder,
                                             TXalViewport* viewport) {
    CreateForNavigator(navigator);
    FRecorder = recorder;
    FViewport = viewport;
    // A second Create keeps the existing event object, so pointers to it stay valid.
    if (!FActivateEvent)
        FActivateEvent = XalNew<TXalNotifyEventObject_WithEvent>(
            TXalNotifyEvent::Of<&TSuperCameraMoverWithUtilitaire::OnActivateNotified>(this));
}

void TSuperCameraMoverWithUtilitaire::OnActivateNotified(TSuperXalObject*, int32_t) { Activate(); }

void TSuperCameraMoverWithUtilitaire::ReleaseResources() {
    XalFreeAndNil(FActivateEvent);
    inherited::ReleaseResources();
}

/*
 * Builds the scene's camera navigator around one input recorder and a set of movers, one of which
 * drives the camera at a time. AfterConstruction secures the recorder first, because the
 * player-driven movers are created on it, then selects the standard mover and finally lets input
 * in. From there OnUserInput fills the recorder, the current mover turns the samples into camera
 * motion, and ViewChanged brings the cached vectors and outside listeners up to date. A map
 * description or a notification can switch the mover or move its point in between.
 * ReleaseResources undoes this, starting with the input.
 */
#include "render/scene/movers/CameraNavigator.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TourInfo.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "app/graphics/XalDirectXResolution.h"
#include "render/core/XalDirectX8Init.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/CameraEnvironment.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/InputFromUserRecorder.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCameraNavigator)

void TCameraNavigator::BindProperties(TPropertyBinder<TCameraNavigator>& b) {
    using N = TCameraNavigator;
    // The movers are exposed read-only because the navigator creates and frees them itself; a
    // replacement from outside would break that ownership.
    b.readonly("StandardCameraMover", &N::GetStandardCameraMover);
    b.readonly("CurveCameraMover", &N::GetCurveCameraMover);
    b.readonly("SuiveurCameraMover", &N::GetSuiveurCameraMover);
    b.readonly("VuDuDessusCameraMover", &N::GetVuDuDessusCameraMover);
    b.readonly("AnimCameraPlayer", &N::GetAnimCameraPlayer);
    b.readonly("FreeflyLikeCameraMover", &N::GetFreeflyLikeCameraMover);
    b.readonly("YawInDeg", &N::GetYawInDeg);
    b.readonly("NotifyPositionEvent", &N::GetNotifyPositionEvent);
    // The spelling is the registered property name, so a lookup by name has to use it exactly as
    // it stands.
    b.readonly("SetCameraToNofiyedPositionEvent", &N::GetSetCameraToNofiyedPositionEvent);
}

TCameraNavigator* GameCameraNavigator() { return RenderScene().CameraNavigator; }

// The viewport sits between the two sizes in the argument list: this is 640 wide, no viewport, 480
// high.
TCameraNavigator::TCameraNavigator() : TCameraNavigator(640, nullptr, 480) {}

TCameraNavigator::TCameraNavigator(float screenWidth, TXalViewport* viewport, float screenHeight)
    : TSuperCameraNavigatorWithMover({100, 100, 100}, {1, 0, 0}, {0, 0, 1}, 1, 1000, 0.5f, viewport),
      FScreenWidth(screenWidth),
      FScreenHeight(screenHeight) {}

void TCameraNavigator::AfterConstruction() {
    inherited::AfterConstruction();
    // The latest navigator built takes the global slot, even when another one still holds it.
    RenderScene().CameraNavigator = this;
    CanMove = true;
    // The cached vectors start from field defaults, so they are computed once here instead of
    // waiting for the first ViewChanged.
    RefreshVectors();

    TQDLDatabase* db = TQDLDatabase::Global();
    // A missing database, a missing object and an object of another class all end as nil and take
    // the fallback below. A recorder found here stays the database's and is not freed by the
    // navigator.
    FRecorder = db ? dynamic_cast<TInputFromUser_recorder*>(db->FindObject(kRecorderName)) : nullptr;
    if (!FRecorder) {
        // Every mover reads the recorder at each move: without the data's, a keyless one keeps
        // them working (no key counts, the edges and the wheel still do).
        // Appended to a named string: gcc 12 warns falsely of bounds when the sum of a temporary
        // string and a text is moved out.
        std::string message = "[";
        message += kRecorderName;
        message += "] n'est pas defini";
        ShowDataError(this, message);
        FRecorder = XalNew<TInputFromUser_recorder>();
        FOwnsRecorder = true;
    }
    // The screen size, per axis the larger of the asked one and the desktop's.
    float width = FScreenWidth, height = FScreenHeight;
    if (const TXalDirectX8Init* init = XalDirectX8Init())
        if (const TXalDirectXResolutionReadOnly* desktop = init->GetDesktopResolution()) {
            // Each axis is compared by itself: 1600 × 900 asked on a 1280 × 1024 desktop gives
            // 1600 × 1024.
            width = std::max(width, float(desktop->Width()));
            height = std::max(height, float(desktop->Height()));
        }
    // Without a device the recorder still has its 1 × 1 creation size, which would put the
    // mouse on the right and bottom edges everywhere.
    if (FRecorder->ScreenWidth() <= 1 && FRecorder->ScreenHeight() <= 1) FRecorder->SetScreenSize(width, height);

    TXalViewport* viewport = GetViewport();
    FStandard = XalNew<TCameraMover_InGameTournament>();
    FStandard->Create(this, kStandardFile, FRecorder, viewport);
    FCurve = XalNew<TCameraMover_FollowCurve>();
    FCurve->CreateForNavigator(this);
    FVuDuDessus = XalNew<TCameraMover3DVueDuDessus>();
    FVuDuDessus->Create(this, kVuDuDessusFile, FRecorder, viewport);
    FSuiveur = XalNew<TCameraMoverSuiveur>();
    // The follower receives the top view as its inner mover, so the top view has to be created
    // before it.
    FSuiveur->Create(this, kSuiveurFile, FRecorder, viewport, FVuDuDessus);
    FFreefly = XalNew<TCameraMoverFreeflyLike>();
    FFreefly->Create(this, kFreeflyFile, FRecorder, viewport);
    FAnimPlayer = XalNew<TAnimCameraPlayer>();
    FAnimPlayer->Create(this, viewport);

    SetCameraMover(FStandard);
    MakeMainNavigator();
    FNotifyPositionEvent =
        XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TCameraNavigator::OnNotifyPosition>(this));
    FSetCameraEvent = XalNew<TXalNotifyEventObject_WithEvent>(
        TXalNotifyEvent::Of<&TCameraNavigator::OnSetCameraToNotifiedPosition>(this));
    // The input dispatch of the interface calls OnUserInput from now on, when there is one.
    if (auto reg = RenderSceneImports().RegisterCameraInput) FInputRegistration = reg(this);
}

void TCameraNavigator::ReleaseResources() {
    // Input is cut off first, so that no dispatch call reaches a recorder or mover being torn
    // down.
    FInputRegistration.reset();
    // The current mover is one of those freed below, so it is deselected before its object goes.
    SetCameraMover(nullptr);
    XalFreeAndNil(FStandard);
    XalFreeAndNil(FCurve);
    // The follower goes before the top view, to which it holds a pointer it does not own.
    XalFreeAndNil(FSuiveur);
    XalFreeAndNil(FVuDuDessus);
    XalFreeAndNil(FAnimPlayer);
    XalFreeAndNil(FFreefly);
    // Freed only when it is the fallback made in AfterConstruction, and after the movers that were
    // created on it.
    if (FOwnsRecorder) XalFree(FRecorder);
    FRecorder = nullptr;
    XalFreeAndNil(FNotifyPositionEvent);
    XalFreeAndNil(FSetCameraEvent);
    // A newer navigator may have taken the slot since; its registration must survive this one's
    // release.
    if (RenderScene().CameraNavigator == this) RenderScene().CameraNavigator = nullptr;
    inherited::ReleaseResources();
}

void TCameraNavigator::RefreshVectors() {
    FPosition = GetPosition();
    FDirection = GetDirection();
    FUpVector = GetUp();
    // Dropping z and normalising keeps the heading whatever the pitch: a direction of (0.6, 0,
    // -0.8) gives (1, 0, 0). The yaw below is taken from this vector, so tilting the camera leaves
    // it unchanged.
    FGroundDirection = {FDirection.x, FDirection.y, 0};
    VecNormalize(FGroundDirection);
    VecCross(FDirection, FUpVector, FRight);
    // The cross product of two unit vectors is shorter than 1 unless they are perpendicular, hence
    // the normalising.
    VecNormalize(FRight);
    FYawInDeg = VecHeadingDeg(FGroundDirection);
}

void TCameraNavigator::ViewChanged() {
    inherited::ViewChanged();
    // Refreshed before the notices below, so that whoever reacts to them reads vectors of the new
    // view.
    RefreshVectors();
    CameraEnvironment().CameraMoved();
    if (TTourInfo* info = TTourInfo::Global()) info->CameraMoved = true;
}

void TCameraNavigator::OnUserInput() {
    // While CanMove is false the sample is dropped, not kept for later.
    if (CanMove && FRecorder) FRecorder->Record();
}

// The limiter is not owned: it has to outlive its use here or be replaced through another call,
// nil included.
void TCameraNavigator::SetLimiter(TPointBoundingVolume* limiter) {
    FLimiter = limiter;
    if (FVuDuDessus) FVuDuDessus->SetLimiter(limiter);
    if (FSuiveur) FSuiveur->SetLimiter(limiter);
}

TSuperCameraMover* TCameraNavigator::MoverOfKind(const TSuperXalObject* description) const {
    if (dynamic_cast<const TCameraMover3DVueDuDessus*>(description)) return FVuDuDessus;
    if (dynamic_cast<const TCameraMoverSuiveur*>(description)) return FSuiveur;
    if (dynamic_cast<const TCameraMoverFreeflyLike*>(description)) return FFreefly;
    if (dynamic_cast<const TCameraMover_FollowCurve*>(description)) return FCurve;
    if (dynamic_cast<const TCameraMover_InGameTournament*>(description)) return FStandard;
    return nullptr;
}

TSuperCameraMover* TCameraNavigator::TakeMapCameraMover(TSuperXalObject* description) {
    // A nil description matches no kind, so the current mover stays and is the one answered.
    TSuperCameraMover* mover = MoverOfKind(description);
    if (mover) SetCameraMover(mover);
    auto* top = dynamic_cast<TCameraMover3DVueDuDessus*>(description);
    // A followed point of exactly (0, 0) counts as not given. One non-zero coordinate is enough:
    // (0, 50) places the top view there.
    if (top && FVuDuDessus && (top->PositionToFollow_X != 0 || top->PositionToFollow_Y != 0))
        FVuDuDessus->PlaceOn({top->PositionToFollow_X, top->PositionToFollow_Y, 0});
    return GetCameraMover();
}

void TCameraNavigator::NotifyPosition(TSuperXalObject* parameter) {
    TD3DVector p;
    // On failure the point remembered earlier, if any, stays valid; on success the new one
    // replaces it.
    if (!CameraEnvironment().GetMobilePosition(parameter, p)) return;
    FRemembered = p;
    FHasRemembered = true;
}

void TCameraNavigator::SetCameraToNotifiedPosition() {
    // The remembered point is not used up, so repeated notifications return to the same place. It
    // goes to whichever mover is current now, not the one that was current when it was stored.
    if (FHasRemembered && GetCameraMover()) GetCameraMover()->PlaceOn(FRemembered);
}

// The event's sender is itself the parameter whose position gets remembered; the integer is
// ignored.
void TCameraNavigator::OnNotifyPosition(TSuperXalObject* sender, int32_t) { NotifyPosition(sender); }
void TCameraNavigator::OnSetCameraToNotifiedPosition(TSuperXalObject*, int32_t) { SetCameraToNotifiedPosition(); }

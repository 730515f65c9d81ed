/*
 * Keeps a view controller, a projection controller and their product FCombined, which carries
 * world points to the screen. The setters hand a value to one controller and then call ViewChanged
 * or ProjectionChanged, which rebuild the product; after a change made directly on a controller,
 * FCombined stays old until something rebuilds it. Construction has two steps: the constructor
 * stores what was asked and AfterConstruction builds the controllers from it. Before that the
 * getters answer with stored or default values, but the setters, ApplyToDevice, RecomputeAll and
 * ScreenToWorld use the controllers without a null check.
 */
#include "render/scene/camera/SuperCameraNavigator.h"

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/camera/MatrixProjectionControler.h"
#include "render/scene/camera/MatrixViewControler.h"
#include "render/scene/camera/XalViewport.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperCameraNavigator)
void TSuperCameraNavigator::BindProperties(TPropertyBinder<TSuperCameraNavigator>& b) {
    using N = TSuperCameraNavigator;
    // The navigator makes and frees both controllers itself.
    b.readonly("Published_MatrixViewControler", &N::GetViewControler);
    b.readonly("Published_ProjectionMatrixControler", &N::GetProjectionControler);
    b.prop("LodFactor", &N::LodFactor);
    b.prop("Force_EveryTurnMatrixRecompute", &N::Force_EveryTurnMatrixRecompute);
    b.prop("CameraMiroir", &N::GetCameraMiroir, &N::SetCameraMiroir).stored(false);
    b.prop("FrontClipping", &N::GetFrontClipping, &N::SetFrontClipping).stored(false);
    b.prop("BackClipping", &N::GetBackClipping, &N::SetBackClipping).stored(false);
    b.prop("DirectXFOV", &N::GetDirectXFOV, &N::SetDirectXFOV).stored(false);
    b.prop("Aspect", &N::GetAspect, &N::SetAspect).stored(false);
    b.readonly("Info_Position", &N::GetInfo_Position);
    b.readonly("Info_Direction", &N::GetInfo_Direction);
    b.prop("DebugX", &N::GetDebugX, &N::SetDebugX).stored(false);
    b.prop("DebugY", &N::GetDebugY, &N::SetDebugY).stored(false);
    b.prop("DebugZ", &N::GetDebugZ, &N::SetDebugZ).stored(false);
}

namespace {

// Copies element by element with rows and columns kept in place, so nothing is transposed on the
// way to the device.
platform::TDeviceMatrix ToDevice(const TD3DMatrix& m) {
    platform::TDeviceMatrix d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d.M[i][j] = m.m[i][j];
    return d;
}

// One component of the row vector (p, 1) times m: j = 0 to 2 gives x, y, z and j = 3 gives w. Row
// 3 holds the translation, added whole because the point's own w is 1.
float Column(const TD3DMatrix& m, const TD3DVector& p, int j) {
    return p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

// Projected w at or below this: the point is at or behind the eye.
constexpr float kNearestW = 0.001f;

}  // namespace

TSuperCameraNavigator::TSuperCameraNavigator() = default;

// Only stores the values: CreateProjectionControler is virtual, and a call from a constructor
// would not reach a derived class's override.
TSuperCameraNavigator::TSuperCameraNavigator(const TD3DVector& position, const TD3DVector& direction,
                                             const TD3DVector& up, float frontClipping, float backClipping,
                                             float fieldOfView, TXalViewport* viewport)
    : FViewport(viewport),
      FAskedPosition(position),
      FAskedDirection(direction),
      FAskedUp(up),
      FAskedFront(frontClipping),
      FAskedBack(backClipping),
      FAskedFieldOfView(fieldOfView) {}

void TSuperCameraNavigator::AfterConstruction() {
    inherited::AfterConstruction();
    if (TOptionGraphic_Config* detail = CurrentGraphicDetail()) LodFactor = detail->LodFactor;
    FView = XalNew<TMatrixViewControler>(FAskedUp, FAskedPosition, FAskedDirection);
    float aspect = 0.75f;
    // Height over width, so 1024 × 768 gives 0.75. A missing viewport or a width of 0 keeps the
    // default and avoids the division by 0.
    if (FViewport && FViewport->dwWidth > 0) aspect = DivideSingle(float(FViewport->dwHeight), float(FViewport->dwWidth));
    FProjection = CreateProjectionControler(FAskedFront, FAskedBack, FAskedFieldOfView, aspect);
    // The new controllers have not passed through ViewChanged or ProjectionChanged, so the first
    // product is made here.
    ComputeCombined();
    CreateBoxTesteur();
}

// The global slots are emptied first, so CurrentCamera and MainCameraNavigator cannot return a
// navigator that is being torn down. The viewport is not freed here: the navigator only borrows
// it.
void TSuperCameraNavigator::ReleaseResources() {
    TRenderSceneContext& rs = RenderScene();
    if (rs.CurrentCamera == this) rs.CurrentCamera = nullptr;
    if (rs.MainNavigator == this) rs.MainNavigator = nullptr;
    ReleaseBoxTesteur();
    XalFreeAndNil(FProjection);
    XalFreeAndNil(FView);
    inherited::ReleaseResources();
}

// A derived camera overrides this to get another projection. The navigator takes ownership of the
// result and frees it in ReleaseResources.
TMatrixProjectionControler* TSuperCameraNavigator::CreateProjectionControler(float front, float back,
                                                                             float fieldOfView, float aspect) {
    return XalNew<TMatrixProjectionControler_Perspective>(front, back, fieldOfView, aspect);
}

void TSuperCameraNavigator::ComputeCombined() {
    if (!FView || !FProjection) return;
    // View, then projection.
    MatrixMultiply(FProjection->ProjectionMatrix(), FView->ViewMatrix(), FCombined);
}

void TSuperCameraNavigator::ViewChanged() { ComputeCombined(); }

// The product comes first, so FCombined already holds the new projection when the box tester is
// told.
void TSuperCameraNavigator::ProjectionChanged() {
    ComputeCombined();
    BoxTesteurProjectionChanged();
}

TD3DVector TSuperCameraNavigator::GetTargetPosition() const { return GetPosition(); }

// ---- reading ----

TD3DMatrix TSuperCameraNavigator::GetViewMatrix() const { return FView ? FView->ViewMatrix() : kIdentityMatrix; }
TD3DMatrix TSuperCameraNavigator::GetCameraMatrix() const {
    return FView ? FView->CameraMatrix() : kIdentityMatrix;
}
TD3DMatrix TSuperCameraNavigator::GetProjectionMatrix() const {
    return FProjection ? FProjection->ProjectionMatrix() : kIdentityMatrix;
}
TD3DVector TSuperCameraNavigator::GetPosition() const { return FView ? FView->Position() : FAskedPosition; }
// The controller normalizes its direction and up vectors, so once it exists these two return the
// normalized vectors and not the lengths that were passed in.
TD3DVector TSuperCameraNavigator::GetDirection() const { return FView ? FView->Direction() : FAskedDirection; }
TD3DVector TSuperCameraNavigator::GetUp() const { return FView ? FView->Up() : FAskedUp; }
std::string TSuperCameraNavigator::GetInfo_Position() const { return VecToText(GetPosition()); }
std::string TSuperCameraNavigator::GetInfo_Direction() const { return VecToText(GetDirection()); }

// ---- the view ----

void TSuperCameraNavigator::SetPosition(const TD3DVector& p) {
    FView->SetPosition(p);
    ViewChanged();
}

void TSuperCameraNavigator::SetDirection(const TD3DVector& d) {
    FView->SetDirection(d);
    ViewChanged();
}

void TSuperCameraNavigator::SetUp(const TD3DVector& u) {
    FView->SetUp(u);
    ViewChanged();
}

// One call instead of SetPosition and SetDirection saves a matrix inversion and a product, and no
// view with the new position and the old direction ever exists.
void TSuperCameraNavigator::SetPositionAndDirection(const TD3DVector& p, const TD3DVector& d) {
    FView->SetPositionAndDirection(p, d);
    ViewChanged();
}

bool TSuperCameraNavigator::GetCameraMiroir() const { return FView && FView->Mirror(); }

// The controller skips its own work when the flag is unchanged, but ViewChanged runs either way.
void TSuperCameraNavigator::SetCameraMiroir(bool mirror) {
    FView->SetMirror(mirror);
    ViewChanged();
}

// Goes through SetPosition with the other two coordinates kept, so the matrices follow the change.
void TSuperCameraNavigator::SetDebugX(float v) {
    TD3DVector p = GetPosition();
    p.x = v;
    SetPosition(p);
}

void TSuperCameraNavigator::SetDebugY(float v) {
    TD3DVector p = GetPosition();
    p.y = v;
    SetPosition(p);
}

void TSuperCameraNavigator::SetDebugZ(float v) {
    TD3DVector p = GetPosition();
    p.z = v;
    SetPosition(p);
}

// ---- the projection ----

float TSuperCameraNavigator::GetFrontClipping() const { return FProjection ? FProjection->FrontClipping() : FAskedFront; }
float TSuperCameraNavigator::GetBackClipping() const { return FProjection ? FProjection->BackClipping() : FAskedBack; }
float TSuperCameraNavigator::GetDirectXFOV() const {
    return FProjection ? FProjection->FieldOfView() : FAskedFieldOfView;
}
float TSuperCameraNavigator::GetAspect() const { return FProjection ? FProjection->Aspect() : 0.75f; }

// The controller returns false for a refused value; the product and the box tester are then left
// alone. With planes at 1 and 1000, a front of 1000 is refused because it must stay below the
// back.
void TSuperCameraNavigator::SetFrontClipping(float v) {
    if (FProjection->SetFrontClipping(v)) ProjectionChanged();
}

void TSuperCameraNavigator::SetBackClipping(float v) {
    if (FProjection->SetBackClipping(v)) ProjectionChanged();
}

void TSuperCameraNavigator::SetDirectXFOV(float v) {
    if (FProjection->SetFOV(v)) ProjectionChanged();
}

void TSuperCameraNavigator::SetAspect(float v) {
    if (FProjection->SetAspect(v)) ProjectionChanged();
}

// Both planes are checked together. Going from 1 and 1000 to 2000 and 5000 one at a time, front
// first, would fail, since 2000 is not below the old back plane of 1000.
void TSuperCameraNavigator::SetClippingPlanes(float front, float back) {
    if (FProjection->SetFrustum(front, back, FProjection->FieldOfView())) ProjectionChanged();
}

// ---- the device ----

void TSuperCameraNavigator::ApplyToDevice() {
    if (Force_EveryTurnMatrixRecompute) RecomputeAll();
    // Without a device wrapper no transform is set, yet the navigator still becomes the current
    // camera below.
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) {
        w->SetTransform(platform::kTransformProjection, ToDevice(FProjection->ProjectionMatrix()));
        w->SetTransform(platform::kTransformView, ToDevice(FView->ViewMatrix()));
    }
    RenderScene().CurrentCamera = this;
}

void TSuperCameraNavigator::MakeMainNavigator() { RenderScene().MainNavigator = this; }

// Both matrices must be fresh before the product is taken. ViewChanged and ProjectionChanged are
// not called, so overrides and the box tester hear nothing of this.
void TSuperCameraNavigator::RecomputeAll() {
    FProjection->Recompute();
    FView->Recompute();
    ComputeCombined();
}

// ---- projections ----

bool TSuperCameraNavigator::ProjectToScreen(const TD3DVector& p, TD3DVector& screen, float& w) const {
    w = Column(FCombined, p, 3);
    // This also keeps the division in ClipToScreen away from 0. On false, screen is left as it
    // was.
    if (w <= kNearestW) return false;
    ClipToScreen({Column(FCombined, p, 0), Column(FCombined, p, 1), Column(FCombined, p, 2)}, w, screen);
    return true;
}

bool TSuperCameraNavigator::ProjectToScreenWithBias(const TD3DVector& p, TD3DVector& screen, float& w,
                                                    float bias) const {
    w = Column(FCombined, p, 3);
    // With a bias of 0.01 the first limit is −0.009, so a w of −0.005 would pass it; the second
    // test stops it. With a bias of −0.5 the limit is 0.501, which keeps the biased w above 0 for
    // the division below.
    if (w <= kNearestW - bias || w <= 0) return false;
    // x and y are divided by the unbiased w, so the bias does not move the point on the screen.
    // The z of 0 is a filler, replaced below.
    TD3DVector clip{Column(FCombined, p, 0), Column(FCombined, p, 1), 0};
    ClipToScreen(clip, w, screen);
    // The caller gets the biased w back. The bias enters both parts of the depth: z = 9, w = 10
    // and a bias of 1 give 10 / 11, about 0.909, instead of 0.9.
    w += bias;
    screen.z = (bias + Column(FCombined, p, 2)) / w;
    return true;
}

// Maps −1 to 1 onto the viewport, with y turned over because pixels count downwards. In an 800 ×
// 600 viewport at 0, 0, clip (0.5, 0.5) with w = 1 gives x = 1.5 × 400 = 600 and y = 0.5 × 300 =
// 150. w must not be 0; without a viewport x and y come out as 0.
void TSuperCameraNavigator::ClipToScreen(const TD3DVector& clip, float w, TD3DVector& screen) const {
    const float x0 = FViewport ? float(FViewport->dwX) : 0, y0 = FViewport ? float(FViewport->dwY) : 0;
    const float width = FViewport ? float(FViewport->dwWidth) : 0, height = FViewport ? float(FViewport->dwHeight) : 0;
    screen.x = (clip.x / w + 1) * width / 2 + x0;
    screen.y = (1 - clip.y / w) * height / 2 + y0;
    screen.z = clip.z / w;
}

float TSuperCameraNavigator::GetProjectedW(const TD3DVector& p) const { return Column(FCombined, p, 3); }

// Leaves out both the division and the test on w, so points at or behind the eye come back too;
// the caller must check w before dividing.
void TSuperCameraNavigator::TransformHomogeneous(const TD3DVector& p, TD3DVector& xyz, float& w) const {
    xyz = {Column(FCombined, p, 0), Column(FCombined, p, 1), Column(FCombined, p, 2)};
    w = Column(FCombined, p, 3);
}

TD3DVector TSuperCameraNavigator::ScreenToWorld(const TD3DVector& screen) const {
    // Takes the two steps backwards, screen to camera space and then camera space to world,
    // without using FCombined.
    return FView->CameraToWorld(FProjection->ScreenToWorld(FViewport, screen));
}

float TSuperCameraNavigator::GetScreenScaleAtDepth(float depth) const {
    // The controller's scale is taken against half the viewport width: a scale of 1 in an 800
    // pixel wide viewport gives 400. Without a viewport the result is 0.
    return FProjection->GetScaleAtDepth(depth) * 0.5f * (FViewport ? float(FViewport->dwWidth) : 0);
}

TSuperCameraNavigator* CurrentCamera() { return RenderScene().CurrentCamera; }
TSuperCameraNavigator* MainCameraNavigator() { return RenderScene().MainNavigator; }

/*
 * Ties a decal hung under a mobile to its support, which writes the quad, and to a drawer, which
 * is switched with the mobile's visibility. InitSon creates the support, and until then position
 * and scale calls have nothing to act on. SetAnimation supplies the frames and creates the drawer.
 * The cursor yields a phase, and each Draw turns phase, colour and placement into one emit call on
 * the support.
 */
#include "render/world/decals/MobileSonNewDecal.h"

#include <algorithm>
#include <cmath>

#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"

XAL_IMPLEMENT_CLASS(TMobileSonNewDecal)
XAL_IMPLEMENT_CLASS(TMobileSonNewDecal2D)
XAL_IMPLEMENT_CLASS(TMobileSonNewDecal3D)
XAL_MARK_INTERNAL(TMobileSonNewDecal)
XAL_MARK_INTERNAL(TMobileSonNewDecal2D)
XAL_MARK_INTERNAL(TMobileSonNewDecal3D)

void TMobileSonNewDecal::InitSon() {
    // An existing support is kept if this runs again. The filter is handed over here as well as in
    // FindTriangleExportFilter, so the two may run in either order.
    TMobileSon::InitSon();
    if (!FSupport) FSupport = XalNew<TSuperSupportForDecal>();
    FSupport->SetTriangleExportFilter(FFilter);
}

void TMobileSonNewDecal::InitSupport(TXalGraphicScene_3D* scene, float sizeX, float sizeY, float propCentreX,
                                     float propCentreY) {
    if (FSupport) FSupport->Init(scene, sizeX, sizeY, propCentreX, propCentreY);
}

void TMobileSonNewDecal::SetAnimation(TTextureAnimation* animation) {
    if (animation != FAnimation) {
        // The new reference is taken before the old one is dropped, and setting the same animation
        // again leaves the counts alone.
        if (animation) animation->AddRef();
        if (FAnimation) FAnimation->ReleaseRef();
        FAnimation = animation;
    }
    if (!FDrawer) FDrawer = XalNew<TVirtualDrawer_IIXalDrawable>(this);
    // Handler and active state are refreshed even for an unchanged animation; a nil animation
    // leaves the drawer without a handler.
    FDrawer->SetHandler(FAnimation ? FAnimation->GetDrawerHandler() : nullptr);
    FDrawer->SetActive(IsVisible());
}

void TMobileSonNewDecal::FindTriangleExportFilter() {
    FFilter = nullptr;
    // The walk starts at the father, so this decal is not a candidate itself, and it ends at the
    // first match or at the root.
    for (TMobile* m = GetFather(); m && !FFilter; m = m->GetFather())
        FFilter = dynamic_cast<IIXalTriangleExportFilterWithOutput*>(m);
    if (FSupport) FSupport->SetTriangleExportFilter(FFilter);
}

void TMobileSonNewDecal::SetXalPosition(const TD3DVector& p) {
    if (!FSupport) return;
    FSupport->TranslateX = p.x, FSupport->TranslateY = p.y, FSupport->TranslateZ = p.z;
}

TD3DVector TMobileSonNewDecal::GetXalPosition() {
    return FSupport ? TD3DVector{FSupport->TranslateX, FSupport->TranslateY, FSupport->TranslateZ} : kVecZero;
}

void TMobileSonNewDecal::SetCursor(float value) {
    // NaN reads as 0: a phase of NaN would pick no frame.
    FAnimationPosition = value > 0 ? std::min(value, kMaxCursor) : 0.0f;
    // A cursor of 2.75 gives phase 0.75, so each whole unit is one pass through the animation.
    FPhase = FAnimationPosition - std::floor(FAnimationPosition);
}

void TMobileSonNewDecal::SetScale(const TD3DVector& scale) {
    if (FSupport) FSupport->SetScale(scale);
}

TD3DVector TMobileSonNewDecal::GetScale() { return FSupport ? FSupport->GetScale() : kVecZero; }

void TMobileSonNewDecal::OnVisibilityChanged() {
    TMobileSon::OnVisibilityChanged();
    if (FDrawer) FDrawer->SetActive(IsVisible());
}

void TMobileSonNewDecal::ReleaseDecal() {
    // Both OnKill and ReleaseResources lead here, so the animation pointer is cleared to keep its
    // reference from being released twice.
    if (FAnimation) FAnimation->ReleaseRef();
    FAnimation = nullptr;
    FFilter = nullptr;
    if (FSupport) XalFreeAndNil(FSupport);
    if (FDrawer) FDrawer->SetActive(false);
    XalFreeAndNil(FDrawer);
}

void TMobileSonNewDecal::OnKill() {
    TMobileSon::OnKill();
    ReleaseDecal();
}

void TMobileSonNewDecal::ReleaseResources() {
    ReleaseDecal();
    TMobileSon::ReleaseResources();
}

void TMobileSonNewDecal2D::Draw(IIGeometryCache* cache) {
    (void)cache;
    TXalGraphicScene_3D* scene = FSupport ? FSupport->GetScene() : nullptr;
    TSuperCameraNavigator* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera || !FAnimation) return;
    TD3DVector position, screen;
    GetPosition(position);
    float w = 0;
    if (!scene->ProjectToScreen(position, screen, w, ZBias)) return;
    float scale = 1;
    if (Pure2D) {
        // Pure 2D sprites snap to half-pixel positions: x = 100.3 rounds to 100 and becomes 99.5.
        screen.x = std::nearbyint(screen.x) - 0.5f, screen.y = std::nearbyint(screen.y) - 0.5f;
        screen.z = 0, w = camera->GetFrontClipping();
    } else {
        // The scale needs the projected depth without its bias, so it is taken before the next
        // line may overwrite w.
        scale = camera->GetScreenScaleAtDepth(w - ZBias);
        if (NoZClipping) screen.z = 0, w = camera->GetFrontClipping();
    }
    const TCoupleObjetARendreTextureSmall* frame = FAnimation->GetFrameAt(FPhase);
    if (FSubdivisions < 2) FSupport->EmitScreenQuad(frame, screen, FColour, scale, w);
    else FSupport->EmitScreenQuadSubdivided(frame, screen, FSubdivisions, FColour, scale, w);
}

void TMobileSonNewDecal3D::Draw(IIGeometryCache* cache) {
    (void)cache;
    if (!FSupport || !FAnimation) return;
    const TCoupleObjetARendreTextureSmall* frame = FAnimation->GetFrameAt(FPhase);
    // The placement comes wholly from the mobile's matrix, so the scale passed on is a plain 1.
    const TD3DMatrix& m = GetMatrixRef();
    if (FSubdivisions < 2) FSupport->EmitQuad3D(frame, m, FColour, 1, LocalAnchor);
    else FSupport->EmitQuad3DSubdivided(frame, m, FSubdivisions, FColour, 1, LocalAnchor);
}

/*
 * Fits a model's box to a part of a camera's picture in two ways, each with a wrapper that reads
 * the camera and viewports and a static function that does the arithmetic on plain values. Both
 * static functions take the eight box corners into view space, measure their extent there and
 * derive scales from the share of the reference rectangle to fill. FitBoxWith returns whole
 * matrices, one to draw the model and one to lay its picture in the world, while
 * FitBoxInViewportWith returns a scale and a translation. No result is stored between calls.
 */
#include "render/world/shadows/BoundingBoxAjustCameraIsoMetrique.h"

#include <algorithm>
#include <cmath>

#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/shadows/RealTimeShadowRequester.h"

XAL_IMPLEMENT_CLASS(TBoundingBox_Ajust_CameraIsoMetrique)
XAL_MARK_INTERNAL(TBoundingBox_Ajust_CameraIsoMetrique)

namespace {
TBoundingBox_Ajust_CameraIsoMetrique::TRect IsoRectOf(const TXalViewport* v) {
    // A missing viewport gives the default 1 × 1 rectangle and a real one is at least 1 on each
    // side, because the fitting divides by the reference's sides.
    if (!v) return {};
    return {float(v->dwX), float(v->dwY), float(std::max<uint32_t>(1, v->dwWidth)), float(std::max<uint32_t>(1, v->dwHeight))};
}

TD3DMatrix IsoRotationOnly(const TD3DMatrix& m) {
    TD3DMatrix r = m;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
    return r;
}
}  // namespace

void TBoundingBox_Ajust_CameraIsoMetrique::FitBox(TXalViewport* viewport, const TD3DVector& min, const TD3DVector& max,
                                                  const TD3DMatrix& m, TD3DMatrix& fitted, TD3DMatrix& placement) {
    const TD3DMatrix view = FCamera ? FCamera->GetViewMatrix() : kIdentityMatrix;
    const float front = FCamera ? FCamera->GetFrontClipping() : 1.0f, back = FCamera ? FCamera->GetBackClipping() : 1.0f;
    FitBoxWith(view, front, back, IsoRectOf(FReference), IsoRectOf(viewport), min, max, m, fitted, placement);
}

void TBoundingBox_Ajust_CameraIsoMetrique::FitBoxWith(const TD3DMatrix& view, float front, float back,
                                                      const TRect& reference, const TRect& viewport,
                                                      const TD3DVector& min, const TD3DVector& max, const TD3DMatrix& m,
                                                      TD3DMatrix& fitted, TD3DMatrix& placement) {
    const float rw = viewport.Width / reference.Width, rh = viewport.Height / reference.Height;
    const float refCx = reference.X + reference.Width / 2, refCy = reference.Y + reference.Height / 2;
    const float cx = viewport.X + viewport.Width / 2, cy = viewport.Y + viewport.Height / 2;
    // Offset of the viewport's centre from the reference's, in units where the reference is 2 wide
    // and 2 high and y points up. A 400 × 300 viewport at (400, 0) in an 800 × 600 reference at
    // (0, 0) gives (0.5, 0.5).
    const TD3DVector o{(cx - refCx) * 2 / reference.Width, (refCy - cy) * 2 / reference.Height, (front + back) / 2};

    // The centre goes through m without its translation, and m's translation is then replaced by
    // the opposite of the result, which puts the box's centre on the world origin. The placement
    // adds c back.
    TD3DVector c;
    VecTransformNormal({(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}, m, c);
    TD3DMatrix m0 = m;
    m0.m[3][0] = -c.x, m0.m[3][1] = -c.y, m0.m[3][2] = -c.z;

    const TD3DMatrix toView = ShadowMatrixThen(m0, view);
    float lox = XAL_VERY_LARGE, hix = -XAL_VERY_LARGE, loy = XAL_VERY_LARGE, hiy = -XAL_VERY_LARGE;
    for (int k = 0; k < 8; ++k) {
        TD3DVector p;
        VecTransformPoint({k & 1 ? max.x : min.x, k & 2 ? max.y : min.y, k & 4 ? max.z : min.z}, toView, p);
        lox = std::min(lox, p.x), hix = std::max(hix, p.x);
        loy = std::min(loy, p.y), hiy = std::max(hiy, p.y);
    }
    // The floor of 1 keeps the scales below finite when the box is empty or seen edge-on.
    const float ex = std::max(1.0f, hix - lox), ey = std::max(1.0f, hiy - loy);

    TD3DMatrix camera;
    MatrixInverse(view, camera);
    // Scale and offset apply in view space, so the inverse view must come last: drawing with the
    // same view cancels it, and a box more than 1 wide ends up 2 * rw wide.
    fitted = ShadowMatrixThen(
        ShadowMatrixThen(ShadowMatrixThen(toView, MatrixScaling(2 * rw / ex, 2 * rh / ey, 1)), MatrixTranslationVec(o)),
        camera);

    // Half the diagonal of a square footprint: 4 × 4 gives 1.414 * 8 / 4 = 2.83. Other footprints
    // use the mean of their two sides.
    const float r = std::sqrt(2.0f) * ((max.x - min.x) + (max.y - min.y)) / 4;
    // The rows of the inverse view are the camera's axes and position, provided the view holds
    // only a rotation and a translation.
    const TD3DVector right{camera.m[0][0], camera.m[0][1], camera.m[0][2]};
    const TD3DVector up{camera.m[1][0], camera.m[1][1], camera.m[1][2]};
    const TD3DVector dir{camera.m[2][0], camera.m[2][1], camera.m[2][2]};
    const TD3DVector pos{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
    const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    TD3DVector turned;
    VecTransformNormal({0, -(max.z - min.z) / 2, 0}, IsoRotationOnly(view), turned);
    const float f = r * l - turned.z;
    placement = kIdentityMatrix;
    // The first two rows carry the measured extents, so a unit square under this matrix covers the
    // box as the camera sees it. The third stays as long as dir, leaving depth to the user of the
    // matrix.
    const TD3DVector rows[4] = {{ex * right.x, ex * right.y, ex * right.z},
                                {-ey * up.x, -ey * up.y, -ey * up.z},
                                dir,
                                {pos.x - f * dir.x + c.x, pos.y - f * dir.y + c.y, pos.z - f * dir.z + c.z}};
    for (int i = 0; i < 4; ++i) {
        placement.m[i][0] = rows[i].x;
        placement.m[i][1] = rows[i].y;
        placement.m[i][2] = rows[i].z;
    }
}

void TBoundingBox_Ajust_CameraIsoMetrique::FitBoxInViewport(const TD3DVector& min, const TD3DVector& max, float width,
                                                            float height, const TD3DMatrix& m, TD3DVector& scale,
                                                            TD3DVector& translation, bool uniform) {
    const TD3DMatrix view = FCamera ? FCamera->GetViewMatrix() : kIdentityMatrix;
    const float fov = FCamera ? FCamera->GetDirectXFOV() : 1.0f, aspect = FCamera ? FCamera->GetAspect() : 1.0f;
    FitBoxInViewportWith(view, fov, aspect, IsoRectOf(FReference), min, max, width, height, m, scale, translation,
                         uniform);
}

void TBoundingBox_Ajust_CameraIsoMetrique::FitBoxInViewportWith(const TD3DMatrix& view, float fieldOfView,
                                                                float aspect, const TRect& reference,
                                                                const TD3DVector& min, const TD3DVector& max,
                                                                float width, float height, const TD3DMatrix& m,
                                                                TD3DVector& scale, TD3DVector& translation,
                                                                bool uniform) {
    // Sizes are rounded to whole pixels and negative ones become 0, which gives a zero scale on an
    // axis where the box has some extent.
    const float w = float(std::max(0L, std::lround(width))), h = float(std::max(0L, std::lround(height)));
    const float rw = w / reference.Width, rh = h / reference.Height;
    const TD3DMatrix toView = ShadowMatrixThen(m, view);
    float lox = XAL_VERY_LARGE, hix = -XAL_VERY_LARGE, loy = XAL_VERY_LARGE, hiy = -XAL_VERY_LARGE;
    for (int k = 0; k < 8; ++k) {
        TD3DVector p;
        VecTransformPoint({k & 1 ? max.x : min.x, k & 2 ? max.y : min.y, k & 4 ? max.z : min.z}, toView, p);
        lox = std::min(lox, p.x), hix = std::max(hix, p.x);
        loy = std::min(loy, p.y), hiy = std::max(hiy, p.y);
    }
    // A box flat in view x or y fits any scale on that axis: it takes the other axis's, and a
    // point-sized box keeps the scale 1 rather than dividing by zero.
    const float ex = hix - lox, ey = hiy - loy;
    const float safeAspect = aspect > 0 ? aspect : 1.0f;
    const float kx = ex > 0 ? 2 * rw / (safeAspect * ex) : XAL_VERY_LARGE;
    const float ky = ey > 0 ? 2 * rh / ey : XAL_VERY_LARGE;
    if (uniform) {
        // The smaller factor wins so that the box fits on both axes: kx = 0.1 and ky = 0.2 give
        // 0.1, before the field of view multiplies it.
        float k = std::min(kx, ky);
        k = k >= XAL_VERY_LARGE ? 1.0f : k * fieldOfView;
        scale = {k, k, k};
    } else {
        const float sx = ex > 0 ? fieldOfView * 2 * rw / ex : 1.0f, sy = ey > 0 ? fieldOfView * 2 * rh / ey : 1.0f;
        scale = {sx, sy, 1};
    }
    TD3DMatrix inverse;
    MatrixInverse(m, inverse);
    TD3DVector centre;
    VecTransformPoint({w / 2, h / 2, 0}, inverse, centre);
    // The translation is meant to follow the scale. A box from 2 to 6 in x with scale 0.5 has its
    // centre at 4 * 0.5 = 2, so centre.x - 2 carries it onto the target point.
    translation = {centre.x - (min.x + max.x) / 2 * scale.x, centre.y - (min.y + max.y) / 2 * scale.y,
                   centre.z - (min.z + max.z) / 2 * scale.z};
}

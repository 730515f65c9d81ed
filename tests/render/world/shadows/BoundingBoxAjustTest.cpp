// Fitting a model's box into the generation camera's viewport.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/world/shadows/BoundingBoxAjustCameraIsoMetrique.h"
#include "render/world/shadows/RealTimeShadowRequester.h"

namespace {

using TRect = TBoundingBox_Ajust_CameraIsoMetrique::TRect;
// The fit goes through mid-depth (50000 units away): single precision leaves a few thousandths.
constexpr float kFitTolerance = 1e-2f;

// A camera at the origin looking along d, up z when it can.
TD3DMatrix IsoView(TD3DVector d) {
    VecNormalize(d);
    TD3DVector right, up;
    VecCross({0, 0, 1}, d, right);
    VecNormalize(right);
    VecCross(d, right, up);
    TD3DMatrix cam = kIdentityMatrix;
    const TD3DVector rows[3] = {right, up, d};
    for (int i = 0; i < 3; ++i) cam.m[i][0] = rows[i].x, cam.m[i][1] = rows[i].y, cam.m[i][2] = rows[i].z;
    TD3DMatrix view;
    MatrixInverse(cam, view);
    return view;
}

void ViewExtents(const TD3DMatrix& fitted, const TD3DMatrix& view, const TD3DVector& min, const TD3DVector& max,
                 TD3DVector& lo, TD3DVector& hi) {
    const TD3DMatrix toView = ShadowMatrixThen(fitted, view);
    lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 8; ++k) {
        TD3DVector p;
        VecTransformPoint({k & 1 ? max.x : min.x, k & 2 ? max.y : min.y, k & 4 ? max.z : min.z}, toView, p);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

TEST(BoundingBoxAjustTest, TheBoxFillsTheViewportAtMidDepth) {
    const TD3DMatrix view = IsoView({0.6f, -0.2f, -0.8f});
    const TD3DVector min{-50, -30, 0}, max{50, 30, 120};
    TD3DMatrix fitted, placement;
    const TRect whole{0, 0, 256, 256};
    TBoundingBox_Ajust_CameraIsoMetrique::FitBoxWith(view, 1, 100000, whole, whole, min, max, MatrixRotationZ(0.4f),
                                                     fitted, placement);
    TD3DVector lo, hi;
    ViewExtents(fitted, view, min, max, lo, hi);
    EXPECT_NEAR(lo.x, -1, kFitTolerance);
    EXPECT_NEAR(hi.x, 1, kFitTolerance);
    EXPECT_NEAR(lo.y, -1, kFitTolerance);
    EXPECT_NEAR(hi.y, 1, kFitTolerance);
    EXPECT_NEAR((lo.z + hi.z) / 2, 50000.5f, 1.0f);

    // A quarter viewport at the top right: half the size, centred half-way to the corner.
    TBoundingBox_Ajust_CameraIsoMetrique::FitBoxWith(view, 1, 100000, whole, {128, 0, 128, 128}, min, max,
                                                     MatrixRotationZ(0.4f), fitted, placement);
    ViewExtents(fitted, view, min, max, lo, hi);
    EXPECT_NEAR(lo.x, 0, kFitTolerance);
    EXPECT_NEAR(hi.x, 1, kFitTolerance);
    EXPECT_NEAR(lo.y, 0, kFitTolerance);
    EXPECT_NEAR(hi.y, 1, kFitTolerance);
    // The placement's third row is the camera's direction: the ground rectangle's height runs
    // along the sun.
    TD3DVector d{0.6f, -0.2f, -0.8f};
    VecNormalize(d);
    EXPECT_NEAR(placement.m[2][0], d.x, 1e-4f);
    EXPECT_NEAR(placement.m[2][2], d.z, 1e-4f);
}

}  // namespace

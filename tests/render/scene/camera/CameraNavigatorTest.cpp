/*
 * Checks the camera's matrices, its projection to the screen and back, its viewport and what it
 * sends to the device. Most cases build a navigator over an 800 by 600 viewport, change one input
 * and compare the matrices or projected points with values worked out by hand. The navigator reads
 * its size and aspect from the viewport and delegates to a view controller and a projection
 * controller, which some cases reach directly. Degenerate directions and unusable frustums get
 * cases of their own, because a single NaN in a matrix would spread to every point transformed by
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/core/NullDeviceWrapper.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/camera/MatrixProjectionControler.h"
#include "render/scene/camera/MatrixViewControler.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"

namespace {

// Infinity and NaN both fail this check, which a comparison against a limit would not guarantee,
// since NaN compares false with everything.
bool NavFinite(const TD3DMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// Takes the first three columns of a row. In the camera matrix row 0 is the right vector, which
// the view tests rely on.
TD3DVector NavRow(const TD3DMatrix& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// An isometric camera, as the interface's isometric navigators are.
class TNavIsoNavigator : public TSuperCameraNavigator {
public:
    using TSuperCameraNavigator::TSuperCameraNavigator;
    // Replaces only the projection controller; the view side stays that of the base class. The
    // casts to the perspective controller in the tests below are therefore valid only for cameras
    // made without iso.
    TMatrixProjectionControler* CreateProjectionControler(float front, float back, float fov, float aspect) override {
        return XalNew<TMatrixProjectionControler_IsoMetrique>(front, back, fov, aspect);
    }
};

// A viewport and a navigator over it, freed in the program's order (navigator first).
struct TNavCamera {
    // The offset is written to the viewport before the navigator is made over it. Each camera has
    // z as its up vector and clips from 1 to 2000, values the frustum test compares against.
    TNavCamera(TD3DVector position, TD3DVector direction, float fov = 0.8f, bool iso = false, uint32_t x = 0,
            uint32_t y = 0) {
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Viewport->dwX = x;
        Viewport->dwY = y;
        if (iso) Nav = XalNew<TNavIsoNavigator>(position, direction, kVecZ, 1.0f, 2000.0f, fov, Viewport);
        else Nav = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 1.0f, 2000.0f, fov, Viewport);
    }
    ~TNavCamera() {
        XalFree(Nav);
        XalFree(Viewport);
    }
    // The screen depth ScreenToWorld reads: the camera-space depth past the front plane.
    float DepthPastFront(const TD3DVector& p) const {
        // A point 250 units straight ahead with the front plane at 1 gives 249.
        TD3DVector c;
        VecTransformPoint(p, Nav->GetViewMatrix(), c);
        return c.z - Nav->GetFrontClipping();
    }
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Nav = nullptr;
};

}  // namespace

TEST(CameraProjection, AxisPointNearPlaneAndAspect) {
    TNavCamera cam({0, 0, 0}, {1, 0, 0}, 0.8f, false, 10, 20);
    TD3DVector s;
    float w = 0;
    // A point on the axis lands at the viewport's centre, half of 800 by 600 plus the offset:
    // (410, 320). The w returned is the depth along the view direction.
    ASSERT_TRUE(cam.Nav->ProjectToScreen({250, 0, 0}, s, w));
    EXPECT_NEAR(s.x, 10 + 400, 1e-3);
    EXPECT_NEAR(s.y, 20 + 300, 1e-3);
    EXPECT_FLOAT_EQ(w, 250);

    // At w = 0.001 the point is at the eye; just past it, projected.
    EXPECT_FALSE(cam.Nav->ProjectToScreen({0.001f, 0, 0}, s, w));
    // w is filled in even when the point is refused. The limit is far nearer than the front plane
    // at 1, so projecting does not clip against that plane.
    EXPECT_FLOAT_EQ(w, 0.001f);
    EXPECT_TRUE(cam.Nav->ProjectToScreen({0.0011f, 0, 0}, s, w));
    EXPECT_FALSE(cam.Nav->ProjectToScreen({-5, 0, 0}, s, w));

    // 800 × 600: aspect 0.75, and m11 = 0.75 m22.
    EXPECT_FLOAT_EQ(cam.Nav->GetAspect(), 0.75f);
    const TD3DMatrix p = cam.Nav->GetProjectionMatrix();
    EXPECT_FLOAT_EQ(p.m[0][0], 0.75f * p.m[1][1]);

    // Nearer than the front plane the scale is Scale itself.
    auto* persp = static_cast<TMatrixProjectionControler_Perspective*>(cam.Nav->GetProjectionControler());
    persp->SetScale(2);
    EXPECT_FLOAT_EQ(persp->GetScaleAtDepth(0.5f), 2);
    // Beyond the front plane the scale is divided by the depth, 2 / 4 = 0.5. At depth 0.5 the same
    // division would give 4, hence the limit checked just above.
    EXPECT_FLOAT_EQ(persp->GetScaleAtDepth(4), 0.5f);
}

TEST(CameraProjection, BiasedProjectionRefusesAPointAtOrBehindTheEye) {
    TNavCamera cam({0, 0, 0}, {1, 0, 0});
    TD3DVector s;
    float w = 0;
    // A bias above 0.001 used to let w ≤ 0 through to the division.
    EXPECT_FALSE(cam.Nav->ProjectToScreenWithBias({-0.005f, 0, 0}, s, w, 0.01f));
    // The depth is tested before the bias is added: 0 + 0.01 would pass the 0.001 limit, yet the
    // point is refused.
    EXPECT_FALSE(cam.Nav->ProjectToScreenWithBias({0, 0, 0}, s, w, 0.01f));
    ASSERT_TRUE(cam.Nav->ProjectToScreenWithBias({100, 10, 5}, s, w, 0.5f));
    EXPECT_FLOAT_EQ(w, 100.5f);
    TD3DVector plain;
    float pw = 0;
    ASSERT_TRUE(cam.Nav->ProjectToScreen({100, 10, 5}, plain, pw));
    // The bias changes only the w handed back, 100 + 0.5, and leaves the screen position where the
    // plain projection puts it.
    EXPECT_NEAR(s.x, plain.x, 1e-3);
    EXPECT_NEAR(s.y, plain.y, 1e-3);
    EXPECT_FALSE(cam.Nav->ProjectToScreenWithBias({0.0005f, 0, 0}, s, w, 0));
}

TEST(CameraProjection, ScreenToWorldInvertsTheProjection) {
    // The scale and offset columns apply to the perspective rows alone. The isometric rows vary
    // the field of view instead, from 1 to 300.
    const struct {
        const char* name;
        bool iso;
        float fov, scale, cx, cy;
    } rows[] = {
        {"perspective", false, 0.8f, 1, 0, 0},
        {"perspective zoomed and offset", false, 0.8f, 2, 0.1f, -0.05f},
        {"isometric F 1", true, 1, 1, 0, 0},
        {"isometric F 300", true, 300, 1, 0, 0},
    };
    // Each point lies in front of the camera used below, the nearest about 28.6 units deep, so
    // none is refused by the projection.
    const TD3DVector points[] = {{40, 3, 2}, {120, -30, 17}, {15, 0.5f, -1}, {300, 60, 40}};
    for (const auto& r : rows) {
        TNavCamera cam({-10, 5, 20}, {1, 0.2f, -0.3f}, r.fov, r.iso, 16, 8);
        if (!r.iso) {
            auto* p = static_cast<TMatrixProjectionControler_Perspective*>(cam.Nav->GetProjectionControler());
            p->SetScale(r.scale);
            p->SetCoinHG_X(r.cx);
            p->SetCoinHG_Y(r.cy);
            // The values were set on the controller behind the navigator's back, so the matrices
            // are recomputed before anything is projected.
            cam.Nav->RecomputeAll();
        }
        for (const TD3DVector& p : points) {
            TD3DVector s;
            float w = 0;
            ASSERT_TRUE(cam.Nav->ProjectToScreen(p, s, w)) << r.name;
            // The third component is the depth past the front plane, not the z or w that
            // ProjectToScreen returned; passing either of those would give another point.
            const TD3DVector back = cam.Nav->ScreenToWorld({s.x, s.y, cam.DepthPastFront(p)});
            // The tolerance grows with the distance from the origin, as float error does: about
            // 0.31 for the point (300, 60, 40).
            const float tol = 1e-3f * (1 + VecLength(p));
            EXPECT_NEAR(back.x, p.x, tol) << r.name;
            EXPECT_NEAR(back.y, p.y, tol) << r.name;
            EXPECT_NEAR(back.z, p.z, tol) << r.name;
        }
    }
}

TEST(CameraView, CameraTimesViewIsIdentityAndDegeneratePairsStayFinite) {
    TNavCamera cam({3, -4, 50}, {1, 1, -1});
    TD3DMatrix product;
    // Each matrix is the inverse of the other, so a change to how one is built must be matched in
    // the other.
    MatrixMultiply(cam.Nav->GetViewMatrix(), cam.Nav->GetCameraMatrix(), product);
    EXPECT_TRUE(MatricesNear(product, kIdentityMatrix, 1e-5f));

    // Looking straight down with z up: the image keeps the yaw it had.
    const TD3DVector rightBefore = NavRow(cam.Nav->GetCameraMatrix(), 0);
    // The direction is now parallel to the up vector, so their cross product is zero and gives no
    // right vector; the previous one is used instead.
    cam.Nav->SetDirection({0, 0, -1});
    const TD3DMatrix down = cam.Nav->GetCameraMatrix();
    ASSERT_TRUE(NavFinite(cam.Nav->GetViewMatrix()));
    EXPECT_TRUE(VecNear(NavRow(down, 0), rightBefore, 1e-5f));
    EXPECT_NEAR(VecDot(NavRow(down, 0), NavRow(down, 1)), 0, 1e-5);
    EXPECT_NEAR(VecLength(NavRow(down, 1)), 1, 1e-5);
    MatrixMultiply(cam.Nav->GetViewMatrix(), down, product);
    EXPECT_TRUE(MatricesNear(product, kIdentityMatrix, 1e-5f));

    // Pairs degenerate from the start, along each axis (±x made the matrix infinite).
    const TD3DVector axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const TD3DVector& a : axes) {
        // Direction and up are the same vector and there is no earlier right vector to keep, so
        // the controller has to pick one. Any unit vector perpendicular to the axis satisfies the
        // checks.
        auto* v = XalNew<TMatrixViewControler>(a, TD3DVector{1, 2, 3}, a);
        EXPECT_TRUE(NavFinite(v->ViewMatrix())) << VecToText(a);
        EXPECT_NEAR(VecLength(NavRow(v->CameraMatrix(), 0)), 1, 1e-5) << VecToText(a);
        EXPECT_NEAR(VecDot(NavRow(v->CameraMatrix(), 0), a), 0, 1e-5) << VecToText(a);
        XalFree(v);
    }
}

TEST(CameraView, MirrorSwapsTheRightVectorOnlyOnAChange) {
    TNavCamera cam({0, 0, 10}, {1, 0, 0});
    TMatrixViewControler* v = cam.Nav->GetViewControler();
    const TD3DVector right = NavRow(v->CameraMatrix(), 0);
    const int count = v->RecomputeCount();
    // Setting the value it already has costs no recompute; only a real change raises the count,
    // and by one.
    cam.Nav->SetCameraMiroir(false);
    EXPECT_EQ(v->RecomputeCount(), count);
    cam.Nav->SetCameraMiroir(true);
    EXPECT_EQ(v->RecomputeCount(), count + 1);
    TD3DVector flipped = NavRow(v->CameraMatrix(), 0);
    // VecNegate works in place, which is why the row is held in a variable that can be changed.
    VecNegate(flipped);
    EXPECT_TRUE(VecNear(flipped, right, 1e-6f));
    // A mirrored camera looking straight down is the mirror of the plain one.
    cam.Nav->SetDirection({0, 0, -1});
    flipped = NavRow(v->CameraMatrix(), 0);
    VecNegate(flipped);
    EXPECT_TRUE(VecNear(flipped, right, 1e-5f));
}

TEST(CameraProjection, UnusableFrustumsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Selects which setter a row goes through. Only the plane rows use both numbers; the others
    // leave b at 0.
    enum TChange { Planes, FieldOfView, Aspect };
    const struct {
        const char* name;
        TChange change;
        float a, b;
    } rows[] = {
        {"front equal to back", Planes, 100, 100},   {"front beyond back", Planes, 200, 100},
        {"front 0", Planes, 0, 100},                 {"front below 0", Planes, -1, 100},
        {"back NaN", Planes, 1, nan},                {"field of view 0", FieldOfView, 0, 0},
        {"field of view pi", FieldOfView, XAL_PI, 0}, {"field of view below 0", FieldOfView, -0.5f, 0},
        {"field of view NaN", FieldOfView, nan, 0},  {"aspect 0", Aspect, 0, 0},
        {"aspect NaN", Aspect, nan, 0},
    };
    for (const auto& r : rows) {
        TNavCamera cam({0, 0, 0}, {1, 0, 0});
        TMatrixProjectionControler* p = cam.Nav->GetProjectionControler();
        // Held by value, so the comparison at the end is with the matrix as it was before the
        // refused call.
        const TD3DMatrix before = cam.Nav->GetCombinedMatrix();
        const int changes = p->ChangeCount();
        if (r.change == Planes) cam.Nav->SetClippingPlanes(r.a, r.b);
        if (r.change == FieldOfView) cam.Nav->SetDirectXFOV(r.a);
        if (r.change == Aspect) cam.Nav->SetAspect(r.a);
        // A refused value must leave no trace: no counted change, the old parameters and the same
        // combined matrix.
        EXPECT_EQ(p->ChangeCount(), changes) << r.name;
        EXPECT_FLOAT_EQ(cam.Nav->GetFrontClipping(), 1) << r.name;
        EXPECT_FLOAT_EQ(cam.Nav->GetBackClipping(), 2000) << r.name;
        EXPECT_FLOAT_EQ(cam.Nav->GetDirectXFOV(), 0.8f) << r.name;
        EXPECT_FLOAT_EQ(cam.Nav->GetAspect(), 0.75f) << r.name;
        EXPECT_TRUE(MatrixEquals(before, cam.Nav->GetCombinedMatrix())) << r.name;
    }
    // A navigator made from such data keeps the defaults rather than a broken matrix.
    auto* nav = XalNew<TSuperCameraNavigator>(kVecZero, kVecX, kVecZ, 0.0f, 0.0f, 0.8f, nullptr);
    EXPECT_TRUE(NavFinite(nav->GetCombinedMatrix()));
    EXPECT_GT(nav->GetBackClipping(), nav->GetFrontClipping());
    XalFree(nav);
    // The isometric field of view is a half-height in world units: 300 is taken.
    TNavCamera iso({0, 0, 0}, {1, 0, 0}, 300, true);
    // The perspective camera refuses pi and above, so the range check has to depend on the kind of
    // projection.
    EXPECT_FLOAT_EQ(iso.Nav->GetDirectXFOV(), 300);
}

TEST(CameraViewport, EdgesCentreAndContainment) {
    auto* v = XalNew<TXalViewport>(800u, 600u);
    v->dwX = 10;
    v->dwY = 20;
    // The edges are the last pixels inside: 10 + 800 - 1 = 809 and 20 + 600 - 1 = 619.
    EXPECT_EQ(v->GetRight(), 809);
    EXPECT_EQ(v->GetBottom(), 619);
    EXPECT_TRUE(v->ContainsPointXY(810, 620, 0));  // one past the last pixel, both ends included
    EXPECT_FALSE(v->ContainsPointXY(810.5f, 300, 0));
    // The last argument widens the area: with a margin of 1, x may reach 811.
    EXPECT_TRUE(v->ContainsPointXY(810.5f, 300, 1));
    // Its x and y are inside; the negative depth alone rules it out.
    EXPECT_FALSE(v->ContainsProjectedPoint({100, 100, -0.1f}));
    // Offset plus half the size, with 0.5 as the middle of the depth range. The tolerance of 0
    // asks for exact values.
    EXPECT_TRUE(VecNear(v->GetCenter(), {410, 320, 0.5f}, 0));
    TXalViewport* copy = TXalViewport::CreateFrom(*v);
    EXPECT_EQ(copy->dwX, 10u);
    EXPECT_EQ(copy->dwHeight, 600u);
    XalFree(copy);
    XalFree(v);
}

TEST(CameraDevice, ApplyToDeviceSendsProjectionThenViewAndReleaseLeavesTheSlots) {
    TNullDeviceWrapper device;
    auto* full = XalNew<TXalViewportFullScreen>();
    EXPECT_EQ(full->dwWidth, 800u);
    EXPECT_EQ(full->dwHeight, 600u);
    auto* nav = XalNew<TSuperCameraNavigator>(TD3DVector{0, 0, 5}, kVecX, kVecZ, 1.0f, 500.0f, 0.8f, full);
    nav->MakeMainNavigator();
    // Drops what the setup has recorded, so that the two calls counted below come from
    // ApplyToDevice alone.
    device.Take();
    nav->ApplyToDevice();
    const std::vector<std::string> calls = device.Take();
    ASSERT_EQ(calls.size(), 2u);
    // Slot 3 is the projection and slot 2 the view. Only the start of the call is matched, as the
    // matrix values follow it.
    EXPECT_NE(calls[0].find("SetTransform(3"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("SetTransform(2"), std::string::npos) << calls[1];
    EXPECT_EQ(CurrentCamera(), nav);
    EXPECT_EQ(MainCameraNavigator(), nav);
    // A new mode: the full-screen viewport follows it.
    device.Init->ChangeMode(640, 480, 32, true, true);
    EXPECT_EQ(full->dwWidth, 640u);
    EXPECT_EQ(full->dwHeight, 480u);
    XalFree(nav);
    // Both globals hold plain pointers, so freeing the navigator has to clear them or later code
    // would reach a dead camera.
    EXPECT_EQ(CurrentCamera(), nullptr);
    EXPECT_EQ(MainCameraNavigator(), nullptr);
    XalFree(full);
}

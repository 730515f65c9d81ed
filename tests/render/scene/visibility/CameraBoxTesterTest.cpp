#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

namespace {

// A camera at `position` looking along `direction`, z up, clipping 1 to 1000, over 800 × 600.
struct TBoxCam {
    TBoxCam(TD3DVector position, TD3DVector direction) {
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Nav = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 1.0f, 1000.0f, 0.8f, Viewport);
    }
    ~TBoxCam() {
        XalFree(Nav);
        XalFree(Viewport);
    }
    TCameraBoundingBoxTesteur* Tester() const { return Nav->GetBoxTesteur(); }
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Nav = nullptr;
};

// Exact: does the box meet the region front < w < back, |x| ≤ w, |y| ≤ w of clip space? Each
// face of the box is clipped by the six planes (linear in world space); a frustum wholly
// inside the box meets no face, so a point of the frustum is tried too.
bool BoxMeetsFrustum(const TD3DMatrix& m, float front, float back, const TD3DVector& mn, const TD3DVector& mx) {
    auto clip = [&](const TD3DVector& p, int plane) {
        const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        switch (plane) {
            case 0: return w - front;
            case 1: return back - w;
            case 2: return w - x;
            case 3: return w + x;
            case 4: return w - y;
            default: return w + y;
        }
    };
    auto corner = [&](int i) {
        return Vec3Set((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
    };
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        std::vector<TD3DVector> poly;
        for (int k : f) poly.push_back(corner(k));
        for (int plane = 0; plane < 6 && !poly.empty(); ++plane) {
            std::vector<TD3DVector> out;
            for (size_t i = 0; i < poly.size(); ++i) {
                const TD3DVector& a = poly[i];
                const TD3DVector& b = poly[(i + 1) % poly.size()];
                const float da = clip(a, plane), db = clip(b, plane);
                if (da >= 0) out.push_back(a);
                if ((da >= 0) != (db >= 0)) {
                    TD3DVector p;
                    VecLerp(a, b, p, da / (da - db));
                    out.push_back(p);
                }
            }
            poly = out;
        }
        if (!poly.empty()) return true;
    }
    return false;
}

}  // namespace

TEST(CameraBoxTester, TableAgainstOneCamera) {
    TBoxCam cam({0, 0, 0}, {1, 0, 0});
    TCameraBoundingBoxTesteur* t = cam.Tester();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFront(), 1);
    EXPECT_EQ(t->GetBack(), 1000);
    struct TRow {
        const char* name;
        TD3DVector mn, mx;
        bool visible, partial;
    } rows[] = {
        {"wholly inside", {100, -1, -1}, {102, 1, 1}, true, false},
        {"behind", {-102, -1, -1}, {-100, 1, 1}, false, true},
        {"camera inside", {-1, -1, -1}, {1, 1, 1}, true, true},
        {"across the front plane, beside the eye", {-5, 0.05f, -3}, {1.5f, 3, 3}, true, true},
        {"before the front plane", {0.2f, -1, -1}, {0.8f, 1, 1}, false, true},
        {"across the window's side", {100, 30, -1}, {102, 200, 1}, true, true},
        {"off to the side", {100, 300, -1}, {102, 400, 1}, false, true},
        {"across the back plane", {990, -1, -1}, {1010, 1, 1}, true, true},
        {"wholly beyond the back plane", {1010, -1, -1}, {1020, 1, 1}, false, true},
    };
    for (const auto& r : rows) {
        bool v = !r.visible, p = !r.partial;
        t->TestBox(r.mn, r.mx, 0, v, p);
        EXPECT_EQ(v, r.visible) << r.name;
        EXPECT_EQ(p, r.partial) << r.name;
    }
    // The navigator's own test goes through its tester.
    bool v = false, p = true;
    cam.Nav->TestBox({100, -1, -1}, {102, 1, 1}, 0, v, p);
    EXPECT_TRUE(v);
    EXPECT_FALSE(p);
}

TEST(CameraBoxTester, WindowEdgeAndMargin) {
    TBoxCam cam({0, 0, 0}, {1, 0, 0});
    TCameraBoundingBoxTesteur* t = cam.Tester();
    const TD3DVector mn{100, 10, -1}, mx{102, 12, 1};
    bool v = false, p = false;
    t->TestBox(mn, mx, 0, v, p);
    ASSERT_TRUE(v);
    const float right = t->GetRectMaxX();
    using TS = TCameraBoundingBoxTesteur::TScreenPoint;
    // A window whose left edge is exactly the rectangle's right edge still sees it, partly.
    t->TestBoxInWindow(mn, mx, TS{right, 0}, TS{1, 1}, 0, v, p);
    EXPECT_TRUE(v);
    EXPECT_TRUE(p);
    t->TestBoxInWindow(mn, mx, TS{right + 0.05f, 0}, TS{1, 1}, 0, v, p);
    EXPECT_FALSE(v);
    t->TestBoxInWindow(mn, mx, TS{right + 0.05f, 0}, TS{1, 1}, 0.1f, v, p);
    EXPECT_TRUE(v) << "a margin of 0.1 takes in a box just outside";
    EXPECT_TRUE(p);
    // The tester's own window, as the scene sets it.
    t->SetScreenWindow(right + 0.05f, 0, 1, 1);
    t->TestBox(mn, mx, 0, v, p);
    EXPECT_FALSE(v);
    // A clipping change reaches the tester.
    cam.Nav->SetBackClipping(50);
    EXPECT_EQ(t->GetBack(), 50);
}

TEST(CameraBoxTester, OrientedBoxesAreJudgedByTheirCorners) {
    TBoxCam cam({0, 0, 0}, {1, 0, 0});
    TOrientedBoundingBox* box = TOrientedBoundingBox::Create({-1, -1, -1}, {1, 1, 1});
    bool v = false, p = false;
    box->SetMatrix(MatrixTranslation(100, 0, 0));
    box->TestVisibility(cam.Nav, v, p);
    EXPECT_TRUE(v);
    EXPECT_FALSE(p);
    box->SetMatrix(MatrixTranslation(-100, 0, 0));
    box->TestVisibility(cam.Nav, v, p);
    EXPECT_FALSE(v);
    // Turned 45° about z at the window's side: its corners decide, not its axis-aligned box.
    TD3DMatrix w = MatrixRotationZ(XAL_PI_4);
    w.m[3][0] = 100;
    w.m[3][1] = 40;
    box->SetMatrix(w);
    box->TestVisibility(cam.Nav, v, p);
    EXPECT_TRUE(v);
    XalFree(box);
}

TEST(CameraBoxTester, RejectsNoBoxThatExactClippingKeeps) {
    std::mt19937 rng(3610);
    std::uniform_real_distribution<float> u(0, 1);
    TBoxCam cam({0, 0, 0}, {1, 0.3f, -0.2f});
    TCameraBoundingBoxTesteur* t = cam.Tester();
    const TD3DMatrix& m = cam.Nav->GetCombinedMatrix();
    int kept = 0, rejected = 0;
    for (int i = 0; i < 10000; ++i) {
        const TD3DVector c{(u(rng) - 0.3f) * 1600, (u(rng) - 0.5f) * 1600, (u(rng) - 0.5f) * 1600};
        const TD3DVector h{u(rng) * u(rng) * 150 + 0.01f, u(rng) * u(rng) * 150 + 0.01f, u(rng) * 20 + 0.01f};
        const TD3DVector mn{c.x - h.x, c.y - h.y, c.z - h.z}, mx{c.x + h.x, c.y + h.y, c.z + h.z};
        const bool exact = BoxMeetsFrustum(m, t->GetFront(), t->GetBack(), mn, mx);
        bool v = false, p = false;
        t->TestBox(mn, mx, 0, v, p);
        if (exact) {
            ++kept;
            EXPECT_TRUE(v) << "box " << i << " centre " << VecToText(c) << " half " << VecToText(h);
        } else if (!v) {
            ++rejected;
        }
    }
    // Enough of both kinds for the check to mean something.
    EXPECT_GT(kept, 300);
    EXPECT_GT(rejected, 5000);
}

// An oriented box's own test first tries the sphere round its corners against the sides of the
// view; that shortcut must never turn down a box its corners would keep, in any window, with or
// without margin, for sheared boxes, boxes across the front plane and boxes round the eye.
TEST(CameraBoxTester, SphereShortcutGivesTheCornersAnswer) {
    std::mt19937 rng(781);
    std::uniform_real_distribution<float> u(0, 1);
    TBoxCam cam({1600, -900, 150}, {1, 0.3f, -0.2f});
    TCameraBoundingBoxTesteur* t = cam.Tester();
    TOrientedBoundingBox* box = TOrientedBoundingBox::Create({0, 0, 0}, {1, 1, 1});
    struct TWindow {
        float X0, Y0, X1, Y1;
    };
    const TWindow windows[] = {{0, 0, 1, 1}, {0.2f, 0.1f, 0.6f, 0.9f}, {0.7f, 0.7f, 0.75f, 0.72f}};
    int shortcut = 0, kept = 0, inside = 0;
    for (int i = 0; i < 20000; ++i) {
        if (i % 500 == 0) {
            const float a = u(rng) * XAL_2PI;
            cam.Nav->SetPositionAndDirection({1600 + (u(rng) - 0.5f) * 400, -900 + (u(rng) - 0.5f) * 400, 150},
                                             {std::cos(a), std::sin(a), (u(rng) - 0.7f)});
            const TWindow& w = windows[(i / 500) % 3];
            t->SetScreenWindow(w.X0, w.Y0, w.X1, w.Y1);
        }
        const TD3DVector eye = cam.Nav->GetPosition();
        // Near the eye half of the time, so that boxes straddle the front plane and hold the eye.
        const float spread = i % 2 ? 1400.0f : 6.0f;
        TD3DMatrix m = kIdentityMatrix;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = (u(rng) - 0.5f) * (r == c ? 40 : 12) * u(rng);
        m.m[3][0] = eye.x + (u(rng) - 0.5f) * spread;
        m.m[3][1] = eye.y + (u(rng) - 0.5f) * spread;
        m.m[3][2] = eye.z + (u(rng) - 0.5f) * spread * 0.3f;
        box->SetMatrix(m);
        bool v = false, p = false, ev = false, ep = false;
        box->TestVisibility(cam.Nav, v, p);
        t->TestOrientedBox(*box, 0, ev, ep);
        ASSERT_EQ(v, ev) << "box " << i;
        if (v) {
            ASSERT_EQ(p, ep) << "box " << i;
            ++kept;
        }
        // The shortcut itself, at the precise test's margin and at a leaf's.
        const TD3DMatrix& b = box->GetBoxMatrix();
        const TD3DVector centre{b.m[3][0] + 0.5f * (b.m[0][0] + b.m[1][0] + b.m[2][0]),
                                b.m[3][1] + 0.5f * (b.m[0][1] + b.m[1][1] + b.m[2][1]),
                                b.m[3][2] + 0.5f * (b.m[0][2] + b.m[1][2] + b.m[2][2])};
        const float radius = 0.5f * (VecLength(Vec3Set(b.m[0][0], b.m[0][1], b.m[0][2])) +
                                     VecLength(Vec3Set(b.m[1][0], b.m[1][1], b.m[1][2])) +
                                     VecLength(Vec3Set(b.m[2][0], b.m[2][1], b.m[2][2])));
        for (float margin : {0.0f, 0.05f}) {
            if (!t->SphereSurelyOutside(centre, radius, margin)) continue;
            ++shortcut;
            t->TestOrientedBox(*box, margin, ev, ep);
            ASSERT_FALSE(ev) << "box " << i << " margin " << margin;
        }
        // Wholly inside, at the precise test's margin: in view and not partial.
        if (t->PrepareSides(0) && t->SphereWithinSides(centre, radius)) {
            ++inside;
            t->TestOrientedBox(*box, 0, ev, ep);
            ASSERT_TRUE(ev && !ep) << "box " << i;
        }
    }
    EXPECT_GT(kept, 1000);
    EXPECT_GT(shortcut, 5000);
    EXPECT_GT(inside, 200);
    XalFree(box);
}

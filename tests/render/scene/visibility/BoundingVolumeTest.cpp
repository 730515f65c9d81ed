#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/visibility/BoundingVolume.h"

TEST(OrientedBox, CentreRadiusCornersAndPoints) {
    TOrientedBoundingBox* box = TOrientedBoundingBox::Create({-500, -500, -500}, {500, 500, 500});
    EXPECT_NEAR(VecLength(box->GetCenter()), 0, 1e-3);
    EXPECT_NEAR(box->GetRadius(), 500 * std::sqrt(3.0f), 0.05f);
    const TD3DVector c = box->GetCorner(1, 0, 1);
    EXPECT_EQ(c.x, 500);
    EXPECT_EQ(c.y, -500);
    EXPECT_EQ(c.z, 500);
    EXPECT_TRUE(box->ContainsPoint({499, -499, 0}));
    EXPECT_TRUE(box->ContainsPoint({500, 500, 500})) << "bounds included";
    EXPECT_FALSE(box->ContainsPoint({501, 0, 0}));

    // Turned a quarter about z and moved: the box matrix is the local one, then the world's.
    TD3DMatrix w = MatrixRotationZ(XAL_PI_2);
    w.m[3][0] = 1000;
    box->SetMatrix(w);
    const TD3DVector centre = box->GetCenter();
    EXPECT_NEAR(centre.x, 1000, 1e-2);
    EXPECT_NEAR(centre.y, 0, 1e-2);
    EXPECT_TRUE(box->ContainsPoint({1400, 0, 0}));
    EXPECT_FALSE(box->ContainsPoint({0, 0, 0})) << "the inverse follows the new matrix";
    XalFree(box);

    // A long thin box rotated 45°: a point at its end is inside, one beside it is not.
    TOrientedBoundingBox* stick = TOrientedBoundingBox::Create({0, -1, -1}, {100, 1, 1});
    stick->SetMatrix(MatrixRotationZ(XAL_PI_4));
    EXPECT_TRUE(stick->ContainsPoint({70, 70, 0}));
    EXPECT_FALSE(stick->ContainsPoint({70, 0, 0}));
    XalFree(stick);
}

TEST(OrientedBox, FlatBoxStillHasAnInverse) {
    // A floor: zero height. Its edge becomes 0.001, so point tests stay finite.
    TOrientedBoundingBox* floor = TOrientedBoundingBox::Create({0, 0, 5}, {10, 10, 5});
    EXPECT_NEAR(floor->GetBoxMatrix().m[2][2], 0.001f, 1e-7);
    EXPECT_TRUE(floor->ContainsPoint({5, 5, 5.0005f}));
    EXPECT_FALSE(floor->ContainsPoint({5, 5, 6}));
    EXPECT_FALSE(floor->ContainsPoint({11, 5, 5}));
    // A world matrix that flattens it leaves no inverse: nothing is inside, no infinities read.
    floor->SetMatrix(MatrixScaling(1, 1, 0));
    EXPECT_FALSE(floor->ContainsPoint({5, 5, 0}));
    XalFree(floor);
}

TEST(OrientedBox, SphereAgainstBoxes) {
    TOrientedBoundingBox* box = TOrientedBoundingBox::Create({-1, -1, -1}, {1, 1, 1});  // r = √3
    struct TRow {
        TD3DVector mn, mx;
        bool intersects, sticksOut;
    } rows[] = {
        {{-10, -10, -10}, {10, 10, 10}, true, false},
        {{-1, -1, -1}, {1, 1, 1}, true, true},
        {{1.7f, -10, -10}, {10, 10, 10}, true, true},  // 1.7 − √3 ≤ 0
        {{1.8f, -10, -10}, {10, 10, 10}, false, true},
        {{-10, -10, -10}, {-1.7f, 10, 10}, true, true},
        {{-10, -10, -10}, {-1.8f, 10, 10}, false, true},
    };
    for (const auto& r : rows) {
        bool in = false, out = false;
        box->TestAgainstBox(r.mn, r.mx, in, out);
        EXPECT_EQ(in, r.intersects) << r.mn.x << " " << r.mx.x;
        EXPECT_EQ(out, r.sticksOut) << r.mn.x << " " << r.mx.x;
    }
    XalFree(box);
}

TEST(PointVolume, CylinderClampsAndItsCacheFollowsEdits) {
    auto* cyl = XalNew<TPointBoundingVolumeCylinder>();
    cyl->SetCenterOfBottomDiscX(10);
    cyl->SetRadius(5);
    cyl->SetHeight(20);
    struct TRow {
        TD3DVector p, want;
    } rows[] = {
        {{12, 1, 3}, {12, 1, 3}},      // inside
        {{12, 0, 30}, {12, 0, 20}},    // above: down to the top disc
        {{12, 0, -4}, {12, 0, 0}},     // below: up to the bottom disc
        {{30, 0, 10}, {15, 0, 10}},    // beside: onto the side
        {{10, -40, 50}, {10, -5, 20}}, // beside and above
    };
    for (const auto& r : rows) {
        const TD3DVector n = cyl->ClampPoint(r.p);
        EXPECT_NEAR(n.x, r.want.x, 1e-4);
        EXPECT_NEAR(n.y, r.want.y, 1e-4);
        EXPECT_NEAR(n.z, r.want.z, 1e-4);
    }
    const TD3DVector off = cyl->GetOffsetToVolume({12, 1, 3});
    EXPECT_TRUE(VecIsZero(off));
    // An edited limit takes effect for the same point: a kept answer would let the camera out.
    EXPECT_NEAR(cyl->ClampPoint({30, 0, 10}).x, 15, 1e-4);
    cyl->SetRadius(2);
    EXPECT_NEAR(cyl->ClampPoint({30, 0, 10}).x, 12, 1e-4);
    cyl->SetCenterOfBottomDiscX(0);
    EXPECT_NEAR(cyl->ClampPoint({30, 0, 10}).x, 2, 1e-4);
    cyl->SetHeight(5);
    EXPECT_NEAR(cyl->ClampPoint({30, 0, 10}).z, 5, 1e-4);
    cyl->SetCenterOfBottomDiscZ(1);
    EXPECT_NEAR(cyl->ClampPoint({30, 0, 10}).z, 6, 1e-4);
    XalFree(cyl);

    auto* all = XalNew<TPointBoundingVolumeOmega>();
    EXPECT_EQ(all->ClampPoint({1e6f, -3, 2}).x, 1e6f);
    XalFree(all);
}

/*
 * Checks curves that are read by distance along them: a broken line through a list of points and a
 * Bezier curve over four. A distance goes in and a point with its direction comes out; on the
 * broken line, projection goes the other way, from a point to a distance. A line's points are
 * added first and Build then prepares it for reading, while the streamable line gets its points
 * from text in XalLoaded. The curve is ready after SetPoints.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/NewD3DVectorList.h"
#include "platform/Dialog.h"
#include "world/trajectory/Trajectoire.h"

namespace {
// Flat corner, then a climbing stretch: lengths 300, 400 and 500 (rising 300 over 400).
TLigneBrisee3D* MakeTrajectoireLine() {
    auto* l = XalNew<TLigneBrisee3D>();
    for (TD3DVector p : {TD3DVector{0, 0, 0}, TD3DVector{300, 0, 0}, TD3DVector{300, 400, 0}, TD3DVector{300, 800, 300}})
        l->Points()->Add(p);
    l->Build();
    return l;
}
}  // namespace

// The row at 950 lies 950 - 700 = 250 into the last segment, half of its 500, hence (300, 600,
// 150). The direction stays horizontal with length 1, and the climb is given apart as rise over
// horizontal run: 300 / 400 = 0.75.
TEST(LigneBrisee3D, PointsAlongTheLineAndBeyondItsEnd) {
    TLigneBrisee3D* l = MakeTrajectoireLine();
    EXPECT_FLOAT_EQ(l->GetLength(), 1200);
    struct {
        float s;
        TD3DVector point, dir;
        float slope;
    } cases[] = {
        {150, {150, 0, 0}, {1, 0, 0}, 0},
        {300, {300, 0, 0}, {1, 0, 0}, 0},  // a corner belongs to the segment it ends
        {500, {300, 200, 0}, {0, 1, 0}, 0},
        {950, {300, 600, 150}, {0, 1, 0}, 0.75f},
        {1199.995f, {300, 800, 300}, {0, 1, 0}, 0},  // within 0.01 of the end: the end, level
        {5000, {300, 800, 300}, {0, 1, 0}, 0},
    };
    for (const auto& c : cases) {
        TD3DVector p, d;
        // No row expects -1, so a slope left unwritten would show.
        float slope = -1;
        l->GetPointAt(c.s, p, d, slope);
        EXPECT_NEAR(p.x, c.point.x, 1e-3) << c.s;
        EXPECT_NEAR(p.y, c.point.y, 1e-3) << c.s;
        EXPECT_NEAR(p.z, c.point.z, 1e-3) << c.s;
        EXPECT_FLOAT_EQ(d.x, c.dir.x) << c.s;
        EXPECT_FLOAT_EQ(d.y, c.dir.y) << c.s;
        EXPECT_FLOAT_EQ(slope, c.slope) << c.s;
    }
    // Unlike the direction above, the tangent includes the climb: (0, 400, 300) / 500 = (0, 0.8,
    // 0.6).
    TD3DVector p, t;
    l->GetPointAndTangentAt(950, p, t);
    EXPECT_NEAR(t.x, 0, 1e-6);
    EXPECT_NEAR(t.y, 0.8, 1e-6);
    EXPECT_NEAR(t.z, 0.6, 1e-6);
    XalFree(l);
}

TEST(LigneBrisee3D, ProjectsPointsOntoTheNearestSegment) {
    TLigneBrisee3D* l = MakeTrajectoireLine();
    EXPECT_FLOAT_EQ(l->ProjectPoint({300, 0, 0}), 300);     // the corner: the first segment's length
    EXPECT_FLOAT_EQ(l->ProjectPoint({320, -20, 0}), 300);   // beyond the corner, outside both
    EXPECT_FLOAT_EQ(l->ProjectPoint({100, 30, 0}), 100);
    // The nearest place is 200 along the second segment, so the result is 300 + 200 = 500. A point
    // before the start, as in the next check, is held at 0.
    EXPECT_FLOAT_EQ(l->ProjectPoint({330, 200, 0}), 500);
    EXPECT_FLOAT_EQ(l->ProjectPoint({-50, 0, 0}), 0);
    XalFree(l);
}

TEST(LigneBrisee3D, DegenerateLinesStayFinite) {
    auto* l = XalNew<TLigneBrisee3D>();
    l->Build();
    // The nines show that reading a line without points still writes the point, as zero.
    TD3DVector p{9, 9, 9}, t;
    float slope = 5;
    l->GetPointAt(3, p, t, slope);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(l->ProjectPoint({1, 2, 3}), 0);
    // A vertical segment keeps a finite tangent.
    l->Points()->Add({0, 0, 0});
    l->Points()->Add({0, 0, 100});
    // The line was already built while empty; it is built again so that the two new points count.
    l->Build();
    l->GetPointAndTangentAt(50, p, t);
    EXPECT_FLOAT_EQ(p.z, 50);
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
    XalFree(l);
}

TEST(LigneBrisee3D, StreamableReadsItsPointsAndReportsABadText) {
    platform::TScopedDialogs dialogs;
    auto* l = XalNew<TLigneBrisee3D_Streamable>();
    // '#' parts the points and ';' the coordinates. The segments measure 5 and 12, hence the
    // length of 17.
    l->VectorListAsAString = "0;0;0#3;4;0#3;4;12";
    l->XalLoaded();
    EXPECT_EQ(l->Points()->GetCount(), 3);
    EXPECT_FLOAT_EQ(l->GetLength(), 17);
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    // One unreadable point rejects the whole text: neither its valid first point nor the three
    // points loaded before remain, and one dialog names the field.
    l->VectorListAsAString = "0;0;0#trois";
    l->XalLoaded();
    EXPECT_EQ(l->Points()->GetCount(), 0);
    EXPECT_FLOAT_EQ(l->GetLength(), 0);
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_NE(dialogs.Headless.Last().Text.find("VectorListAsAString"), std::string::npos);
    XalFree(l);
}

TEST(FourPointBezierCurve, StraightCurveLengthAndCornerCurveEnds) {
    auto* c = XalNew<TFourPointBezierCurve>();
    c->SetPoints({0, 0, 0}, {50, 0, 0}, {50, 0, 0}, {100, 0, 0});
    EXPECT_FLOAT_EQ(c->GetLength(), 100);

    // The cleaner's corner: A, P, P, B.
    const TD3DVector a{0, 0, 0}, p{100, 0, 0}, b{100, 100, 0};
    // With P given twice, the curve leaves A towards P and reaches B coming from P, which gives
    // the tangents along X and then Y checked below.
    c->SetPoints(a, p, p, b);
    TD3DVector pt, t;
    c->GetPointAndTangentAt(0, pt, t);
    EXPECT_NEAR(VecDistance(pt, a), 0, 1e-3);
    EXPECT_NEAR(t.x, 1, 1e-6);
    c->GetPointAndTangentAt(c->GetLength(), pt, t);
    EXPECT_NEAR(VecDistance(pt, b), 0, 1e-3);
    EXPECT_NEAR(t.y, 1, 1e-6);
    // The curve is symmetric, so half its length is also its middle parameter, where the points
    // weigh 1/8, 3/8, 3/8 and 1/8: x = (300 + 300 + 100) / 8 = 87.5 and y = 100 / 8 = 12.5.
    c->GetPointAndTangentAt(c->GetLength() / 2, pt, t);
    EXPECT_NEAR(pt.x, 87.5, 1e-3);
    EXPECT_NEAR(pt.y, 12.5, 1e-3);
    EXPECT_LT(VecDistance(pt, p), 20);
    // Curves are not projected onto, and GetPointAt leaves its outputs alone.
    EXPECT_EQ(c->ProjectPoint(p), 0);
    TD3DVector untouched{7, 7, 7}, dir{7, 7, 7};
    float slope = 7;
    c->GetPointAt(10, untouched, dir, slope);
    EXPECT_EQ(untouched.x, 7);
    EXPECT_EQ(slope, 7);

    // Four equal points: no length, read at its start with the default tangent.
    c->SetPoints(a, a, a, a);
    EXPECT_EQ(c->GetLength(), 0);
    c->GetPointAndTangentAt(5, pt, t);
    EXPECT_FLOAT_EQ(t.x, 1);
    EXPECT_TRUE(std::isfinite(pt.x));
    XalFree(c);
}

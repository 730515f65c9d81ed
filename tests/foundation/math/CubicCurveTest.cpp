/*
 * Checks cubic Bezier and B-spline evaluation, curves built over a list of control points, line
 * segments, and the default link model with its counted reference. Expected values come from the
 * independent BezierAt formula, from basis weights worked by hand, or from geometry that can be
 * checked on paper. Objects made with XalNew are released with XalFree at the end of the same
 * test.
 */
#include <gtest/gtest.h>

#include "foundation/math/CubicCurve.h"
#include "foundation/math/LineEquation3D.h"
#include "foundation/math/ModelForSupport3DForLien.h"

namespace {

void ExpectVec(const TD3DVector& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

const TD3DVector P0{0, 0, 0}, P1{1, 2, 0}, P2{3, 3, 1}, P3{4, 0, 2};

// Weighs the control points with the Bernstein polynomials, whose sum is 1. At t = 0.5 the weights
// are 1/8, 3/8, 3/8, 1/8, so x = 0.375 + 1.125 + 0.5 = 2. The formula also holds a little outside
// 0 … 1.
TD3DVector BezierAt(float t) {
    const float u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * P0.x + b * P1.x + c * P2.x + d * P3.x, a * P0.y + b * P1.y + c * P2.y + d * P3.y,
            a * P0.z + b * P1.z + c * P2.z + d * P3.z};
}

// A counted object for the link model's reference.
class TCounted : public TSuperXalObject {
    XAL_CLASS(TCounted, TSuperXalObject)
public:
    int GetRefCount() const override { return FRefs; }
    void SetRefCount(int n) override { FRefs = n; }
    bool IsRefCounted() const override { return true; }
    int FRefs = 1;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TCounted)

TEST(CubicCurve, BezierMachineSamples) {
    auto* m = XalNew<TMachineBezierCurve>();
    auto* d = XalNew<TMachineBezierDeriveCurve>();
    m->SetPoints(P0, P1, P2, P3);
    d->SetPoints(P0, P1, P2, P3);
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(t);
        TD3DVector want = BezierAt(t);
        ExpectVec(m->Evaluate(t), want.x, want.y, want.z, 1e-4f);
        // The derivative machine agrees with a central difference.
        const float h = 1e-3f;
        // At t = 0 and 1 one sample lies just outside the range, which BezierAt allows. Dividing a
        // small float difference by 0.002 magnifies rounding, hence the wide tolerance below.
        TD3DVector a = BezierAt(t - h), b = BezierAt(t + h);
        ExpectVec(d->Evaluate(t), (b.x - a.x) / (2 * h), (b.y - a.y) / (2 * h), (b.z - a.z) / (2 * h), 2e-2f);
    }
    ExpectVec(m->Evaluate(0), 0, 0, 0);
    ExpectVec(m->Evaluate(1), 4, 0, 2);
    ExpectVec(d->Evaluate(0), 3, 6, 0);  // 3 (P1 − P0)
    XalFree(m);
    XalFree(d);
}

TEST(CubicCurve, BSplineMachineSamples) {
    auto* m = XalNew<TMachineBSplineCurve>();
    auto* d = XalNew<TMachineBSplineDeriveCurve>();
    m->SetPoints(P0, P1, P2, P3);
    d->SetPoints(P0, P1, P2, P3);
    // At 0 the weights are 1, 4, 1, 0 over 6, giving x = 7/6; at 1 they shift along to 0, 1, 4, 1,
    // giving x = 17/6. The curve passes near these points, not through them.
    ExpectVec(m->Evaluate(0), (0 + 4 * 1 + 3) / 6.0f, (0 + 8 + 3) / 6.0f, (0 + 0 + 1) / 6.0f);
    ExpectVec(m->Evaluate(1), (1 + 12 + 4) / 6.0f, (2 + 12 + 0) / 6.0f, (0 + 4 + 2) / 6.0f);
    ExpectVec(d->Evaluate(0), (P2.x - P0.x) / 2, (P2.y - P0.y) / 2, (P2.z - P0.z) / 2);
    XalFree(m);
    XalFree(d);
}

TEST(CubicCurve, ControlPointIndicesAndSegments) {
    auto* c = XalNew<TBSplineCurve>();
    for (int i = 0; i < 5; ++i) c->AddControlPoint({float(i), 0, 0});
    EXPECT_EQ(c->GetControlPoint(-1).x, 0);
    EXPECT_EQ(c->GetControlPoint(7).x, 4);
    // Closing the curve turns clamped indices into wrapped ones: with 5 points, 7 becomes 2 and
    // -12 becomes 3.
    c->SetClosed(true);
    EXPECT_EQ(c->GetControlPoint(-1).x, 4);
    EXPECT_EQ(c->GetControlPoint(7).x, 2);
    EXPECT_EQ(c->GetControlPoint(-12).x, 3);
    c->SetClosed(false);
    c->SetScale(5);
    // At 0 a segment is loaded first: P[-2], P[-1], P[0] are all point 0 on an open curve.
    ExpectVec(c->GetPoint(0), 0, 0, 0);
    // Parameter 0.5 → x 2.5 in the segment [2, 3] over points 0, 1, 2, 3.
    TD3DVector m = c->GetPoint(0.5f);
    auto* mach = XalNew<TMachineBSplineCurve>();
    mach->SetPoints({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
    // The local parameter is 0.5 as well; evenly spaced points 0 to 3 give x = 1.5.
    ExpectVec(m, mach->Evaluate(0.5f).x, 0, 0);
    EXPECT_GT(c->GetDerivative(0.5f).x, 0);
    XalFree(mach);
    XalFree(c);
}

TEST(CubicCurve, EmptyCurvesGiveTheZeroVector) {
    auto* c = XalNew<TBSplineCurve>();
    ExpectVec(c->GetPoint(0.3f), 0, 0, 0);
    ExpectVec(c->GetDerivative(0.3f), 0, 0, 0);
    EXPECT_TRUE(VecIsZero(c->GetControlPoint(4)));
    // Wrapping an index needs a count above zero, so a closed curve without points must be caught
    // first.
    c->SetClosed(true);
    ExpectVec(c->GetPoint(0.7f), 0, 0, 0);
    XalFree(c);
    auto* plain = XalNew<TCubicCurve>();  // no machines
    plain->AddControlPoint({1, 1, 1});
    ExpectVec(plain->GetPoint(0.5f), 0, 0, 0);
    XalFree(plain);
}

TEST(Segment, ProjectionClosestPointAndIntersections) {
    auto* s = XalNew<TSegment3D>();
    s->CreateFromPoints({0, 0, 0}, {10, 0, 0});
    ExpectVec(s->ProjectPoint({3, 4, 5}), 3, 0, 0);
    ExpectVec(s->ClosestPoint({15, 2, 0}), 10, 0, 0);
    ExpectVec(s->ClosestPoint({-4, 2, 0}), 0, 0, 0);
    ExpectVec(s->ClosestPoint({4, 2, 0}), 4, 0, 0);
    XalFree(s);

    auto* a = XalNew<TSegment2D>();
    auto* b = XalNew<TSegment2D>();
    a->CreateFromPoints({0, 0, 5}, {4, 4, 5});
    EXPECT_EQ(a->GetEnd().z, 0);
    b->CreateFromPoints({4, 4, 0}, {8, 0, 0});  // meets a at its end
    EXPECT_TRUE(a->Intersects(*b));
    b->CreateFromPoints({0, 4, 0}, {4, 0, 0});
    EXPECT_TRUE(a->Intersects(*b));
    ExpectVec(a->IntersectionPoint(*b), 2, 2, 0);
    // (5, 5) lies on the line through a but past its end at (4, 4), so meeting the line is not
    // enough.
    b->CreateFromPoints({5, 5, 0}, {8, 0, 0});
    EXPECT_FALSE(a->Intersects(*b));
    // Collinear overlapping segments: the middle of the overlap.
    b->CreateFromPoints({2, 2, 0}, {6, 6, 0});
    ExpectVec(a->IntersectionPoint(*b), 3, 3, 0);
    a->CreateFromPoints({0, 1, 0}, {4, 1, 0});
    b->CreateFromPoints({2, 1, 0}, {9, 1, 0});
    ExpectVec(a->IntersectionPoint(*b), 3, 1, 0);
    // Sorted, the values are 1, 3, 5, 9; the middle pair is 3 and 5 in either order, so the sum is
    // tested.
    auto mid = TSegment3D::MiddleTwo(5, 1, 9, 3);
    EXPECT_EQ(mid.first + mid.second, 8);
    XalFree(a);
    XalFree(b);
}

TEST(ModelForSupport3DForLien, DefaultModelAndReference) {
    auto* layer = XalNew<TCounted>();
    auto* m = XalNew<TModelForSupport3DForLien>();
    SetOrdProp(m, "ModelParDefaut", 1);
    SetObjectProp(m, "CalqueIM", layer);
    m->XalLoaded();
    EXPECT_EQ(GetDefaultLinkModel(), m);
    EXPECT_EQ(m->CalqueIM, layer);
    auto* target = XalNew<TCounted>();
    m->SetModel(target);
    // Setting the same target again must not take a second reference: the count is 1 from the
    // creator plus 1 from the model.
    m->SetModel(target);
    EXPECT_EQ(target->FRefs, 2);
    // Freeing the model gives back its one reference and clears the default, so no dangling
    // pointer stays behind. The target itself survives for the test to free.
    XalFree(m);
    EXPECT_EQ(GetDefaultLinkModel(), nullptr);
    EXPECT_EQ(target->FRefs, 1);
    XalFree(target);
    XalFree(layer);
}

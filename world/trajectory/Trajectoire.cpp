/*
 * Gives positions and tangents by distance travelled along a line. The polyline keeps its points
 * in a list and Build derives per-segment lengths, directions and slopes from them; the queries
 * read both, so Build must follow any change of points. The four-point curve leaves the evaluation
 * to two machine objects: SetPoints hands them the control points and then estimates the length,
 * which later turns a distance into the curve parameter.
 */
#include "world/trajectory/Trajectoire.h"

#include <cmath>

#include "foundation/math/CubicCurve.h"
#include "foundation/math/NewD3DVectorList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"

XAL_IMPLEMENT_CLASS(TLigneBrisee3D)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TLigneBrisee3D_Streamable)
XAL_IMPLEMENT_CLASS(TFourPointCurve)
XAL_IMPLEMENT_CLASS(TFourPointBezierCurve)
XAL_MARK_INTERNAL(TLigneBrisee3D)
XAL_MARK_INTERNAL(TFourPointCurve)
XAL_MARK_INTERNAL(TFourPointBezierCurve)

void TLigneBrisee3D_Streamable::BindProperties(TPropertyBinder<TLigneBrisee3D_Streamable>& b) {
    b.prop("VectorListAsAString", &TLigneBrisee3D_Streamable::VectorListAsAString);
}

// ---- polyline ----
TLigneBrisee3D::TLigneBrisee3D() { FPoints = XalNew<TNewD3DVectorList>(); }

void TLigneBrisee3D::ReleaseResources() {
    XalFreeAndNil(FPoints);
    inherited::ReleaseResources();
}

void TLigneBrisee3D::Build() {
    const int n = FPoints->GetCount() > 1 ? FPoints->GetCount() - 1 : 0;
    FLengths.assign(size_t(n), 0.0f);
    // These defaults remain for segments too short to divide by. From (0,0,0) to (3,4,12) the
    // length is 13, the flat direction (0.6,0.8,0) and the slope 12/5 = 2.4.
    FDirectionsXY.assign(size_t(n), kVecX);
    FDirections.assign(size_t(n), kVecZero);
    FSlopes.assign(size_t(n), 0.0f);
    FTotal = 0;
    for (int i = 0; i < n; ++i) {
        const TD3DVector& a = FPoints->Item(i);
        const TD3DVector& b = FPoints->Item(i + 1);
        TD3DVector d;
        VecFromTo(a, b, d);
        const float len = VecLength(d);
        FLengths[size_t(i)] = len;
        FTotal += len;
        const float lenXY = std::sqrt(d.x * d.x + d.y * d.y);
        if (lenXY > 0) FDirectionsXY[size_t(i)] = {d.x / lenXY, d.y / lenXY, 0};
        if (len > 0) FDirections[size_t(i)] = {d.x / len, d.y / len, d.z / len};
        // A vertical segment has no finite slope; it keeps 0 so that tangents stay finite.
        FSlopes[size_t(i)] = lenXY > 0 ? d.z / lenXY : 0.0f;
    }
}

// Clamps the projection to each segment and keeps the nearest result, the earlier segment on a
// tie. On (0,0,0), (10,0,0), (10,10,0) the point (12,4,0) is nearest to the second segment at 4,
// which gives 10 + 4 = 14.
float TLigneBrisee3D::ProjectPoint(const TD3DVector& p) {
    float best = 1e9f;
    int bestIndex = -1;
    TD3DVector bestPoint{};
    for (int i = 0; i < SegmentCount(); ++i) {
        const TD3DVector& a = FPoints->Item(i);
        const TD3DVector& dir = FDirections[size_t(i)];
        TD3DVector ap;
        VecFromTo(a, p, ap);
        float t = VecDot(ap, dir);
        if (t < 0) t = 0;
        if (t > FLengths[size_t(i)]) t = FLengths[size_t(i)];
        TD3DVector q;
        VecAddScaledTo(a, dir, t, q);
        const float d = VecDistance(q, p);
        if (d < best) {
            best = d;
            bestIndex = i;
            bestPoint = q;
        }
    }
    // Reached with no segments, or when none is nearer than 1e9.
    if (bestIndex < 0) return 0;
    float before = 0;
    for (int i = 0; i < bestIndex; ++i) before += FLengths[size_t(i)];
    return before + VecDistance(FPoints->Item(bestIndex), bestPoint);
}

void TLigneBrisee3D::GetPointAt(float s, TD3DVector& point, TD3DVector& direction, float& slope) {
    const int n = SegmentCount();
    // The last 0.01 before the end already counts as the end. A negative s passes this test and
    // gives a point before the first one, on the first segment's line.
    if (n > 0 && s <= FTotal - 0.01f) {
        float cumBefore = 0;
        for (int i = 0; i < n; ++i) {
            const float cum = cumBefore + FLengths[size_t(i)];
            // A distance exactly on a joint takes the earlier segment's direction; the last
            // segment accepts whatever the running sum does not reach.
            if (cum >= s || i == n - 1) {
                VecAddScaledTo(FPoints->Item(i), FDirections[size_t(i)], s - cumBefore, point);
                direction = FDirectionsXY[size_t(i)];
                slope = FSlopes[size_t(i)];
                return;
            }
            cumBefore = cum;
        }
    }
    // Beyond the end (or a line of fewer than two points): the last point, level.
    point = FPoints->GetCount() > 0 ? FPoints->Item(FPoints->GetCount() - 1) : kVecZero;
    direction = n > 0 ? FDirectionsXY[size_t(n - 1)] : kVecX;
    slope = 0;
}

void TLigneBrisee3D::GetPointAndTangentAt(float s, TD3DVector& point, TD3DVector& tangent) {
    TD3DVector dir;
    float slope = 0;
    GetPointAt(s, point, dir, slope);
    // The flat direction has length 1 and the slope is height per flat unit, so normalizing gives
    // the 3D direction: (0.6,0.8,2.4) becomes (3,4,12)/13. A vertical segment gives kVecX instead.
    tangent = {dir.x, dir.y, slope};
    VecNormalize(tangent);
}

void TLigneBrisee3D_Streamable::XalLoaded() {
    inherited::XalLoaded();
    try {
        FPoints->LoadFromText(VectorListAsAString);
    } catch (const EVectorListError& e) {
        platform::ShowMessage(DataErrorText(GetQDLName(this), ClassName(),
                                  "VectorListAsAString n'est pas une liste de vecteurs (" + std::string(e.what()) + ")"));
    }
    // Runs after a failed load too, so that the segment arrays match whatever the point list
    // holds.
    Build();
}

// ---- four-point curves ----
void TFourPointCurve::AfterConstruction() {
    inherited::AfterConstruction();
    // Made here and not in a constructor, where a virtual call would not reach the derived class's
    // version and would return nil.
    FPosition = CreatePositionCurve();
    FDerivative = CreateDerivativeCurve();
}

void TFourPointCurve::ReleaseResources() {
    XalFreeAndNil(FPosition);
    XalFreeAndNil(FDerivative);
    inherited::ReleaseResources();
}

void TFourPointCurve::SetPoints(const TD3DVector& p0, const TD3DVector& p1, const TD3DVector& p2,
                                const TD3DVector& p3) {
    FPoints[0] = p0, FPoints[1] = p1, FPoints[2] = p2, FPoints[3] = p3;
    if (FPosition) FPosition->SetPoints(p0, p1, p2, p3);
    if (FDerivative) FDerivative->SetPoints(p0, p1, p2, p3);
    // Must come after FPosition has its points, since it evaluates the curve. Four chords can only
    // fall short of a bent curve's true length.
    FLength = ApproxLength(4);
}

TD3DVector TFourPointCurve::PointAt(float t) const { return FPosition ? FPosition->Evaluate(t) : kVecZero; }

float TFourPointCurve::ApproxLength(int n) const {
    if (n < 1) return 0;
    float total = 0;
    TD3DVector prev = PointAt(0);
    for (int i = 1; i <= n; ++i) {
        const TD3DVector p = PointAt(float(i) / float(n));
        total += VecDistance(prev, p);
        prev = p;
    }
    return total;
}

float TFourPointCurve::ProjectPoint(const TD3DVector& point) {
    (void)point;
    return 0;
}

void TFourPointCurve::GetPointAt(float distance, TD3DVector& point, TD3DVector& direction, float& slope) {
    (void)distance;
    (void)point;
    (void)direction;
    (void)slope;
}

// Distance maps linearly to t, so equal distances need not be equally spaced on the curve: with
// length 20, distance 5 reads t = 0.25. Nothing here limits t to 1 when the distance exceeds the
// length.
void TFourPointCurve::GetPointAndTangentAt(float distance, TD3DVector& point, TD3DVector& tangent) {
    // A curve of no length (four equal points) is read at its start rather than at NaN.
    const float t = FLength > 0 ? distance / FLength : 0.0f;
    point = PointAt(t);
    tangent = FDerivative ? FDerivative->Evaluate(t) : kVecZero;
    // The derivative vanishes at t = 0 when the first two control points coincide, for example.
    if (VecIsZero(tangent))
        tangent = kVecX;
    else
        VecNormalize(tangent);
}

// The curve owns both machines and frees them in ReleaseResources, so each call must return a new
// object.
TMachineFourPointCurve* TFourPointBezierCurve::CreatePositionCurve() { return XalNew<TMachineBezierCurve>(); }
TMachineFourPointCurve* TFourPointBezierCurve::CreateDerivativeCurve() { return XalNew<TMachineBezierDeriveCurve>(); }

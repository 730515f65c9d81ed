/*
 * Evaluates cubic curves by keeping one segment loaded in a four-point machine and replacing it
 * when the scaled parameter leaves that segment. SetPoints folds the basis and four control points
 * into one matrix, so each evaluation on the segment costs a single vector-matrix product. Points
 * and derivatives have their own machines and segment limits, so reading one does not disturb the
 * other. Changes to the control points must reach SetChanged, which marks both segments for
 * reloading.
 */
#include "foundation/math/CubicCurve.h"

#include <cmath>

#include "foundation/math/NewD3DVectorList.h"

XAL_IMPLEMENT_CLASS(TMachineFourPointCurve)
XAL_IMPLEMENT_CLASS(TMachineBezierCurve)
XAL_IMPLEMENT_CLASS(TMachineBezierDeriveCurve)
XAL_IMPLEMENT_CLASS(TMachineBSplineCurve)
XAL_IMPLEMENT_CLASS(TMachineBSplineDeriveCurve)
XAL_IMPLEMENT_CLASS(TVirtualCurve)
XAL_IMPLEMENT_CLASS(TCubicCurve)
XAL_IMPLEMENT_CLASS(TBSplineCurve)

// ---- machines ----
void TMachineFourPointCurve::SetBasis(std::initializer_list<float> rowsTopToBottom) {
    int i = 0;
    for (float v : rowsTopToBottom) {
        FB.m[i / 4][i % 4] = v;
        ++i;
    }
}

void TMachineFourPointCurve::SetPoints(const TD3DVector& p0, const TD3DVector& p1, const TD3DVector& p2,
                                       const TD3DVector& p3) {
    const TD3DVector* p[4] = {&p0, &p1, &p2, &p3};
    for (int i = 0; i < 4; ++i) {
        FG.m[i][0] = p[i]->x;
        FG.m[i][1] = p[i]->y;
        FG.m[i][2] = p[i]->z;
        FG.m[i][3] = 0;
    }
    MatrixMultiply(FG, FB, FC);  // C = B × G
}

TD3DVector TMachineFourPointCurve::Evaluate(float t) const {
    TD3DVector r;
    // The translation row of FC is added unscaled, which supplies the constant term of the cubic.
    VecTransformPoint({t * t * t, t * t, t}, FC, r);
    return r;
}

TMachineBezierCurve::TMachineBezierCurve() {
    // Rows go from t³ down to 1 and columns weigh p0 to p3. At t = 0 only the last row counts and
    // gives p0; at t = 1 the column sums 0, 0, 0, 1 give p3.
    SetBasis({-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0});
}

TMachineBezierDeriveCurve::TMachineBezierDeriveCurve() {
    // Each Bezier row is multiplied by its power and moved down one: 3 × (-1, 3, -3, 1) becomes
    // the t² row.
    SetBasis({0, 0, 0, 0, -3, 9, -9, 3, 6, -12, 6, 0, -3, 3, 0, 0});
}

TMachineBSplineCurve::TMachineBSplineCurve() {
    const float s = 1.0f / 6, t = 2.0f / 3;
    // At t = 0 the point is (p0 + 4 p1 + p2) / 6, so the curve passes near its control points
    // rather than through them.
    SetBasis({-s, 0.5f, -0.5f, s, 0.5f, -1, 0.5f, 0, -0.5f, 0, 0.5f, 0, s, t, s, 0});
}

TMachineBSplineDeriveCurve::TMachineBSplineDeriveCurve() {
    SetBasis({0, 0, 0, 0, -0.5f, 1.5f, -1.5f, 0.5f, 1, -2, 1, 0, -0.5f, 0, 0.5f, 0});
}

// ---- TCubicCurve ----
TCubicCurve::TCubicCurve() : FReady(1) {}

void TCubicCurve::AfterConstruction() {
    TVirtualCurve::AfterConstruction();
    FControlPoints = XalNew<TNewD3DVectorList>();
    // Called here and not in the constructor, where the virtual call would stop at the empty
    // version of this class.
    CreateMachines();
}

void TCubicCurve::ReleaseResources() {
    TVirtualCurve::ReleaseResources();
    XalFreeAndNil(FControlPoints);
    XalFreeAndNil(FPointMachine);
    XalFreeAndNil(FDeriveMachine);
}

int TCubicCurve::GetControlPointCount() const { return FControlPoints ? FControlPoints->GetCount() : 0; }

TD3DVector TCubicCurve::GetControlPoint(int i) const {
    const int n = GetControlPointCount();
    if (n == 0) return kVecZero;
    if (i >= 0 && i < n) return FControlPoints->Item(i);
    // Wrapping by the modulo keeps curves of one or two points (and far indices) in the list.
    if (FClosed) return FControlPoints->Item(((i % n) + n) % n);
    return FControlPoints->Item(i < 0 ? 0 : n - 1);
}

void TCubicCurve::AddControlPoint(const TD3DVector& p) {
    FControlPoints->Add(p);
    SetChanged();
}

void TCubicCurve::ClearControlPoints() {
    FControlPoints->Clear();
    SetChanged();
}

void TCubicCurve::SetChanged() {
    TVirtualCurve::SetChanged();
    FPointLoaded = FDeriveLoaded = false;
}

void TCubicCurve::LoadSegment(TMachineFourPointCurve* m, float x, float& start, float& end) {
    // For x = 2.5, a is 2: points 0 to 3 are loaded, the segment covers 2 to 3 and the machine is
    // evaluated at 0.5. On an open curve x = 0 loads point 0 three times, so the curve starts
    // exactly on it.
    const int a = TruncInt(x);
    m->SetPoints(GetControlPoint(a - 2), GetControlPoint(a - 1), GetControlPoint(a), GetControlPoint(a + 1));
    start = float(a);
    end = float(a) + 1;
}

void TCubicCurve::SelectPointSegment(float x) {
    if (!FPointMachine) return;
    LoadSegment(FPointMachine, x, FPointStart, FPointEnd);
    FPointLoaded = true;
}

void TCubicCurve::SelectDerivativeSegment(float x) {
    if (!FDeriveMachine) return;
    LoadSegment(FDeriveMachine, x, FDeriveStart, FDeriveEnd);
    FDeriveLoaded = true;
}

TD3DVector TCubicCurve::GetPoint(float t) {
    if (!FPointMachine || GetControlPointCount() == 0) return kVecZero;
    const float x = t * FScale;
    // A segment is always loaded before the first evaluation, so 0 does not read empty geometry.
    if (!FPointLoaded || x < FPointStart || x > FPointEnd) SelectPointSegment(x);
    return FPointMachine->Evaluate(x - FPointStart);
}

TD3DVector TCubicCurve::GetDerivative(float t) {
    if (!FDeriveMachine || GetControlPointCount() == 0) return kVecZero;
    const float x = t * FScale;
    if (!FDeriveLoaded || x < FDeriveStart || x > FDeriveEnd) SelectDerivativeSegment(x);
    return FDeriveMachine->Evaluate(x - FDeriveStart);
}

void TBSplineCurve::CreateMachines() {
    FPointMachine = XalNew<TMachineBSplineCurve>();
    FDeriveMachine = XalNew<TMachineBSplineDeriveCurve>();
}

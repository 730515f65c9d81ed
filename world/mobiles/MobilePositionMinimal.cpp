/*
 * Offers three ways to turn a position into a world matrix: a flat heading that can be laid on the
 * floor's slope, a full 3D orientation, or a stored matrix. In all three the last row is
 * overwritten with FPos, so the position decides the translation.
 */
#include "world/mobiles/MobilePositionMinimal.h"

#include <cmath>

XAL_IMPLEMENT_CLASS(TMobilePositionMinimal)
XAL_IMPLEMENT_CLASS(TMobilePositionMinimal3D_Orientation3D)
XAL_IMPLEMENT_CLASS(TMobilePositionMinimal3D_Matrix3D)

namespace {
TD3DVector MinimalHeadingXY(const TD3DVector& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    // (3, 4, 7) gives (0.6, 0.8, 0); a vertical or null vector has no heading and gives the X
    // axis.
    return len > 0 ? TD3DVector{v.x / len, v.y / len, 0} : kVecX;
}
void MinimalSetTranslation(TD3DMatrix& m, const TD3DVector& p) {
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
    m.m[3][3] = 1;
}
TD3DVector MinimalNormalized(const TD3DVector& v) {
    const float len = VecLength(v);
    return len > 0 ? TD3DVector{v.x / len, v.y / len, v.z / len} : v;
}
}  // namespace

void TMobilePositionMinimal::ComputeMatrix(TD3DMatrix& out) {
    const TD3DMatrix r = MatrixFromDirectionXY(MinimalHeadingXY(FOrientation));
    TPlancher* floor = FFollowSlope ? GetPlancher() : nullptr;
    // Without a floor the matrix stays upright, even when following the slope is on.
    if (floor) {
        TD3DMatrix frame = kIdentityMatrix;
        floor->GetLocalRepere(FPos, frame);
        AffineMatrixMultiply(frame, r, out);  // the heading, then the floor's frame
    } else {
        out = r;
    }
    // Set after the product, so that it replaces any translation brought in by the floor's frame.
    MinimalSetTranslation(out, FPos);
    FMatrixUpToDate = true;
}

void TMobilePositionMinimal::SetFollowSlope(bool v) {
    if (v == FFollowSlope) return;
    FFollowSlope = v;
    ClearMatrixUpToDate();
    if (FVisible) Invalidate();
}

void TMobilePositionMinimal3D_Orientation3D::AfterCreate() {
    FLastHeading = kVecX;
    TMobilePositionMinimal::AfterCreate();
}

void TMobilePositionMinimal3D_Orientation3D::ComputeFrame(TD3DMatrix& out) {
    const TD3DVector d = FOrientation;
    const TD3DVector h{d.x, d.y, 0};
    TD3DVector y, z;
    if (!VecIsZero(h)) {
        // Remembered for the day the orientation turns vertical and has no horizontal part left to
        // derive Y from.
        FLastHeading = MinimalNormalized(h);
        VecCross(kVecZ, d, y);
        // The cross product shortens as the orientation tilts: (0.6, 0, 0.8) gives (0, 0.6, 0),
        // normalised to (0, 1, 0), and Z then becomes (-0.8, 0, 0.6).
        y = MinimalNormalized(y);
        VecCross(d, y, z);
        z = MinimalNormalized(z);
    } else {
        y = {-FLastHeading.x, -FLastHeading.y, -FLastHeading.z};
        VecCross(y, d, z);
    }
    out = kIdentityMatrix;
    // The orientation goes in as it stands, so it must have unit length for the X axis not to be
    // scaled.
    out.m[0][0] = d.x, out.m[0][1] = d.y, out.m[0][2] = d.z;
    out.m[1][0] = y.x, out.m[1][1] = y.y, out.m[1][2] = y.z;
    out.m[2][0] = z.x, out.m[2][1] = z.y, out.m[2][2] = z.z;
    MinimalSetTranslation(out, FPos);
    FMatrixUpToDate = true;
}

void TMobilePositionMinimal3D_Matrix3D::AfterCreate() {
    FRotation = kIdentityMatrix;
    TMobilePositionMinimal::AfterCreate();
}

void TMobilePositionMinimal3D_Matrix3D::ComputeMatrix(TD3DMatrix& out) {
    out = FRotation;
    MinimalSetTranslation(out, FPos);
    FMatrixUpToDate = true;
}

void TMobilePositionMinimal3D_Matrix3D::SetMatrix(const TD3DMatrix& m) {
    // Stored before the move, so that a matrix computed during the move already uses the new
    // rotation.
    FRotation = m;
    TD3DVector o{m.m[0][0], m.m[0][1], m.m[0][2]};
    // A first row of (2, 0, 0) gives the orientation (1, 0, 0), while FRotation keeps the scale of
    // 2.
    o = VecIsZero(o) ? kVecX : MinimalNormalized(o);
    SetPositionAndOrientation({m.m[3][0], m.m[3][1], m.m[3][2]}, o);
}

int ClassifySingle(float x) {
    switch (std::fpclassify(x)) {
        case FP_ZERO: return 0;
        case FP_NORMAL: return 1;
        case FP_SUBNORMAL: return 2;
        case FP_INFINITE: return 3;
        case FP_NAN: return 4;
        // The standard lets a platform add categories of its own to the five above.
        default: return 5;
    }
}

bool IsNaNSingle(float x) { return ClassifySingle(x) == 4; }

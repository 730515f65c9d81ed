#include "render/scene/camera/MatrixViewControler.h"

#include <cmath>

XAL_IMPLEMENT_CLASS(TMatrixViewControler)

namespace {

// Below this length the up vector's part across the direction is noise (about 0.006°).
constexpr float kDegenerateUp = 1e-4f;

// A unit vector across `d` when nothing better is known: the world axis least along d, made
// perpendicular.
TD3DVector AnyAcross(const TD3DVector& d) {
    TD3DVector axis = kVecX;
    if (std::fabs(d.y) <= std::fabs(d.x) && std::fabs(d.y) <= std::fabs(d.z)) axis = {0, 1, 0};
    else if (std::fabs(d.z) <= std::fabs(d.x)) axis = kVecZ;
    TD3DVector r;
    VecAddScaledTo(axis, d, -VecDot(axis, d), r);
    VecNormalize(r);
    return r;
}

}  // namespace

TMatrixViewControler::TMatrixViewControler() { Recompute(); }

TMatrixViewControler::TMatrixViewControler(const TD3DVector& up, const TD3DVector& position,
                                           const TD3DVector& direction)
    : FUp(up), FPosition(position), FDirection(direction) {
    Recompute();
}

void TMatrixViewControler::SetUp(const TD3DVector& up) {
    FUp = up;
    Recompute();
}

void TMatrixViewControler::SetPosition(const TD3DVector& position) {
    FPosition = position;
    Recompute();
}

void TMatrixViewControler::SetDirection(const TD3DVector& direction) {
    FDirection = direction;
    Recompute();
}

void TMatrixViewControler::SetPositionAndDirection(const TD3DVector& position, const TD3DVector& direction) {
    FPosition = position;
    FDirection = direction;
    Recompute();
}

void TMatrixViewControler::SetMirror(bool mirror) {
    if (mirror == FMirror) return;
    FMirror = mirror;
    Recompute();
}

void TMatrixViewControler::Recompute() {
    ++FRecomputes;
    VecNormalize(FDirection);
    VecNormalize(FUp);
    const TD3DVector& d = FDirection;
    TD3DVector u;
    VecAddScaledTo(FUp, d, -VecDot(FUp, d), u);
    TD3DVector r;
    if (VecLength(u) >= kDegenerateUp) {
        VecNormalize(u);
        if (FMirror) VecCross(d, u, r);
        else VecCross(u, d, r);
        VecNormalize(r);
        // Kept unmirrored, so a mirrored degenerate frame is the mirror of the plain one.
        FLastRight = r;
        if (FMirror) VecNegate(FLastRight);
    } else {
        // Up along the direction: keep the last right vector, made perpendicular to the new
        // direction, and derive the up vector from it.
        r = FLastRight;
        VecAddScaled(r, d, -VecDot(r, d));
        if (VecLength(r) >= kDegenerateUp) VecNormalize(r);
        else r = AnyAcross(d);
        FLastRight = r;
        VecCross(d, r, u);  // r = u × d  ⇔  u = d × r
        if (FMirror) VecNegate(r);
    }
    FCamera = kIdentityMatrix;
    const TD3DVector* rows[4] = {&r, &u, &d, &FPosition};
    for (int i = 0; i < 4; ++i) {
        FCamera.m[i][0] = rows[i]->x;
        FCamera.m[i][1] = rows[i]->y;
        FCamera.m[i][2] = rows[i]->z;
    }
    MatrixInverse(FCamera, FView);
}

TD3DVector TMatrixViewControler::CameraToWorld(const TD3DVector& p) const {
    TD3DVector out;
    VecTransformPoint(p, FCamera, out);
    return out;
}

/*
 * Holds a validated front, back, field of view and aspect, turns them into a perspective or
 * parallel projection matrix, and maps screen points back through it. SetFrustum is the gate: it
 * checks the values, stores them, advances a change counter and has the derived class rebuild the
 * matrix. SetAspect ends there too, while zoom and offset setters rebuild the matrix directly.
 * Points are row vectors, and no view matrix is applied here, so unprojected points are relative
 * to the camera.
 */
#include "render/scene/camera/MatrixProjectionControler.h"

#include <cmath>
#include <sstream>

#include "foundation/services/XalLogger.h"
#include "render/scene/camera/XalViewport.h"

XAL_IMPLEMENT_CLASS(TMatrixProjectionControler)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMatrixProjectionControler_Perspective)
void TMatrixProjectionControler_Perspective::BindProperties(TPropertyBinder<TMatrixProjectionControler_Perspective>& b) {
    using P = TMatrixProjectionControler_Perspective;
    // Bound to the accessors, not the fields, so that a value set through a property also rebuilds
    // the matrix.
    b.prop("Scale", &P::GetScale, &P::SetScale).def(1.0);
    b.prop("CoinHG_X", &P::GetCoinHG_X, &P::SetCoinHG_X).def(0.0);
    b.prop("CoinHG_Y", &P::GetCoinHG_Y, &P::SetCoinHG_Y).def(0.0);
}
XAL_IMPLEMENT_CLASS(TMatrixProjectionControler_IsoMetrique)

namespace {

// The general inverse (a projection is not affine), by Gauss-Jordan elimination in double.
// False when the matrix is singular.
bool InverseGeneral(const TD3DMatrix& m, TD3DMatrix& out) {
    // Left half is the matrix, right half the identity; reducing the left half to the identity
    // turns the right half into the inverse.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest entry left in the column avoids dividing by a zero or tiny diagonal.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-30) return false;
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[c][j]);
        const double k = 1 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= k;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0) continue;
            // Copied first, because the loop overwrites a[r][c] when j reaches c.
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = float(a[i][j + 4]);
    return true;
}

// The screen point as normalised device x and y.
void ScreenToNormalised(const TXalViewport* vp, const TD3DVector& s, float& nx, float& ny) {
    const float x0 = vp ? float(vp->dwX) : 0, y0 = vp ? float(vp->dwY) : 0;
    // A missing viewport or a zero size counts as 1, so the divisions below stay defined.
    const float w = vp && vp->dwWidth ? float(vp->dwWidth) : 1.0f, h = vp && vp->dwHeight ? float(vp->dwHeight) : 1.0f;
    nx = (s.x - x0) / (w / 2) - 1;
    // Screen y grows downwards, so it is flipped: in a viewport 600 high at y 0, 150 gives 1 -
    // 150/300 = 0.5.
    ny = 1 - (s.y - y0) / (h / 2);
}

}  // namespace

TMatrixProjectionControler::TMatrixProjectionControler(float front, float back, float fieldOfView, float aspect)
    : FAskedFront(front), FAskedBack(back), FAskedFieldOfView(fieldOfView), FAskedAspect(aspect) {}

// Applied here and not in the constructor, where virtual calls would not reach the derived class's
// matrix and field of view check.
void TMatrixProjectionControler::AfterConstruction() {
    inherited::AfterConstruction();
    SetAspect(FAskedAspect);
    SetFrustum(FAskedFront, FAskedBack, FAskedFieldOfView);
}

bool TMatrixProjectionControler::IsFieldOfViewValid(float fieldOfView) const {
    return std::isfinite(fieldOfView) && fieldOfView > 0;
}

bool TMatrixProjectionControler::SetFrustum(float front, float back, float fieldOfView) {
    // Everything is checked before anything is stored, so a refusal leaves the old frustum whole.
    // NaN needs isfinite, since its comparisons are false.
    if (!std::isfinite(front) || !std::isfinite(back) || front <= 0 || front >= back ||
        !IsFieldOfViewValid(fieldOfView)) {
        std::ostringstream s;
        s << ClassName() << " : frustum refused (front " << front << ", back " << back << ", field of view "
          << fieldOfView << "); kept front " << FFront << ", back " << FBack << ", field of view " << FFieldOfView;
        SendDebugMessage(s.str());
        return false;
    }
    FFront = front;
    FBack = back;
    FFieldOfView = fieldOfView;
    FFrontPlus = front + 0.1f;
    ++FChanges;
    ComputeProjectionMatrix();
    return true;
}

bool TMatrixProjectionControler::SetAspect(float aspect) {
    if (!std::isfinite(aspect) || aspect <= 0) {
        std::ostringstream s;
        s << ClassName() << " : aspect " << aspect << " refused; kept " << FAspect;
        SendDebugMessage(s.str());
        return false;
    }
    FAspect = aspect;
    return SetFrustum(FFront, FBack, FFieldOfView);
}

TD3DVector TMatrixProjectionControler::ScreenToWorld(const TXalViewport* viewport, const TD3DVector& screen) {
    // The inverse is computed on demand and reused until SetFrustum advances FChanges.
    if (FInvertedAt != FChanges) {
        if (!InverseGeneral(FProjection, FInverse)) FInverse = kIdentityMatrix;
        FInvertedAt = FChanges;
    }
    float nx, ny;
    ScreenToNormalised(viewport, screen, nx, ny);
    const float w = FFrontPlus;
    // Here screen.z is a normalised depth, whereas both derived versions take it as a distance
    // beyond the front plane.
    const float p[4] = {nx * w, ny * w, screen.z * w, w};
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = p[0] * FInverse.m[0][j] + p[1] * FInverse.m[1][j] + p[2] * FInverse.m[2][j] + p[3] * FInverse.m[3][j];
    if (r[3] != 0 && std::isfinite(r[3])) return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
    return {r[0], r[1], r[2]};
}

// ---- perspective ----

bool TMatrixProjectionControler_Perspective::IsFieldOfViewValid(float fieldOfView) const {
    // At pi the tangent of the half angle has no finite value, and beyond it turns negative.
    return TMatrixProjectionControler::IsFieldOfViewValid(fieldOfView) && fieldOfView < XAL_PI;
}

void TMatrixProjectionControler_Perspective::ComputeProjectionMatrix() {
    FTanHalf = std::tan(FFieldOfView / 2);
    const float n = FFront, f = FBack;
    TD3DMatrix p;
    p.m[0][0] = FAspect / FTanHalf;
    p.m[1][1] = 1 / FTanHalf;
    // Depth over w runs from 0 at the front to 1 at the back: with 1 and 101, z = 101 gives
    // (102.01 - 1.01) / 101 = 1.
    p.m[2][2] = f / (f - n);
    p.m[2][3] = 1;
    p.m[3][2] = -n * f / (f - n);
    // P × T × S: the offset and then the zoom, after the projection.
    TD3DMatrix pt;
    // The first argument is the transform applied last.
    MatrixMultiply(MatrixTranslation(FCoinX, FCoinY, 0), p, pt);
    MatrixMultiply(MatrixScaling(FScale, FScale, 1), pt, FProjection);
}

TD3DVector TMatrixProjectionControler_Perspective::ScreenToWorld(const TXalViewport* viewport,
                                                                 const TD3DVector& screen) {
    float nx, ny;
    ScreenToNormalised(viewport, screen, nx, ny);
    const float s = FScale != 0 ? FScale : 1;
    // Undoes zoom, offset and perspective from the fields, without the cached inverse; FTanHalf
    // comes from the last matrix build.
    const float k = screen.z + FFront;
    return {(nx / s - FCoinX) * FTanHalf / FAspect * k, (ny / s - FCoinY) * FTanHalf * k, k};
}

float TMatrixProjectionControler_Perspective::GetScaleAtDepth(float depth) const {
    // With front 2, depth 8 and scale 1 this gives 0.25; nearer than the front plane, zero
    // included, the plain scale is returned.
    return depth >= FFront ? FScale * FFront / depth : FScale;
}

void TMatrixProjectionControler_Perspective::SetScale(float v) {
    FScale = v;
    ComputeProjectionMatrix();
}

void TMatrixProjectionControler_Perspective::SetCoinHG_X(float v) {
    FCoinX = v;
    ComputeProjectionMatrix();
}

void TMatrixProjectionControler_Perspective::SetCoinHG_Y(float v) {
    FCoinY = v;
    ComputeProjectionMatrix();
}

// ---- isometric ----

void TMatrixProjectionControler_IsoMetrique::ComputeProjectionMatrix() {
    // Here the field of view is half the visible height in scene units, not an angle. The factor a
    // is also the constant w, so it cancels in the divide: front 1, back 101 and z = 51 give 0.55
    // / 1.1 = 0.5.
    const float a = FFront + 0.1f, f = FFieldOfView, depth = FBack - FFront;
    TD3DMatrix p;
    p.m[0][0] = FAspect * a / f;
    p.m[1][1] = a / f;
    p.m[2][2] = a / depth;
    p.m[3][2] = -FFront * a / depth;
    p.m[3][3] = a;
    FProjection = p;
}

TD3DVector TMatrixProjectionControler_IsoMetrique::ScreenToWorld(const TXalViewport* viewport,
                                                                const TD3DVector& screen) {
    float nx, ny;
    ScreenToNormalised(viewport, screen, nx, ny);
    return {nx * FFieldOfView / FAspect, ny * FFieldOfView, FFront + screen.z};
}

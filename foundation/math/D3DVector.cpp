/*
 * Provides the vector, heading, matrix and scalar arithmetic as free functions. Vectors are rows
 * placed left of the matrix, so translation sits in row 3 and MatrixMultiply(a, b) yields b × a,
 * the transform that applies b first. Headings in degrees run counter-clockwise from the X axis in
 * the XY plane. The Fast functions replace the square root by an estimate when z is 0 and are
 * exact otherwise. Results are complete before they are assigned, so an output may also be one of
 * the inputs.
 */
#include "foundation/math/D3DVector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "platform/Random.h"

XAL_IMPLEMENT_CLASS(TListVectDeg)

const TD3DMatrix kIdentityMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// ---- headings ----
int TListVectDeg::Wrap(int deg) {
    // The remainder keeps the sign of deg, so -30 stays -30 here and needs the added turn to
    // become 330.
    deg %= 360;
    return deg < 0 ? deg + 360 : deg;
}

TListVectDeg::TListVectDeg() {
    // Runs to 360 inclusive, so a heading rounded up to a full turn still has an entry.
    for (int i = 0; i <= 360; ++i) {
        const double r = i * (3.14159265358979323846 / 180.0);
        const float c = float(std::cos(r)), s = float(std::sin(r));
        FTable1[i] = {-s, -c, 0};
        FTable2[i] = {c, s, 0};
        FTable3[i] = {c, s, 0};
    }
}

TListVectDeg& ListVectDeg() {
    // Built on the first call and never deleted here, so references to the table stay valid until
    // the program ends.
    static TListVectDeg* table = XalNew<TListVectDeg>();
    return *table;
}

TD3DVector DirectionFromDegrees(float deg) {
    const double r = double(deg) * (3.14159265358979323846 / 180.0);
    return {float(std::cos(r)), float(std::sin(r)), 0};
}

// The horizontal part shrinks by the cosine of the elevation, which keeps the length at 1: heading
// 90 with elevation 30 gives about (0, 0.866, 0.5).
TD3DVector DirectionFromAngles(float headingDeg, float elevationDeg) {
    const double h = double(headingDeg) * (3.14159265358979323846 / 180.0);
    const double e = double(elevationDeg) * (3.14159265358979323846 / 180.0);
    return {float(std::cos(h) * std::cos(e)), float(std::sin(h) * std::cos(e)), float(std::sin(e))};
}

// ---- lengths ----
float VecLength(const TD3DVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
float VecLengthXY(const TD3DVector& a) { return std::sqrt(a.x * a.x + a.y * a.y); }
float VecLengthSquared(const TD3DVector& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
float VecLengthSquaredXY(const TD3DVector& a) { return a.x * a.x + a.y * a.y; }

float FastLengthXY(float dx, float dy) {
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return dx > dy ? dx + dy * 0.5f : dy + dx * 0.5f;
}

float VecLengthFast(const TD3DVector& a) { return a.z != 0 ? VecLength(a) : FastLengthXY(a.x, a.y); }

float FastLength3(float dz, float dy, float dx) {
    return dz != 0 ? std::sqrt(dx * dx + dy * dy + dz * dz) : FastLengthXY(dx, dy);
}

float VecDistance(const TD3DVector& a, const TD3DVector& b) { return std::sqrt(VecDistanceSquared(a, b)); }
float VecDistanceXY(const TD3DVector& a, const TD3DVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}
float VecDistanceSquared(const TD3DVector& a, const TD3DVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}
float VecDistanceXYFast(const TD3DVector& a, const TD3DVector& b) { return FastLengthXY(b.x - a.x, b.y - a.y); }
float VecDistanceFast(const TD3DVector& a, const TD3DVector& b) {
    return FastLength3(b.z - a.z, b.y - a.y, b.x - a.x);
}

// ---- normalisation ----
void VecNormalize(TD3DVector& a) {
    const float l = VecLength(a);
    // Testing the length rather than the components also catches vectors so small that their
    // squares underflow to 0, which would make k infinite.
    if (l == 0) {
        a = kVecX;
        return;
    }
    const float k = 1.0f / l;
    a.x *= k;
    a.y *= k;
    a.z *= k;
}

void VecNormalizeCopy(const TD3DVector& a, TD3DVector& out) {
    out = a;
    VecNormalize(out);
}

void VecNormalizeSafe(TD3DVector& a) {
    if (VecIsZero(a)) {
        a = kVecX;
        return;
    }
    // For a planar vector the length is the estimate, so the result can be up to about 11% shorter
    // than 1: (3, 4, 0) is divided by 5.5 and ends with length 0.91.
    const float k = 1.0f / VecLengthFast(a);
    a.x *= k;
    a.y *= k;
    a.z *= k;
}

float VecNormalizeGetLength(TD3DVector& a) {
    // Unlike VecNormalize, a zero vector stays zero, and the answer 0 tells the caller that there
    // is no direction.
    if (VecIsZero(a)) return 0;
    const float l = VecLength(a);
    if (l != 1.0f) {
        const float k = 1.0f / l;
        a.x *= k;
        a.y *= k;
        a.z *= k;
    }
    return l;
}

// The vector must not be zero, since its length is the divisor.
void VecSetLength(TD3DVector& a, float len) { VecScale(a, len / VecLength(a)); }
// Same precondition as VecSetLength; for a planar vector the length reached is at most len,
// because the estimate does not fall below the true length.
void VecSetLengthFast(TD3DVector& a, float len) { VecScale(a, len / VecLengthFast(a)); }

void VecScale(TD3DVector& a, float f) { VecScaleTo(a, a, f); }

void VecScaleTo(const TD3DVector& a, TD3DVector& out, float f) {
    // 0 gives the zero vector even for infinite components.
    if (f == 0) out = kVecZero;
    else if (f == 1) out = a;
    else out = {a.x * f, a.y * f, a.z * f};
}

// ---- sums ----
TD3DVector VecAdd(const TD3DVector& a, const TD3DVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
void VecIncrement(TD3DVector& a, const TD3DVector& b) { a = VecAdd(a, b); }
void VecAddTo(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) { out = VecAdd(a, b); }
void VecSub(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) { out = {a.x - b.x, a.y - b.y, a.z - b.z}; }
void VecAddScaled(TD3DVector& a, const TD3DVector& b, float f) { a = {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f}; }
void VecAddScaledTo(const TD3DVector& a, const TD3DVector& b, float f, TD3DVector& out) {
    out = {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f};
}
void VecSetFromTo(TD3DVector& out, const TD3DVector& a, const TD3DVector& b) { VecSub(b, a, out); }
void VecFromTo(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) { VecSub(b, a, out); }
void VecNegate(TD3DVector& a) { a = {-a.x, -a.y, -a.z}; }
// A quarter turn counter-clockwise seen with Y up: (1, 0) becomes (0, 1). z is kept.
void VecRotate90(TD3DVector& a) { a = {-a.y, a.x, a.z}; }
void VecRotateMinus90(TD3DVector& a) { a = {a.y, -a.x, a.z}; }
// c and s must be the cosine and sine of one angle; otherwise the XY part is also scaled. Positive
// angles turn counter-clockwise.
void VecRotateXYCosSin(TD3DVector& a, float c, float s) { a = {a.x * c - a.y * s, a.x * s + a.y * c, a.z}; }

// ---- products ----
float VecDot(const TD3DVector& a, const TD3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
void VecCross(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) {
    out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Positive when b lies counter-clockwise of a, negative when clockwise and 0 when they are
// parallel; VecSignedAngleDegXY takes its sign from this.
float VecCrossZ(const TD3DVector& a, const TD3DVector& b) { return a.x * b.y - a.y * b.x; }
void VecMulComponents(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) {
    out = {a.x * b.x, a.y * b.y, a.z * b.z};
}

// ---- interpolation ----
void VecMidpoint(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) {
    out = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}
// t is not clamped, so values outside 0 to 1 extrapolate along the line. t = 0 gives a for finite
// inputs, while t = 1 can miss b by rounding.
void VecLerp(const TD3DVector& a, const TD3DVector& b, TD3DVector& out, float t) {
    out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
void VecLerpNormalized(const TD3DVector& a, const TD3DVector& b, TD3DVector& out, float t) {
    VecLerp(a, b, out, t);
    // Opposite unit vectors meet at zero for t = 0.5, and the normalisation then answers kVecX.
    VecNormalize(out);
}
bool VecEquals(const TD3DVector& a, const TD3DVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool VecEqualsXY(const TD3DVector& a, const TD3DVector& b) { return a.x == b.x && a.y == b.y; }
// The tolerance applies to each axis separately and includes its limit, so it describes a box
// rather than a sphere. A NaN component makes the test false.
bool VecNear(const TD3DVector& a, const TD3DVector& b, float tol) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}
bool VecIsZero(const TD3DVector& a) { return a.x == 0 && a.y == 0 && a.z == 0; }

// ---- setters and text ----
void VecZero(TD3DVector& a) { a = kVecZero; }
void Vec3Init(TD3DVector& a, float x, float y, float z) { a = {x, y, z}; }
TD3DVector Vec3Set(float x, float y, float z) { return {x, y, z}; }
void Vec2Set(TD3DVector& a, float x, float y) {
    a.x = x;
    a.y = y;
}
void Vec2SetZ0(TD3DVector& a, float x, float y) { a = {x, y, 0}; }

std::string VecToText(const TD3DVector& a) {
    return FormatFloat4Dot(a.x) + ";" + FormatFloat4Dot(a.y) + ";" + FormatFloat4Dot(a.z);
}

TD3DVector VecFromText(const std::string& text) {
    const size_t p1 = text.find(';');
    // A missing first separator is carried into p2, so the single test below rejects texts with
    // too few separators as well as those with a third.
    const size_t p2 = p1 == std::string::npos ? p1 : text.find(';', p1 + 1);
    if (p2 == std::string::npos || text.find(';', p2 + 1) != std::string::npos)
        throw EXalError("'" + text + "' is not a vector x;y;z");
    std::string_view t(text);
    return {float(StrToFloatDot(t.substr(0, p1))), float(StrToFloatDot(t.substr(p1 + 1, p2 - p1 - 1))),
            float(StrToFloatDot(t.substr(p2 + 1)))};
}

// ---- directions and angles ----
void VecDirectionXY(const TD3DVector& a, const TD3DVector& b, TD3DVector& out) {
    out = {b.x - a.x, b.y - a.y, 0};
    if (VecIsZero(out)) out = kVecX;
    else VecNormalize(out);
}

// Ranges from -180 to 180 degrees. A zero vector normalises to kVecX and so has heading 0.
float VecHeadingDeg(const TD3DVector& a) { return VecSignedAngleDegXY(kVecX, a); }

namespace {
// Rounding can push the dot product of two unit vectors slightly beyond 1 or -1, where acos would
// answer NaN.
float AngleOfCos(float d) {
    if (d > 1) return 0;
    if (d < -1) return XAL_PI;
    return std::acos(d);
}
}  // namespace

// Drops z and measures the turn from a to b. From (1, 0) to (0, -1) the dot product gives 90 and
// the negative cross product makes it -90; exactly opposite vectors give +180.
float VecSignedAngleDegXY(const TD3DVector& a, const TD3DVector& b) {
    TD3DVector u{a.x, a.y, 0}, v{b.x, b.y, 0};
    VecNormalize(u);
    VecNormalize(v);
    const float angle = AngleOfCos(VecDot(u, v));
    // Counter-clockwise is positive, as for DirectionFromDegrees: a turn computed from these
    // headings must rebuild a vector the same way round.
    return (VecCrossZ(u, v) < 0 ? -angle : angle) * XAL_RADIANS_TO_DEGREES;
}

// Works in all three dimensions and answers 0 to 180 without a sign, so the order of a and b does
// not matter.
float VecSignedAngleDeg(const TD3DVector& a, const TD3DVector& b) {
    TD3DVector u = a, v = b;
    VecNormalize(u);
    VecNormalize(v);
    return AngleOfCos(VecDot(u, v)) * XAL_RADIANS_TO_DEGREES;
}

void VecTurnTowards(const TD3DVector& from, const TD3DVector& to, TD3DVector& out, float maxDeg) {
    // Adding 180 moves headings into the 0 to 360 range that StepAngleTowards works in. Turning
    // from 170 towards -170 by at most 15 steps from 350 past 360 to 5, which is heading -175.
    const float h1 = VecHeadingDeg(from) + 180;
    const float h2 = VecHeadingDeg(to) + 180;
    const float c = StepAngleTowards(std::min(maxDeg, 180.0f), 360, h2, h1);
    // Within one degree of the goal, `to` is copied with its own length and z; before that the
    // result is a unit vector with z = 0.
    if (std::fabs(c - h2) > 1) out = DirectionFromDegrees(c - 180);
    else out = to;
}

void VecClampDistance(const TD3DVector& point, const TD3DVector& centre, TD3DVector& out, float maxDist) {
    if (VecDistance(point, centre) > maxDist) {
        TD3DVector d;
        VecSub(point, centre, d);
        // The estimated length keeps planar results inside the limit: an offset of (6, 8) with
        // maxDist 5 is scaled by 5/11 to about (2.7, 3.6), a length of 4.5.
        VecSetLengthFast(d, maxDist);
        out = VecAdd(centre, d);
    } else {
        out = point;
    }
}

// Solves p - q = out.x × d1 + out.y × d2 in the XY plane by Cramer's rule. With p - q = (3, 2), d1
// = (1, 0) and d2 = (1, 1), e is 1 and the answer is (1, 2). d1 and d2 must not be parallel, or e
// is 0.
void DecomposeXY(const TD3DVector& p, const TD3DVector& q, const TD3DVector& d1, TD3DVector& out,
                 const TD3DVector& d2) {
    const TD3DVector r{p.x - q.x, p.y - q.y, p.z - q.z};
    const float e = d2.y * d1.x - d2.x * d1.y;
    out = {(d2.y * r.x - d2.x * r.y) / e, (d1.x * r.y - d1.y * r.x) / e, 0};
}

// Answers 1 when c lies left of the line from a to b and -1 when it lies right, comparing cross
// products without dividing so that vertical lines need no special case.
int Ccw(const TD3DVector& a, const TD3DVector& b, const TD3DVector& c) {
    const float dx1 = b.x - a.x, dy1 = b.y - a.y;
    const float dx2 = c.x - a.x, dy2 = c.y - a.y;
    if (dx1 * dy2 > dy1 * dx2) return 1;
    if (dx1 * dy2 < dy1 * dx2) return -1;
    // Collinear: c behind a, beyond b, or between them.
    if (dx1 * dx2 < 0 || dy1 * dy2 < 0) return -1;
    // On the line, squared distances from a decide: with a at 0 and b at 2, c at 3 answers 1 and c
    // at 1 answers 0.
    if (dx1 * dx1 + dy1 * dy1 < dx2 * dx2 + dy2 * dy2) return 1;
    return 0;
}

// ---- matrices ----
void MatrixSetAffineColumn(TD3DMatrix& m) {
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
    m.m[3][3] = 1;
}

void MatrixMultiply(const TD3DMatrix& a, const TD3DMatrix& b, TD3DMatrix& out) {
    // The local result lets out be a or b, as each element still reads whole rows and columns of
    // the inputs.
    TD3DMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j] + b.m[i][3] * a.m[3][j];
    out = r;
}

void MatrixMultiplyAlt(const TD3DMatrix& a, const TD3DMatrix& b, TD3DMatrix& out) { MatrixMultiply(a, b, out); }

void AffineMatrixMultiply(const TD3DMatrix& a, const TD3DMatrix& b, TD3DMatrix& out) {
    // The whole product: it vectorises, and is faster than the 3×3 part with the translation
    // alone; with affine inputs its last column is exactly (0, 0, 0, 1).
    MatrixMultiply(a, b, out);
}

// Covers the upper-left 3×3 part only, which for an affine matrix equals the full determinant.
float MatrixDeterminant3(const TD3DMatrix& m) {
    const auto& a = m.m;
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Assumes an affine matrix: column 3 is not read. The 3×3 part is inverted as its adjugate divided
// by the determinant, then the translation is carried through that inverse.
void MatrixInverse(const TD3DMatrix& m, TD3DMatrix& out) {
    const auto& a = m.m;
    const float det = MatrixDeterminant3(m);
    const float k = 1.0f / det;
    TD3DMatrix r;
    // A tiny non-zero determinant can make k overflow and a NaN one makes it NaN, so both are
    // treated like 0.
    if (det == 0 || !std::isfinite(k)) {
        // A flattened (or broken) matrix has no inverse: the translation alone is undone, so
        // that nothing infinite reaches the positions it transforms.
        SendDebugMessage("MatrixInverse : matrice singuliere (determinant " + std::to_string(det) +
                         "), seule la translation est inversee");
        r = kIdentityMatrix;
        for (int j = 0; j < 3; ++j) r.m[3][j] = std::isfinite(a[3][j]) ? -a[3][j] : 0.0f;
        out = r;
        return;
    }
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    // Must follow the nine elements above, since it uses them: the original translation, passed
    // through the inverted 3×3 part and negated, makes the two transforms cancel.
    for (int j = 0; j < 3; ++j) r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
    MatrixSetAffineColumn(r);
    out = r;
}

// Takes the point with an implied fourth component of 1, so row 3 is added. Column 3 is ignored
// and there is no perspective division.
void VecTransformPoint(const TD3DVector& p, const TD3DMatrix& m, TD3DVector& out) {
    const auto& a = m.m;
    out = {p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0],
           p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1],
           p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + a[3][2]};
}

// Leaves row 3 out, so directions are not translated. The result is not normalised and takes on
// the scale of the matrix.
void VecTransformNormal(const TD3DVector& v, const TD3DMatrix& m, TD3DVector& out) {
    const auto& a = m.m;
    out = {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
           v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]};
}

void VecTransformNormalRow(const TD3DVector& v, const TD3DMatrix& m, TD3DVector& out) { VecTransformNormal(v, m, out); }

void VecTransformXY(const TD3DVector& p, const TD3DMatrix& m, TD3DVector& out) {
    const auto& a = m.m;
    out = {p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0],
           p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1], 0};
}

TD3DMatrix MatrixScaling(float sx, float sy, float sz) {
    TD3DMatrix r = kIdentityMatrix;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}
TD3DMatrix MatrixScalingVec(const TD3DVector& v) { return MatrixScaling(v.x, v.y, v.z); }

TD3DMatrix MatrixTranslation(float tx, float ty, float tz) {
    TD3DMatrix r = kIdentityMatrix;
    r.m[3][0] = tx;
    r.m[3][1] = ty;
    r.m[3][2] = tz;
    return r;
}
TD3DMatrix MatrixTranslationVec(const TD3DVector& v) { return MatrixTranslation(v.x, v.y, v.z); }

// The axis must have length 1, and c and s must belong to the same angle. With the Z axis this
// reduces to the matrix of MatrixRotationZ, which sends (1, 0, 0) to (c, s, 0).
TD3DMatrix MatrixRotationAxisCosSin(const TD3DVector& axis, float c, float s) {
    const float x = axis.x, y = axis.y, z = axis.z, t = 1 - c;
    TD3DMatrix r = kIdentityMatrix;
    r.m[0][0] = c + x * x * t;
    r.m[0][1] = x * y * t + z * s;
    r.m[0][2] = x * z * t - y * s;
    r.m[1][0] = x * y * t - z * s;
    r.m[1][1] = c + y * y * t;
    r.m[1][2] = y * z * t + x * s;
    r.m[2][0] = x * z * t + y * s;
    r.m[2][1] = y * z * t - x * s;
    r.m[2][2] = c + z * z * t;
    return r;
}
TD3DMatrix MatrixRotationAxis(const TD3DVector& axis, float angle) {
    return MatrixRotationAxisCosSin(axis, std::cos(angle), std::sin(angle));
}

TD3DMatrix MatrixRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    TD3DMatrix r = kIdentityMatrix;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// Takes the cosine and sine straight from d, so a unit d gives a pure rotation sending X to d. A
// longer d also scales the XY plane by its length.
TD3DMatrix MatrixFromDirectionXY(const TD3DVector& d) {
    TD3DMatrix r = kIdentityMatrix;
    r.m[0][0] = d.x;
    r.m[0][1] = d.y;
    r.m[1][0] = -d.y;
    r.m[1][1] = d.x;
    return r;
}

// Builds a rotation whose rows are the images of X, Y and Z, so local Z points along dir. up only
// guides the roll and need not be perpendicular to dir.
void MatrixLookDirection(const TD3DVector& dir, const TD3DVector& up, TD3DMatrix& out) {
    MatrixSetAffineColumn(out);
    TD3DVector d = dir;
    VecNormalize(d);
    TD3DVector u = up, right;
    VecCross(u, d, right);
    if (VecIsZero(right)) {
        // Tilts an up that has no part across dir. With both at (0, 0, 1), u becomes (1, 0, 1) and
        // right becomes (0, -1, 0).
        u.x += 1;
        VecCross(u, d, right);
    }
    VecNormalize(right);
    TD3DVector top;
    // d and right are perpendicular unit vectors, so top already has length 1 up to rounding.
    VecCross(d, right, top);
    const TD3DVector rows[3] = {right, top, d};
    for (int i = 0; i < 3; ++i) {
        out.m[i][0] = rows[i].x;
        out.m[i][1] = rows[i].y;
        out.m[i][2] = rows[i].z;
    }
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0;
}

// Moves min to the origin first, then scales: with x from 2 to 6, x = 4 becomes (4 - 2) / 4 = 0.5.
// The box needs a non-zero size on each axis.
void MatrixBoxToUnit(const TD3DVector& min, const TD3DVector& max, TD3DMatrix& out) {
    MatrixMultiply(MatrixScaling(1 / (max.x - min.x), 1 / (max.y - min.y), 1 / (max.z - min.z)),
                   MatrixTranslation(-min.x, -min.y, -min.z), out);
}

// Scales first and then adds min, the reverse of MatrixBoxToUnit: 0.5 × 4 + 2 gives 4 again.
void MatrixUnitToBox(const TD3DVector& min, const TD3DVector& max, TD3DMatrix& out) {
    MatrixMultiply(MatrixTranslationVec(min), MatrixScaling(max.x - min.x, max.y - min.y, max.z - min.z), out);
}

// Compares exactly and skips column 3, which is constant in affine matrices.
bool MatrixEquals(const TD3DMatrix& a, const TD3DMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.m[i][j] != b.m[i][j]) return false;
    return true;
}

bool MatricesNear(const TD3DMatrix& a, const TD3DMatrix& b, float tol) {
    float t = 0, s = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float d = a.m[i][j] - b.m[i][j];
            t += d * d;
            s += (a.m[i][j] * a.m[i][j] + b.m[i][j] * b.m[i][j]) * 0.5f;
        }
    // Compares the squared difference with the mean squared size of both matrices, so tol is
    // relative. Changing one diagonal 1 of the identity to 1.1 gives 0.01 / 4.105, a relative
    // difference of about 0.049. Two zero matrices count as near.
    return s == 0 || t / s < tol * tol;
}

// ---- scalars ----
int32_t RoundHalfUp(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    const double r = std::nearbyint(x);
    // In the default rounding mode nearbyint sends halves to the even neighbour. Only a half just
    // above an even number gives the same result for x - 1, and it then needs one more: 2.5 and
    // 1.5 both round to 2, so the answer is 3.
    return std::nearbyint(x - 1) == r ? int32_t(r) + 1 : int32_t(r);
}

int32_t FloorInt(double x) { return RoundHalfUp(x - 0.5); }

// Negative values are mirrored so that both sides round towards 0: -2.7 becomes -RoundHalfUp(2.2),
// which is -2.
int32_t TruncInt(double x) { return x >= 0 ? RoundHalfUp(x - 0.5) : -RoundHalfUp(-x - 0.5); }

uint32_t NextPowerOfTwo(int64_t n) {
    if (n <= 1) return 1;
    // 2^31 is the largest power an uint32_t holds, so 0 reports that no answer fits.
    if (n > (int64_t(1) << 31)) return 0;
    uint32_t p = 1;
    while (int64_t(p) < n) p <<= 1;
    return p;
}

bool IsPowerOf(int64_t a, int64_t b) {
    // Dividing by 0 or 1 would never end.
    if (b == 0 || b == 1 || b == -1) return a == 1;
    while (a >= b && b > 1 && a % b == 0) a /= b;
    // Only a complete division down to 1 counts: with b = 3, 81 ends at 1 but 54 stops at 2. 1 is
    // a power of any b.
    return a == 1;
}

float ArcCosSingle(float x) { return std::acos(x); }

// Expects current and target within one period and moves along the shorter way round. The step is
// capped at half a period, the farthest two angles can be apart.
float StepAngleTowards(float step, float period, float target, float current) {
    const float m = std::min(step, period / 2);
    const float f = std::fabs(current - target);
    // The target is reached when the direct gap or the gap across the wrap is within the step, so
    // the result does not overshoot.
    if (f <= m || period - f < m) return target;
    const bool up = (f <= period / 2 && current <= target) || (f > period / 2 && current > target);
    float r = up ? current + m : current - m;
    if (r >= period) r -= period;
    else if (r < 0) r += period;
    return r;
}

// ---- random variation ----
float RandomInRange(float a, float b) {
    const float c = float(XalRandom(10000)) / 10000.0f;
    // c is the weight of b: a draw of 0 gives a, and 2500 gives a point a quarter of the way to b.
    // a may be greater than b.
    return b * c + (1 - c) * a;
}

// Each axis has its own draw, so the points fill a square of half-side d rather than a disc. x is
// drawn before y; swapping them would change the result for a given random sequence.
void RandomOffsetXY(const TD3DVector& src, TD3DVector& dst, float d) {
    const float x = RandomInRange(src.x + d, src.x - d);
    const float y = RandomInRange(src.y + d, src.y - d);
    dst = {x, y, src.z};
}

float RandomVary(float ratio, float value) {
    // Returns before drawing, so a ratio of 0 does not advance the random sequence.
    if (ratio == 0) return value;
    // A draw of 500 leaves the value unchanged; with ratio 0.2, a draw of 750 multiplies it by
    // 1.1.
    return value * (1 + ratio * float(XalRandom(1000) - 500) / 500.0f);
}

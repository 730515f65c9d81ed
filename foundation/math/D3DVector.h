#pragma once
// Single-precision 3D math shared by the engine and the game: vectors, 4×4 matrices in the
// row-vector layout (p' = p × M, row 4 the translation), headings, rounding and
// random variation. z is the height; the horizontal plane is x, y.
//
// Headings: 0° is +x and angles grow counter-clockwise (toward +y), for DirectionFromDegrees,
// the heading tables and VecSignedAngleDegXY alike, so VecHeadingDeg(DirectionFromDegrees(h))
// is h for h in (−180, 180].

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

struct TD3DVector {
    float x = 0, y = 0, z = 0;
};

struct TD3DMatrix {
    float m[4][4] = {};  // m[row][column], rows and columns from 0
};

// ---- constants ----
inline constexpr float XAL_PI = 3.14159265358979f;
inline constexpr float XAL_2PI = 6.28318530717959f;
inline constexpr float XAL_PI_2 = 1.57079632679490f;
inline constexpr float XAL_PI_4 = 0.785398163397448f;
inline constexpr float XAL_PI_8 = 0.392699081698724f;
inline constexpr float XAL_1_PI = 0.318309886183791f;
inline constexpr float XAL_DEG_TO_RAD = 0.0174532925199433f;
inline constexpr float XAL_RAD_TO_DEG = 57.2957795130823f;
inline constexpr float XAL_RADIANS_TO_DEGREES = 57.29578f;
inline constexpr float XAL_VERY_LARGE = 1.0e38f;
inline constexpr TD3DVector kVecZero{0, 0, 0};
inline constexpr TD3DVector kVecOne{1, 1, 1};
inline constexpr TD3DVector kVecX{1, 0, 0};
inline constexpr TD3DVector kVecZ{0, 0, 1};
inline constexpr TD3DVector kVecMinusZ{0, 0, -1};
extern const TD3DMatrix kIdentityMatrix;

// ---- headings per whole degree ----
class TListVectDeg : public TSuperXalObject {
    XAL_CLASS(TListVectDeg, TSuperXalObject)
public:
    TListVectDeg();
    // (cos d°, sin d°, 0); d is wrapped into 0…359.
    const TD3DVector& GetByDegree(int deg) const { return FTable3[Wrap(deg)]; }
    // (0, −1, 0) turned about (0, 0, −1) by d°: (−sin d°, −cos d°, 0).
    const TD3DVector& GetRotatedByDegree(int deg) const { return FTable1[Wrap(deg)]; }
    const TD3DVector& GetCosSinByDegree(int deg) const { return FTable2[Wrap(deg)]; }
    // The rotated vectors at 0°, 45°, … 315° (k = 0 … 7).
    const TD3DVector& GetRotatedOctant(int k) const { return FTable1[((k % 8 + 8) % 8) * 45]; }

    static int Wrap(int deg);

private:
    TD3DVector FTable1[361];
    TD3DVector FTable2[361];
    TD3DVector FTable3[361];
};
// The one table, built on first use.
TListVectDeg& ListVectDeg();

TD3DVector DirectionFromDegrees(float deg);
TD3DVector DirectionFromAngles(float headingDeg, float elevationDeg);

// ---- lengths and distances ----
float VecLength(const TD3DVector& a);
float VecLengthXY(const TD3DVector& a);
float VecLengthSquared(const TD3DVector& a);
float VecLengthSquaredXY(const TD3DVector& a);
// Larger component plus half the smaller: never below the exact length, at most 11.8 % above.
float FastLengthXY(float dx, float dy);
float VecLengthFast(const TD3DVector& a);
float FastLength3(float dz, float dy, float dx);
float VecDistance(const TD3DVector& a, const TD3DVector& b);
float VecDistanceXY(const TD3DVector& a, const TD3DVector& b);
float VecDistanceSquared(const TD3DVector& a, const TD3DVector& b);
float VecDistanceXYFast(const TD3DVector& a, const TD3DVector& b);
float VecDistanceFast(const TD3DVector& a, const TD3DVector& b);

// ---- normalisation and scaling ----
// Divides by the exact length; the zero vector becomes (1, 0, 0).
void VecNormalize(TD3DVector& a);
void VecNormalizeCopy(const TD3DVector& a, TD3DVector& out);
// Zero becomes (1, 0, 0); otherwise scaled by 1 / VecLengthFast (a horizontal vector by the fast length).
void VecNormalizeSafe(TD3DVector& a);
// 0 for the zero vector (unchanged); otherwise the exact length, and a is made unit.
float VecNormalizeGetLength(TD3DVector& a);
void VecSetLength(TD3DVector& a, float len);
void VecSetLengthFast(TD3DVector& a, float len);
void VecScale(TD3DVector& a, float f);
void VecScaleTo(const TD3DVector& a, TD3DVector& out, float f);

// ---- sums ----
TD3DVector VecAdd(const TD3DVector& a, const TD3DVector& b);
void VecIncrement(TD3DVector& a, const TD3DVector& b);
void VecAddTo(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);
void VecSub(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);
void VecAddScaled(TD3DVector& a, const TD3DVector& b, float f);
void VecAddScaledTo(const TD3DVector& a, const TD3DVector& b, float f, TD3DVector& out);
void VecSetFromTo(TD3DVector& out, const TD3DVector& a, const TD3DVector& b);
void VecFromTo(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);
void VecNegate(TD3DVector& a);
void VecRotate90(TD3DVector& a);
void VecRotateMinus90(TD3DVector& a);
void VecRotateXYCosSin(TD3DVector& a, float c, float s);

// ---- products ----
float VecDot(const TD3DVector& a, const TD3DVector& b);
void VecCross(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);
float VecCrossZ(const TD3DVector& a, const TD3DVector& b);
void VecMulComponents(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);

// ---- interpolation and comparison ----
void VecMidpoint(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);
void VecLerp(const TD3DVector& a, const TD3DVector& b, TD3DVector& out, float t);
void VecLerpNormalized(const TD3DVector& a, const TD3DVector& b, TD3DVector& out, float t);
bool VecEquals(const TD3DVector& a, const TD3DVector& b);
bool VecEqualsXY(const TD3DVector& a, const TD3DVector& b);
bool VecNear(const TD3DVector& a, const TD3DVector& b, float tol);
bool VecIsZero(const TD3DVector& a);

// ---- setters and text ----
void VecZero(TD3DVector& a);
void Vec3Init(TD3DVector& a, float x, float y, float z);
TD3DVector Vec3Set(float x, float y, float z);
void Vec2Set(TD3DVector& a, float x, float y);
void Vec2SetZ0(TD3DVector& a, float x, float y);
// "x;y;z", each with up to four decimals and "." whatever the locale.
std::string VecToText(const TD3DVector& a);
// Reads "x;y;z"; EXalError when the text is not three numbers.
TD3DVector VecFromText(const std::string& text);

// ---- directions and angles ----
// (b − a) flattened and made unit; (1, 0, 0) when it is zero.
void VecDirectionXY(const TD3DVector& a, const TD3DVector& b, TD3DVector& out);
float VecHeadingDeg(const TD3DVector& a);
// Angle from a to b in the horizontal plane, in degrees, positive counter-clockwise.
float VecSignedAngleDegXY(const TD3DVector& a, const TD3DVector& b);
// Size of the 3D angle between a and b, in degrees (0 … 180): 3D has no sign of its own.
float VecSignedAngleDeg(const TD3DVector& a, const TD3DVector& b);
// The heading of `from` turned toward `to` by at most maxDeg, as a unit vector; `to` itself
// when within a degree.
void VecTurnTowards(const TD3DVector& from, const TD3DVector& to, TD3DVector& out, float maxDeg);
void VecClampDistance(const TD3DVector& point, const TD3DVector& centre, TD3DVector& out, float maxDist);
// out.x, out.y such that p − q = out.x·d1 + out.y·d2 in the horizontal plane.
void DecomposeXY(const TD3DVector& p, const TD3DVector& q, const TD3DVector& d1, TD3DVector& out,
                 const TD3DVector& d2);
// 1 counter-clockwise, −1 clockwise; for collinear points see the .cpp.
int Ccw(const TD3DVector& a, const TD3DVector& b, const TD3DVector& c);

// ---- matrices ----
void MatrixSetAffineColumn(TD3DMatrix& m);
// out := b × a: applying out is applying b, then a. out may be a or b.
void MatrixMultiply(const TD3DMatrix& a, const TD3DMatrix& b, TD3DMatrix& out);
void MatrixMultiplyAlt(const TD3DMatrix& a, const TD3DMatrix& b, TD3DMatrix& out);
// The same product for affine matrices (last columns (0, 0, 0, 1)).
void AffineMatrixMultiply(const TD3DMatrix& a, const TD3DMatrix& b, TD3DMatrix& out);
// Inverse of an affine matrix (a singular 3×3 part gives non-finite entries).
void MatrixInverse(const TD3DMatrix& m, TD3DMatrix& out);
float MatrixDeterminant3(const TD3DMatrix& m);
void VecTransformPoint(const TD3DVector& p, const TD3DMatrix& m, TD3DVector& out);
void VecTransformNormal(const TD3DVector& v, const TD3DMatrix& m, TD3DVector& out);
void VecTransformNormalRow(const TD3DVector& v, const TD3DMatrix& m, TD3DVector& out);
void VecTransformXY(const TD3DVector& p, const TD3DMatrix& m, TD3DVector& out);
TD3DMatrix MatrixScaling(float sx, float sy, float sz);
TD3DMatrix MatrixScalingVec(const TD3DVector& v);
TD3DMatrix MatrixTranslation(float tx, float ty, float tz);
TD3DMatrix MatrixTranslationVec(const TD3DVector& v);
TD3DMatrix MatrixRotationAxis(const TD3DVector& axis, float angle);
TD3DMatrix MatrixRotationAxisCosSin(const TD3DVector& axis, float c, float s);
TD3DMatrix MatrixRotationZ(float angle);
TD3DMatrix MatrixFromDirectionXY(const TD3DVector& d);
void MatrixLookDirection(const TD3DVector& dir, const TD3DVector& up, TD3DMatrix& out);
void MatrixBoxToUnit(const TD3DVector& min, const TD3DVector& max, TD3DMatrix& out);
void MatrixUnitToBox(const TD3DVector& min, const TD3DVector& max, TD3DMatrix& out);
// The last column is not compared.
bool MatrixEquals(const TD3DMatrix& a, const TD3DMatrix& b);
bool MatricesNear(const TD3DMatrix& a, const TD3DMatrix& b, float tol);

// ---- scalars ----
// Nearest integer, halves upward (2.5 → 3, −2.5 → −2); saturates at the int32 range, NaN → 0.
int32_t RoundHalfUp(double x);
int32_t FloorInt(double x);
int32_t TruncInt(double x);
// Smallest power of two not below n (1 for n ≤ 1; 0 above 2^31).
uint32_t NextPowerOfTwo(int64_t n);
// True when a is b^k for some k ≥ 0 (1 is a power of everything, 0 of nothing).
bool IsPowerOf(int64_t a, int64_t b);
float ArcCosSingle(float x);
// `current` moved toward `target` by at most `step` the short way round a circle of `period`.
float StepAngleTowards(float step, float period, float target, float current);

// ---- random variation (the program's one generator) ----
float RandomInRange(float a, float b);
void RandomOffsetXY(const TD3DVector& src, TD3DVector& dst, float d);
float RandomVary(float ratio, float value);

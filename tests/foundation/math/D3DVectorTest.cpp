/*
 * Checks the rounding, length, angle, turning, text, matrix and random helpers that work on
 * TD3DVector and TD3DMatrix. Many tests walk a table of cases, with SCOPED_TRACE naming the row
 * that failed. Vectors are treated as rows, so a matrix keeps its translation in row 3 and
 * MatrixMultiply applies its second argument first. The singular-matrix and random tests change
 * program-wide hooks that point at their own locals, and must reset them before they return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/math/D3DVector.h"
#include "foundation/object/XalException.h"
#include "platform/DebugOutput.h"
#include "platform/Random.h"

namespace {

void ExpectVec(const TD3DVector& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Fills the matrix row by row: value i goes to row i / 4, column i % 4, so value 6 lands in row 1,
// column 2. The list must hold no more than sixteen values.
TD3DMatrix M(std::initializer_list<float> v) {
    TD3DMatrix r;
    int i = 0;
    for (float f : v) r.m[i / 4][i % 4] = f, ++i;
    return r;
}

// Hands out fixed values in turn.
class TScriptedRandom : public TXalRandomGenerator {
public:
    explicit TScriptedRandom(std::initializer_list<int32_t> v) : FValues(v) {}
    // Ignores the requested range, so the script must hold values that fit it. After the last
    // value it starts again at the first; an empty list would divide by zero.
    int32_t Next(int32_t) override { return FValues[FIndex++ % FValues.size()]; }

private:
    std::vector<int32_t> FValues;
    size_t FIndex = 0;
};

}  // namespace

TEST(D3DVector, RoundingTable) {
    // Halves round towards plus infinity, so 2.5 gives 3 but -2.5 gives -2, where floor gives -3
    // and truncation -2.
    struct { double x; int round, floor, trunc; } cases[] = {
        {2.5, 3, 2, 2},    {-2.5, -2, -3, -2}, {0.5, 1, 0, 0},   {-0.3, 0, -1, 0},  {-2.7, -3, -3, -2},
        {-2.0, -2, -2, -2}, {1.4999, 1, 1, 1},  {3.5, 4, 3, 3},   {0, 0, 0, 0},     {7.9, 8, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundHalfUp(c.x), c.round);
        EXPECT_EQ(FloorInt(c.x), c.floor);
        EXPECT_EQ(TruncInt(c.x), c.trunc);
    }
    // C++ leaves the conversion of NaN, or of a value beyond the range of int, undefined, so both
    // need a fixed answer.
    EXPECT_EQ(RoundHalfUp(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfUp(1e20), INT32_MAX);
    EXPECT_EQ(NextPowerOfTwo(5), 8u);
    EXPECT_EQ(NextPowerOfTwo(8), 8u);
    EXPECT_EQ(NextPowerOfTwo(0), 1u);
    EXPECT_EQ(NextPowerOfTwo(1025), 2048u);
}

TEST(D3DVector, IsPowerOfEndsForEveryBase) {
    EXPECT_TRUE(IsPowerOf(27, 3));
    EXPECT_FALSE(IsPowerOf(18, 3));
    EXPECT_TRUE(IsPowerOf(1, 7));
    EXPECT_FALSE(IsPowerOf(0, 2));
    // Bases 0 and 1 used to loop for ever.
    EXPECT_FALSE(IsPowerOf(5, 1));
    EXPECT_TRUE(IsPowerOf(1, 1));
    EXPECT_FALSE(IsPowerOf(5, 0));
    EXPECT_FALSE(IsPowerOf(0, 0));
}

TEST(D3DVector, LengthsTable) {
    const TD3DVector v34{3, 4, 0}, v345{3, 4, 12};
    // The fast length adds half the smaller side to the larger, signs ignored: 4 + 1.5 = 5.5
    // against the exact 5.
    EXPECT_FLOAT_EQ(FastLengthXY(3, 4), 5.5f);
    EXPECT_FLOAT_EQ(FastLengthXY(-4, 3), 5.5f);
    EXPECT_FLOAT_EQ(VecLength(v34), 5);
    EXPECT_FLOAT_EQ(VecLengthFast(v34), 5.5f);
    EXPECT_FLOAT_EQ(VecLength(v345), 13);
    EXPECT_FLOAT_EQ(VecLengthFast(v345), 13);
    EXPECT_FLOAT_EQ(VecLengthXY(v345), 5);
    EXPECT_FLOAT_EQ(VecLengthSquared(v345), 169);
    EXPECT_FLOAT_EQ(VecDistanceXYFast(kVecZero, v345), 5.5f);
    EXPECT_FLOAT_EQ(VecDistanceFast(kVecZero, v345), 13);
    // The fast length stays within 11.8 % above the exact one.
    for (int deg = 0; deg < 360; deg += 7) {
        TD3DVector d = DirectionFromDegrees(float(deg));
        float f = FastLengthXY(d.x, d.y);
        // The ratio peaks at the square root of 1.25, about 1.118, where one side is half the
        // other, and is 1 along the axes.
        EXPECT_GE(f, 0.99999f);
        EXPECT_LE(f, 1.1181f);
    }
}

TEST(D3DVector, NormalisationAndScaling) {
    TD3DVector z{0, 0, 0};
    VecNormalizeSafe(z);
    ExpectVec(z, 1, 0, 0);
    TD3DVector d{1, 1, 0};
    // Divides by the fast length, 1 + 0.5 = 1.5, so x and y become 2/3 and not the 0.7071 of an
    // exact unit vector.
    VecNormalizeSafe(d);
    ExpectVec(d, 2.0f / 3, 2.0f / 3, 0);
    TD3DVector g{0, 3, 4};
    EXPECT_FLOAT_EQ(VecNormalizeGetLength(g), 5);
    ExpectVec(g, 0, 0.6f, 0.8f);
    TD3DVector zero{};
    EXPECT_EQ(VecNormalizeGetLength(zero), 0);
    EXPECT_TRUE(VecIsZero(zero));
    TD3DVector inf{std::numeric_limits<float>::infinity(), 1, 2};
    // Infinity times 0 is NaN, so a factor of 0 has to write zeros without multiplying.
    VecScale(inf, 0);
    EXPECT_TRUE(VecIsZero(inf));
    VecNormalize(zero);  // no NaN from the zero vector
    ExpectVec(zero, 1, 0, 0);
}

TEST(D3DVector, HeadingTablesAndConversions) {
    TListVectDeg& t = ListVectDeg();
    EXPECT_TRUE(VecEquals(t.GetByDegree(-90), t.GetByDegree(270)));
    EXPECT_TRUE(VecEquals(t.GetByDegree(360), t.GetByDegree(0)));
    ExpectVec(t.GetByDegree(90), 0, 1, 0);
    // At these angles the rotated table holds (-y, -x) of the plain one: (1, 0) becomes (0, -1)
    // and (0, 1) becomes (-1, 0). Octant 2 is 2 × 45 = 90 degrees.
    ExpectVec(t.GetRotatedByDegree(0), 0, -1, 0);
    ExpectVec(t.GetRotatedByDegree(90), -1, 0, 0);
    ExpectVec(t.GetRotatedOctant(2), -1, 0, 0);
    struct { float deg; float x, y; float heading; } cases[] = {
        {0, 1, 0, 0}, {90, 0, 1, 90}, {180, -1, 0, 180}, {-90, 0, -1, -90}, {45, 0.70710678f, 0.70710678f, 45},
        {270, 0, -1, -90}, {-135, -0.70710678f, -0.70710678f, -135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deg);
        TD3DVector d = DirectionFromDegrees(c.deg);
        ExpectVec(d, c.x, c.y, 0);
        EXPECT_NEAR(VecHeadingDeg(d), c.heading, 1e-3);
    }
    ExpectVec(DirectionFromAngles(90, 30), 0, 0.8660254f, 0.5f);
    EXPECT_NEAR(VecSignedAngleDegXY({0, 1, 0}, {1, 0, 0}), -90, 1e-3);
    EXPECT_NEAR(VecSignedAngleDeg({1, 0, 0}, {0, 0, 1}), 90, 1e-3);
    EXPECT_NEAR(VecSignedAngleDeg({1, 0, 0}, {-1, 0, 0}), 180, 1e-3);
}

TEST(D3DVector, AngleSteppingTable) {
    // From 20 towards 350 the way down is 30 long, so a step of 10 gives 10. From 10 towards 200
    // it is 170 down against 190 up, so 10 - 90 = -80 wraps to 280. A step longer than the
    // distance left lands on the target.
    struct { float step, period, target, current, expect; } cases[] = {
        {10, 360, 5, 355, 5},      // the short way round crosses 0
        {10, 360, 100, 50, 60},    {10, 360, 50, 100, 90},  {10, 360, 350, 20, 10},
        {10, 360, 20, 350, 0},     {90, 360, 200, 10, 280},  // opposite: moves down, wraps
        {400, 360, 30, 300, 30},   {0, 360, 30, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " from " << c.current);
        EXPECT_NEAR(StepAngleTowards(c.step, c.period, c.target, c.current), c.expect, 1e-4);
    }
}

TEST(D3DVector, TurnTowardsTurnsTheShortWayToTheTarget) {
    // From 170 to -170 the short way crosses 180 and is 20 wide; a turn of 15 gives 185, which is
    // -175.
    struct { float from, to, max, expect; } cases[] = {
        {0, 90, 10, 10}, {0, -90, 10, -10}, {170, -170, 15, -175}, {-170, 170, 15, 175},
        {30, 60, 45, 60}, {0, 90, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        TD3DVector out;
        VecTurnTowards(DirectionFromDegrees(c.from), DirectionFromDegrees(c.to), out, c.max);
        TD3DVector want = DirectionFromDegrees(c.expect);
        ExpectVec(out, want.x, want.y, 0, 1e-4f);
    }
    // Repeated steps reach the target.
    TD3DVector cur = DirectionFromDegrees(0), target = DirectionFromDegrees(-120);
    // Twelve turns of 10 cover the 120 degrees; the other eight must leave the vector on the
    // target. Input and output are the same object, so writing the result must not disturb input
    // that is still to be read.
    for (int i = 0; i < 20; ++i) VecTurnTowards(cur, target, cur, 10);
    EXPECT_TRUE(VecEquals(cur, target));
}

TEST(D3DVector, GeometryHelpers) {
    TD3DVector out;
    VecClampDistance({10, 0, 0}, {0, 0, 0}, out, 4);
    ExpectVec(out, 4, 0, 0);
    VecClampDistance({1, 1, 0}, {0, 0, 0}, out, 4);
    ExpectVec(out, 1, 1, 0);
    // Solves (3, 5) = a (1, 0) + b (1, 1): b = 5 and a = -2, returned in x and y.
    DecomposeXY({3, 5, 0}, {0, 0, 0}, {1, 0, 0}, out, {1, 1, 0});
    ExpectVec(out, -2, 5, 0);
    EXPECT_EQ(Ccw({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1);
    EXPECT_EQ(Ccw({0, 0, 0}, {1, 0, 0}, {0, -1, 0}), -1);
    // On one line the order decides: -1 behind the first point, 1 beyond the second, 0 between
    // them.
    EXPECT_EQ(Ccw({0, 0, 0}, {1, 0, 0}, {-1, 0, 0}), -1);
    EXPECT_EQ(Ccw({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 1);
    EXPECT_EQ(Ccw({0, 0, 0}, {2, 0, 0}, {1, 0, 0}), 0);
    VecDirectionXY({1, 1, 5}, {1, 1, 9}, out);
    ExpectVec(out, 1, 0, 0);
    EXPECT_EQ(VecToText({2.5f, 3, -0.12345f}), "2.5;3;-0.1235");
    ExpectVec(VecFromText("2.5;3; -1"), 2.5f, 3, -1);
    EXPECT_THROW(VecFromText("1;2"), EXalError);
    EXPECT_THROW(VecFromText("1;x;2"), EXalError);
}

TEST(D3DVector, MatrixProductsTable) {
    const TD3DMatrix t = MatrixTranslation(1, 2, 3), s = MatrixScaling(2, 2, 2);
    TD3DMatrix ts, st;
    MatrixMultiply(s, t, ts);  // translate, then scale
    MatrixMultiply(t, s, st);  // scale, then translate
    TD3DVector p;
    VecTransformPoint({1, 1, 1}, ts, p);
    ExpectVec(p, 4, 6, 8);
    VecTransformPoint({1, 1, 1}, st, p);
    ExpectVec(p, 3, 4, 5);
    const TD3DMatrix a = M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const TD3DMatrix b = M({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1});
    TD3DMatrix ab;
    MatrixMultiply(a, b, ab);  // b × a
    // Row 0 of b doubles row 0 of a, and its last row of ones adds up the columns of a: 1 + 5 + 9
    // + 13 = 28.
    const TD3DMatrix want = M({2, 4, 6, 8, 15, 18, 21, 24, 36, 40, 44, 48, 28, 32, 36, 40});
    EXPECT_TRUE(MatricesNear(ab, want, 1e-6f));
    TD3DMatrix alias = b;
    // The output is also an input, so the product must not overwrite elements it still has to
    // read.
    MatrixMultiply(a, alias, alias);
    EXPECT_TRUE(MatricesNear(alias, want, 1e-6f));
    // Rotation by 90° about z takes x to y.
    VecTransformNormal({1, 0, 0}, MatrixRotationZ(XAL_PI_2), p);
    ExpectVec(p, 0, 1, 0);
    VecTransformNormal({1, 0, 0}, MatrixRotationAxis({0, 0, 1}, XAL_PI_2), p);
    ExpectVec(p, 0, 1, 0);
    // Box to unit and back.
    TD3DMatrix toUnit, toBox, both;
    MatrixBoxToUnit({1, 2, 3}, {3, 6, 11}, toUnit);
    VecTransformPoint({3, 6, 11}, toUnit, p);
    ExpectVec(p, 1, 1, 1);
    MatrixUnitToBox({1, 2, 3}, {3, 6, 11}, toBox);
    MatrixMultiply(toBox, toUnit, both);
    EXPECT_TRUE(MatricesNear(both, kIdentityMatrix, 1e-5f));
    TD3DMatrix zero1, zero2;
    EXPECT_TRUE(MatricesNear(zero1, zero2, 0.1f));
}

TEST(D3DVector, AffineInverseTimesMatrixIsIdentity) {
    TD3DMatrix m, r = MatrixRotationAxis({0.48f, 0.6f, 0.64f}, 0.7f);
    AffineMatrixMultiply(MatrixTranslation(5, -3, 2), r, m);
    AffineMatrixMultiply(MatrixScaling(2, 3, 0.5f), m, m);
    TD3DMatrix inv, prod;
    MatrixInverse(m, inv);
    MatrixMultiply(inv, m, prod);
    EXPECT_TRUE(MatricesNear(prod, kIdentityMatrix, 1e-5f));
    AffineMatrixMultiply(m, inv, prod);
    EXPECT_TRUE(MatricesNear(prod, kIdentityMatrix, 1e-5f));
    EXPECT_NEAR(MatrixDeterminant3(MatrixScaling(2, 3, 4)), 24, 1e-5);
}

// A matrix without an inverse (a flattened axis, or none at all) undoes its translation only,
// with a developer message, and never gives an infinity.
TEST(D3DVector, TheInverseOfASingularMatrixIsDefinedAndSaid) {
    int messages = 0;
    const bool wasOn = platform::DebugOutputOn();
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view, void* ctx) { ++*static_cast<int*>(ctx); }, &messages);
    TD3DMatrix flat;
    AffineMatrixMultiply(MatrixScaling(2, 0, 1), MatrixTranslation(4, 5, 6), flat);
    for (const TD3DMatrix& m : {flat, TD3DMatrix{}}) {
        messages = 0;
        TD3DMatrix inv;
        MatrixInverse(m, inv);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(inv.m[i][j])) << i << "," << j;
        EXPECT_EQ(messages, 1);
        TD3DVector p;
        VecTransformPoint({m.m[3][0], m.m[3][1], m.m[3][2]}, inv, p);
        ExpectVec(p, 0, 0, 0);
    }
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(wasOn);
}

TEST(D3DVector, LookDirectionIsOrthonormal) {
    TD3DMatrix m;
    // The cross product of parallel vectors is zero, so the other two rows have to be built from
    // some other reference axis.
    MatrixLookDirection({0, 0, 5}, {0, 0, 1}, m);  // up parallel to the direction
    TD3DVector r0{m.m[0][0], m.m[0][1], m.m[0][2]}, r1{m.m[1][0], m.m[1][1], m.m[1][2]},
        r2{m.m[2][0], m.m[2][1], m.m[2][2]};
    ExpectVec(r2, 0, 0, 1);
    EXPECT_NEAR(VecLength(r0), 1, 1e-5);
    EXPECT_NEAR(VecDot(r0, r2), 0, 1e-5);
    EXPECT_NEAR(VecDot(r1, r2), 0, 1e-5);
    EXPECT_EQ(m.m[3][3], 1);
}

TEST(D3DVector, RandomHelpersUseTheProgramGenerator) {
    TScriptedRandom scripted{0, 9999, 5000, 250, 750};
    TXalRandomGenerator* previous = SetXalRandomGenerator(&scripted);
    EXPECT_FLOAT_EQ(RandomInRange(10, 20), 10);
    EXPECT_NEAR(RandomInRange(10, 20), 19.999f, 1e-3);
    TD3DVector dst;
    // The offsets match 2 × (1 - 2 × 0.5) = 0 on x and 2 × (1 - 2 × 0.025) = 1.9 on y; z is kept.
    RandomOffsetXY({1, 1, 7}, dst, 2);  // 5000 then 250 out of 10000
    ExpectVec(dst, 1, 2.9f, 7, 1e-4f);
    // 750 of 1000 lies halfway from the middle to the top, so 10 grows by half of its 50 % spread:
    // 12.5.
    EXPECT_FLOAT_EQ(RandomVary(0.5f, 10), 12.5f);  // 750 out of 1000
    EXPECT_FLOAT_EQ(RandomVary(0, 10), 10);
    SetXalRandomGenerator(previous);
    // The built-in generator replays from a seed.
    XalRandomize(42);
    int a = XalRandom(1000);
    XalRandomize(42);
    EXPECT_EQ(XalRandom(1000), a);
}

// The sea's turning bump map and the overdraw average.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Bitmap.h"
#include "render/scene/arena/ArenaSceneParts.h"

namespace {

TEST(SeaBump, TheAngleMovesOncePerTurnAndStaysWithinATurn) {
    TSeaBumpState bump;
    EXPECT_TRUE(bump.Advance(1, 10, 0.05));
    EXPECT_FLOAT_EQ(bump.AngleDegrees, 0.5f);
    // Several frames in one turn: one advance.
    EXPECT_FALSE(bump.Advance(1, 10, 0.05));
    EXPECT_FALSE(bump.Advance(1, 10, 0.05));
    EXPECT_FLOAT_EQ(bump.AngleDegrees, 0.5f);
    struct TCase {
        float Start, Speed;
        double Seconds;
        float Expected;
    };
    const TCase cases[] = {
        {359.0f, 10, 0.2, 1.0f},       // past 360 once
        {10.0f, 7200, 1.0, 10.0f},     // 7,200 degrees in a long turn: wrapped, not 6,850
        {0.0f, -90, 1.0, 270.0f},      // turning back
        {100.0f, 720, 0.5, 100.0f},    // whole turns
    };
    int32_t turn = 2;
    for (const TCase& c : cases) {
        bump.AngleDegrees = c.Start;
        EXPECT_TRUE(bump.Advance(turn++, c.Speed, c.Seconds));
        EXPECT_NEAR(bump.AngleDegrees, c.Expected, 1e-3) << c.Start << " + " << c.Speed << " × " << c.Seconds;
        EXPECT_GE(bump.AngleDegrees, 0.0f);
        EXPECT_LT(bump.AngleDegrees, 360.0f);
    }
    // A non-finite step (a broken clock) leaves it where it was.
    const float before = bump.AngleDegrees;
    EXPECT_FALSE(bump.Advance(turn++, 10, std::nan("")));
    EXPECT_EQ(bump.AngleDegrees, before);
}

TEST(SeaBump, TheMatrixScalesThenTurnsOrIsZeroWithoutBump) {
    const TD3DMatrix none = SeaBumpMatrix(true, 0.1f, 0.1f, 30);
    EXPECT_EQ(none.m[0][0], 0.0f);
    EXPECT_EQ(none.m[1][1], 0.0f);
    const TD3DMatrix m = SeaBumpMatrix(false, 0.1f, 0.2f, 90);
    // (1, 0) scaled to (0.1, 0), turned a quarter to (0, 0.1).
    EXPECT_NEAR(m.m[0][0], 0.0, 1e-6);
    EXPECT_NEAR(m.m[0][1], 0.1, 1e-6);
    EXPECT_NEAR(m.m[1][0], -0.2, 1e-6);
    EXPECT_NEAR(m.m[1][1], 0.0, 1e-6);
}

TEST(OverDraw, TheAverageDividesEachPixelByTheStepAndNamesTheValue) {
    TBitmapImage image;
    image.SetSize(4, 4, 32);
    // Drawn 0, 1, 2 and 3 times with a step of 2 (red 0, 2, 4, 6), plus one odd 7.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.SetPixel(x, y, TBitmapRGB{uint8_t(2 * x), 0, 0});
    image.SetPixel(3, 3, TBitmapRGB{7, 0, 0});  // 7 / 2 = 3: integer division per pixel
    EXPECT_DOUBLE_EQ(OverDrawAverage(image, 2), 1.5);
    EXPECT_EQ(OverDrawText(1.5), "OverDraw = 1.5");
    EXPECT_EQ(OverDrawText(1.0 / 3.0), "OverDraw = 0.333333333333333");
    EXPECT_EQ(OverDrawAverage(image, 0), 0.0);
    TBitmapImage empty;
    EXPECT_EQ(OverDrawAverage(empty, 2), 0.0);
}

}  // namespace

/*
 * Checks the packed colour helpers on fixed values: channel order, interpolation, arithmetic per
 * channel and the 5:6:5 conversions. The expected numbers also pin down where a helper rounds,
 * truncates or clamps.
 */
#include <gtest/gtest.h>

#include "render/core/images/Colours.h"

TEST(Colours, WindowsRgbAndArgbLayouts) {
    EXPECT_EQ(RgbToColorRef(0x112233u), 0x332211u);  // red 17 low, blue 51 third byte
    uint8_t r, g, b, a;
    SplitColorRGB(PackColorRGB(1, 2, 3), r, g, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
    SplitARGB(PackARGB(10, 20, 30, 40), r, g, b, a);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(MakeWhiteWithAlpha(0, 0x80), 0x80FFFFFFu);
    // Alpha counts as well: four channels, each 255 apart, make 1020.
    EXPECT_EQ(ArgbManhattanDistance(0xFF000000u, 0x00FFFFFFu), 1020);
}

TEST(Colours, LerpEndsAndMiddle) {
    const uint32_t a = 0x10203040u, b = 0xF0E0D0C0u;
    EXPECT_EQ(LerpARGB(a, b, 0), a);
    EXPECT_EQ(LerpARGB(a, b, 1), b);
    // Half of 255 is 127.5, which comes out as 128, so the result is rounded and not cut.
    EXPECT_EQ(LerpARGB(0x00000000u, 0xFFFFFFFFu, 0.5f), 0x80808080u);
}

TEST(Colours, ArgbArithmeticSaturatesPerChannel) {
    EXPECT_EQ(ArgbAdd(0xF0F0F0F0u, 0x20202020u), 0xFFFFFFFFu);
    EXPECT_EQ(ArgbSub(0x10101010u, 0x20202020u), 0u);
    // 255 * 128 / 256 is 127.5, cut to 0x7F; dividing by 255 would give 0x80.
    EXPECT_EQ(ArgbModulate(0xFFFFFFFFu, 0x80808080u), 0x7F7F7F7Fu);
    EXPECT_EQ(ArgbScale(0xFFFFFFFFu, 2.0f), 0xFFFFFFFFu);
    EXPECT_EQ(ArgbPackClamped(-5, 300, 7, 256), 0xFF00FF07u);
    // The ninth bit of 0x1FF must not spill into alpha.
    EXPECT_EQ(ArgbPack(0x1FF, 0, 0, 0), 0x00FF0000u);
    EXPECT_EQ(ArgbFromVector({1.5f, 0.5f, -1.0f}, 300), 0xFFFF8000u);
}

TEST(Colours, R5G6B5DoesNotReplicateLowBits) {
    EXPECT_EQ(R5G6B5ToArgb(0xF800u, 255), 0xFFF80000u);  // red 31 decodes to 248
    // Green has six bits, so its maximum 63 decodes to 63 << 2 = 252, against 248 for red and
    // blue. The alpha of 300 is clamped to 255.
    EXPECT_EQ(R5G6B5ToArgb(0xFFFFu, 300), 0xFFF8FCF8u);
    EXPECT_EQ(ArgbToR5G6B5(0xFFFFFFFFu), 0xFFFFu);
    EXPECT_EQ(ArgbToR5G6B5(0x00070307u), 0u);  // truncation
    // The alpha values differ by 255 but do not count.
    EXPECT_EQ(RgbDistance2(0xFF000000u, 0x00010203u), 1 + 4 + 9);
}

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

using TBytes = std::vector<uint8_t>;

void Put(TBytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
TBytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes r;
    for (const TBytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// A 40-byte or longer information header.
TBytes Info(uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0, uint32_t clrUsed = 0,
            uint32_t sizeImage = 0) {
    TBytes b(size, 0);
    Put(b, 0, size, 4);
    Put(b, 4, uint32_t(w), 4);
    Put(b, 8, uint32_t(h), 4);
    Put(b, 12, 1, 2);
    Put(b, 14, bits, 2);
    Put(b, 16, compression, 4);
    Put(b, 20, sizeImage, 4);
    Put(b, 32, clrUsed, 4);
    return b;
}
// The 12-byte core header.
TBytes Core(uint16_t w, uint16_t h, uint16_t bits) {
    TBytes b(12, 0);
    Put(b, 0, 12, 4);
    Put(b, 4, w, 2);
    Put(b, 6, h, 2);
    Put(b, 8, 1, 2);
    Put(b, 10, bits, 2);
    return b;
}
// The file: its header, then the information header, masks or palette, and pixels.
TBytes File(const TBytes& info, const TBytes& between, const TBytes& pixels) {
    TBytes f(14, 0);
    f[0] = 'B';
    f[1] = 'M';
    const uint32_t off = uint32_t(14 + info.size() + between.size());
    Put(f, 2, off + uint32_t(pixels.size()), 4);
    Put(f, 10, off, 4);
    return Cat({f, info, between, pixels});
}

TBitmapImage Read(const TBytes& file) {
    TMemoryStream m;
    m.WriteBuffer(file.data(), file.size());
    m.SetPosition(0);
    TBitmapImage img;
    img.LoadFromStream(m);
    EXPECT_EQ(m.GetPosition(), int64_t(file.size()));
    return img;
}

void ExpectRow(const TBitmapImage& img, int32_t y, const std::vector<TBitmapRGB>& want) {
    ASSERT_EQ(img.Width(), int32_t(want.size()));
    for (int32_t x = 0; x < img.Width(); ++x) EXPECT_EQ(img.GetPixel(x, y), want[size_t(x)]) << "x " << x << " y " << y;
}

const TBitmapRGB kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{}, kWhite{255, 255, 255};

TEST(BitmapReader, BitFieldMasksPlaceEachChannel) {
    // Red in the low byte and blue in the third: the masks say so, not the usual order.
    const TBytes masks = Cat({Le32(0x000000FF), Le32(0x0000FF00), Le32(0x00FF0000)});
    const TBytes px = {10, 20, 30, 0, 200, 0, 0, 0};  // (10, 20, 30) then pure red
    TBitmapImage a = Read(File(Info(40, 2, 1, 32, 3), masks, px));
    ExpectRow(a, 0, {{10, 20, 30}, {200, 0, 0}});
    // The same masks inside a longer header.
    TBytes v4 = Info(108, 2, 1, 32, 3);
    std::copy(masks.begin(), masks.end(), v4.begin() + 40);
    ExpectRow(Read(File(v4, {}, px)), 0, {{10, 20, 30}, {200, 0, 0}});
    // Without masks 32 bits are blue, green, red, unused.
    ExpectRow(Read(File(Info(40, 2, 1, 32), {}, px)), 0, {{30, 20, 10}, {0, 0, 200}});
}

TEST(BitmapReader, SixteenBitsDefaultTo555AndFollowTheirMasks) {
    const TBytes px = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x00};  // red, green, blue, black (5:5:5)
    ExpectRow(Read(File(Info(40, 4, 1, 16), {}, px)), 0, {kRed, kGreen, kBlue, kBlack});
    const TBytes masks565 = Cat({Le32(0xF800), Le32(0x07E0), Le32(0x001F)});
    const TBytes px565 = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    ExpectRow(Read(File(Info(40, 4, 1, 16, 3), masks565, px565)), 0, {kRed, kGreen, kBlue, kWhite});
}

TEST(BitmapReader, PaletteImagesOfOneFourAndEightBitsAndTheCoreHeader) {
    const TBytes pal2 = {0, 0, 0, 0, 255, 255, 255, 0};
    // 10 pixels of one bit: 1011001110, rows padded to 4 bytes; two rows, bottom first.
    TBitmapImage one = Read(File(Info(40, 10, 2, 1), pal2, {0xB3, 0x80, 0, 0, 0xFF, 0xC0, 0, 0}));
    EXPECT_EQ(one.BitsPerPixel(), 8);
    ExpectRow(one, 1, {kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kWhite, kWhite, kWhite, kBlack});
    ExpectRow(one, 0, std::vector<TBitmapRGB>(10, kWhite));
    TBytes pal16(16 * 4, 0);
    pal16[1 * 4 + 2] = 255;  // 1 red
    pal16[2 * 4 + 1] = 255;  // 2 green
    pal16[15 * 4] = 255;     // 15 blue
    ExpectRow(Read(File(Info(40, 3, 1, 4), pal16, {0x12, 0xF0, 0, 0})), 0, {kRed, kGreen, kBlue});
    // The core header: 16-bit sizes and three-byte palette entries.
    const TBytes pal3 = {0, 0, 255, 0, 255, 0};  // red, green
    ExpectRow(Read(File(Core(3, 1, 8), Cat({pal3, TBytes(254 * 3, 0)}), {1, 0, 1, 0})), 0, {kGreen, kRed, kGreen});
    ExpectRow(Read(File(Core(2, 1, 24), {}, {255, 0, 0, 0, 0, 255, 0, 0})), 0, {kBlue, kRed});
}

TEST(BitmapReader, RunLengthImages) {
    TBytes pal(256 * 4, 0);
    pal[1 * 4 + 2] = 255;  // 1 red
    pal[2 * 4 + 1] = 255;  // 2 green
    pal[3 * 4] = 255;      // 3 blue
    // Bottom row: a run of three reds, then literal green, blue, green (padded); next row: a
    // jump two right, one blue, end of picture. Unwritten pixels are index 0.
    const TBytes rle8 = {3, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1};
    TBitmapImage img = Read(File(Info(40, 6, 2, 8, 1, 0, uint32_t(rle8.size())), pal, rle8));
    ExpectRow(img, 1, {kRed, kRed, kRed, kGreen, kBlue, kGreen});
    ExpectRow(img, 0, {kBlack, kBlack, kBlue, kBlack, kBlack, kBlack});
    // RLE4: a run alternates its two nibbles; literals hold two pixels a byte.
    const TBytes rle4 = {5, 0x12, 0, 3, 0x31, 0x20, 0, 0, 0, 1};
    TBitmapImage four = Read(File(Info(40, 8, 2, 4, 2), TBytes(pal.begin(), pal.begin() + 64), rle4));
    ExpectRow(four, 1, {kRed, kGreen, kRed, kGreen, kRed, kBlue, kRed, kGreen});
    ExpectRow(four, 0, std::vector<TBitmapRGB>(8, kBlack));
}

TEST(BitmapReader, RunLengthRowsPaddedPastTheWidthKeepTheirPicture) {
    TBytes pal(256 * 4, 0);
    pal[1 * 4 + 2] = 255;  // 1 red
    pal[2 * 4 + 1] = 255;  // 2 green
    struct TCase {
        const char* Name;
        int Bits;
        TBytes Data;
    };
    // A 3 x 2 picture: bottom row red, red, green; top row all green. Each row is written
    // wider than the picture, as common writers pad it.
    const TCase cases[] = {
        {"runs of 8 bits", 8, {2, 1, 2, 2, 0, 0, 4, 2, 0, 1}},
        {"literals of 8 bits", 8, {0, 4, 1, 1, 2, 9, 0, 0, 0, 4, 2, 2, 2, 2, 0, 1}},
        {"4 bits", 4, {0, 4, 0x11, 0x22, 0, 0, 6, 0x22, 0, 1}},
        {"a jump past the width, then the next row", 8, {0, 3, 1, 1, 2, 0, 0, 2, 5, 0, 0, 0, 3, 2, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes palette(pal.begin(), pal.begin() + (c.Bits == 8 ? 1024 : 64));
        TBitmapImage img = Read(File(Info(40, 3, 2, uint16_t(c.Bits), c.Bits == 8 ? 1 : 2), palette, c.Data));
        ExpectRow(img, 1, {kRed, kRed, kGreen});
        ExpectRow(img, 0, {kGreen, kGreen, kGreen});
    }
}

TEST(BitmapReader, DamagedRunLengthDataIsRefused) {
    const TBytes pal(256 * 4, 0);
    struct TCase {
        const char* Name;
        int32_t W, H;
        TBytes Data;
    };
    const TCase cases[] = {
        {"rows past the picture", 2, 1, {0, 0, 2, 1, 0, 1}},
        {"jump above the picture, then a pixel", 2, 2, {0, 2, 0, 2, 1, 1, 0, 1}},
        {"no end mark", 4, 1, {2, 1}},
        {"literal cut short", 8, 1, {0, 6, 1, 1}},
        {"huge picture, tiny data", 30000, 30000, {0, 1}},
        {"top down", 2, -1, {2, 1, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream m;
        const TBytes f = File(Info(40, c.W, c.H, 8, 1), pal, c.Data);
        m.WriteBuffer(f.data(), f.size());
        m.SetPosition(0);
        TBitmapImage img;
        EXPECT_THROW(img.LoadFromStream(m), EBitmapError);
        EXPECT_TRUE(img.IsEmpty());
    }
    // Compressions that do not fit the depth, and masks wider than a 16-bit pixel.
    for (const TBytes& f : {File(Info(40, 2, 1, 24, 1), {}, TBytes(8, 0)), File(Info(40, 2, 1, 8, 2), pal, TBytes(8, 0)),
                            File(Info(40, 2, 1, 16, 3), Cat({Le32(0xFF0000), Le32(0xFF00), Le32(0xFF)}), TBytes(4, 0)),
                            File(Info(40, 2, 1, 24, 4), {}, TBytes(8, 0)), File(Core(2, 1, 16), {}, TBytes(4, 0))}) {
        TMemoryStream m;
        m.WriteBuffer(f.data(), f.size());
        m.SetPosition(0);
        TBitmapImage img;
        EXPECT_THROW(img.LoadFromStream(m), EBitmapError);
    }
}

}  // namespace

/*
 * Writes small 24-bit and 8-bit pictures as BMP data, reads them back and compares, then damages a
 * good image to see it refused. Sample builds the picture, Image saves it to a memory stream the
 * caller owns, and ExpectSame compares what a load gives. The file sizes and row lengths expected
 * below follow from Sample's 5 x 3 pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/containers/XalFastBitmap.h"
#include "platform/Stream.h"

namespace {

TXalFastBitmap* Sample(int bits) {
    auto* b = XalNew<TXalFastBitmap>();
    b->Image().SetSize(5, 3, bits);  // odd width: rows need padding in the file
    if (bits == 8) b->Image().Palette()[7] = {200, 10, 30};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            if (bits == 24) b->SetPixel(x, y, {uint8_t(x * 50), uint8_t(y * 100), uint8_t(x + y)});
            else b->Image().Scanline(y)[x] = uint8_t(x * 3 + y);
        }
    return b;
}

// An ASSERT returns only from this helper: differing sizes stop it before the pixel loop could
// read outside b, while the calling test goes on.
void ExpectSame(const TBitmapImage& a, const TBitmapImage& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.BitsPerPixel(), b.BitsPerPixel());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

TMemoryStream* Image(const TXalFastBitmap& b) {
    auto* m = new TMemoryStream();
    b.SaveToStream(*m);
    return m;
}

}  // namespace

TEST(XalFastBitmap, RoundTripOf24And8BitImages) {
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        TXalFastBitmap* b = Sample(bits);
        std::unique_ptr<TMemoryStream> m(Image(*b));
        const uint8_t* p = m->Memory();
        EXPECT_EQ(p[0], 'B');
        EXPECT_EQ(p[1], 'M');
        const int64_t row = bits == 24 ? 16 : 8;
        // Rows are padded to a multiple of 4 bytes: 5 * 3 = 15 becomes 16, and 5 becomes 8. That
        // makes 54 + 48 = 102 bytes at 24 bits and 54 + 1024 + 24 = 1102 at 8, the 1024 being 256
        // palette entries of 4 bytes.
        EXPECT_EQ(m->GetSize(), 54 + (bits == 8 ? 1024 : 0) + row * 3);
        auto* back = XalNew<TXalFastBitmap>();
        back->LoadFromMemoryStream(*m);
        ExpectSame(b->Image(), back->Image());
        if (bits == 8) {
            EXPECT_EQ(back->GetPixel(2, 1), (TBitmapRGB{200, 10, 30}));  // index 2 * 3 + 1 through the palette
        }
        XalFree(back);
        XalFree(b);
    }
}

TEST(XalFastBitmap, FileFormsAndBottomUpRows) {
    auto dir = std::filesystem::temp_directory_path() / ("xalbmp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.bmp").string();
    TXalFastBitmap* b = Sample(24);
    b->SaveToFile(path);
    auto* f = XalNew<TXalFastBitmap>(path);
    ExpectSame(b->Image(), f->Image());
    // The first row in the file is the bottom row of the picture.
    TMemoryStream m;
    m.LoadFromFile(path);
    // BMP stores a pixel as blue, green, red, so byte 2 after the 54 header bytes is the red of
    // the first stored pixel.
    EXPECT_EQ(m.Memory()[54 + 2], b->GetPixel(0, 2).r);
    auto* general = XalNew<TXalBitmap>();
    m.SetPosition(0);
    general->LoadFromStream(m);
    EXPECT_EQ(general->Width(), 5);
    XalFree(general);
    XalFree(f);
    XalFree(b);
    EXPECT_THROW(XalNew<TXalFastBitmap>((dir / "none.bmp").string()), EStreamError);
    std::filesystem::remove_all(dir);
}

TEST(XalFastBitmap, TruncatedOrLyingHeadersAreRejected) {
    TXalFastBitmap* b = Sample(8);
    std::unique_ptr<TMemoryStream> good(Image(*b));
    auto put32 = [](TMemoryStream& m, size_t at, uint32_t v) { std::memcpy(m.Memory() + at, &v, 4); };
    struct TCase { const char* name; void (*damage)(TMemoryStream&); };
    // The byte cut from the truncated pixels is only padding, as the last row has 5 pixels in 8
    // bytes, and the file must still be refused.
    const TCase cases[] = {
        {"signature", [](TMemoryStream& m) { m.Memory()[0] = 'X'; }},
        {"truncated pixels", [](TMemoryStream& m) { m.SetSize(m.GetSize() - 1); }},
        {"truncated header", [](TMemoryStream& m) { m.SetSize(30); }},
        {"empty", [](TMemoryStream& m) { m.SetSize(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream m;
        m.CopyFrom(*good, 0);
        c.damage(m);
        m.SetPosition(0);
        TBitmapImage img;
        EXPECT_THROW(img.LoadFromStream(m), EBitmapError);
        // A failed load leaves no half-read picture behind.
        EXPECT_TRUE(img.IsEmpty());
    }
    struct TField { const char* name; size_t at; uint32_t value; };
    // A height of 100000 would need 800000 bytes of rows, the smallest 32-bit height has no
    // positive counterpart, and 300 colours exceed the 256 that 8 bits can index. Each value is
    // written as 4 bytes, so bits 4 also zeroes the low half of the compression field.
    const TField lies[] = {
        {"width huge", 18, 0x7FFFFFFF}, {"width negative", 18, 0xFFFFFFFF}, {"width zero", 18, 0},
        {"height huge", 22, 100000},    {"height min", 22, 0x80000000},      {"bits 4", 28, 4},
        {"compression", 30, 1},         {"palette 300", 46, 300},            {"offset past end", 10, 0x7FFFFFF0},
        {"offset inside header", 10, 20}, {"info size", 14, 12},            {"info size huge", 14, 0xFFFFFFF0},
    };
    for (const auto& l : lies) {
        SCOPED_TRACE(l.name);
        TMemoryStream m;
        m.CopyFrom(*good, 0);
        put32(m, l.at, l.value);
        m.SetPosition(0);
        TBitmapImage img;
        EXPECT_THROW(img.LoadFromStream(m), EBitmapError);
    }
    XalFree(b);
}

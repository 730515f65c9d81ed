/*
 * Exercises surfaces held in memory: their sizes by pixel format, conversion to and from ARGB,
 * reduction to half size, filling from pictures and bitmaps, and export. Most cases write a few
 * telling pixels, run one conversion and compare exact words, so the rounding and truncation of
 * each format are fixed here. The later tests check that loaded data is validated before use and
 * that a failed save ends in a dialog.
 */
#include <gtest/gtest.h>

#include "foundation/containers/XalFastBitmap.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/images/Colours.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"

TEST(SuperDXSurface, SizesComeFromThePixelFormatTable) {
    const struct {
        uint32_t Format;
        int32_t Bytes;
        bool Bump;
    } cases[] = {{kD3DFmtA8R8G8B8, 4, false}, {kD3DFmtR5G6B5, 2, false}, {kD3DFmtV8U8, 2, true}};
    // A 4 x 2 surface has 8 pixels. At 2 bytes each that makes 16 bytes in all and a row pitch of
    // 8, with no padding between rows.
    for (const auto& c : cases) {
        TDXSurface* s = XalNew<TDXSurface>(4, 2, c.Format);
        EXPECT_EQ(s->BytesPerPixel(), c.Bytes);
        EXPECT_EQ(s->IsBump(), c.Bump);
        EXPECT_EQ(s->GetSizeInBytes(), 8 * c.Bytes);
        EXPECT_EQ(s->RowPitch(), 4 * c.Bytes);
        XalFree(s);
    }
    EXPECT_THROW(XalNew<TDXSurface>(4, 4, uint32_t(0x31545844)), EXalError);  // DXT1: no whole bytes
    EXPECT_THROW(XalNew<TDXSurface>(-1, 4, uint32_t(kD3DFmtA8R8G8B8)), EXalError);
}

// 16-bit words read as ARGB and written back, by format.
TEST(SuperDXSurface, SixteenBitBlocksConvertBothWays) {
    // Fields are widened by shifting left, without copying high bits down: five bits of 31 become
    // 0xF8, not 0xFF, and six bits of 63 become 0xFC. In 0x1234 each nibble moves to the top of
    // its byte, giving 0x10203040.
    const struct {
        uint32_t Format;
        uint16_t Word;
        uint32_t Argb;
    } cases[] = {
        {kD3DFmtA1R5G5B5, 0x8000 | 31 << 10 | 1 << 5 | 2, 0x80F80810u},  // bit 15: alpha 128, not 255
        {kD3DFmtA1R5G5B5, 0x7FFF, 0x00F8F8F8u},
        {kD3DFmtA4R4G4B4, 0x1234, 0x10203040u},
        {kD3DFmtR5G6B5, 0xF81F, 0xFFF800F8u},
        {kD3DFmtR5G6B5, 0x07E0, 0xFF00FC00u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Word16ToArgb(c.Format, c.Word), c.Argb);
        // The added bits lie below what each of these formats stores: three low bits of red and
        // blue, two of green. A conversion that rounded instead of truncating could give another
        // word.
        EXPECT_EQ(ArgbToWord16(c.Format, c.Argb | 0x00070307u), c.Word);  // low bits truncated
        TDXSurface* s = XalNew<TDXSurface>(4, 4, c.Format);
        uint32_t block[16];
        for (uint32_t& p : block) p = c.Argb;
        s->WriteBlock(0, 0, block);
        // The last pixel of the block is checked, here and in back[15], so a block that is only
        // partly written or read is noticed.
        EXPECT_EQ(s->GetPixel(3, 3), c.Word);
        uint32_t back[16] = {};
        s->ReadBlock(0, 0, back);
        EXPECT_EQ(back[15], c.Argb);
        XalFree(s);
    }
    // The bump format has no block conversion: the pixels are left alone.
    TDXSurface* bump = XalNew<TDXSurface>(4, 4, uint32_t(kD3DFmtV8U8));
    uint32_t block[16] = {7};
    bump->ReadBlock(0, 0, block);
    EXPECT_EQ(block[0], 7u);
    // A block starting at x = 1 is off the 4-pixel grid and would run past the right edge.
    EXPECT_THROW(bump->ReadBlock(1, 0, block), EXalError);
    XalFree(bump);
}

TEST(SuperDXSurface, ConvertToCopiesWholeBlocksOnly) {
    // With a height of 2 there is no whole 4 x 4 block, so the white pixel is not copied and the
    // target keeps its initial 0.
    TDXSurface* src = XalNew<TDXSurface>(6, 2, uint32_t(kD3DFmtA8R8G8B8));
    TDXSurface* dst = XalNew<TDXSurface>(6, 2, uint32_t(kD3DFmtR5G6B5));
    src->SetPixel(0, 0, 0xFFFFFFFFu);
    src->ConvertTo(*dst);
    EXPECT_EQ(dst->GetPixel(0, 0), 0u);
    TDXSurface* wrong = XalNew<TDXSurface>(4, 4, uint32_t(kD3DFmtR5G6B5));
    // Source and target must have the same size; 6 x 2 into 4 x 4 throws.
    EXPECT_THROW(src->ConvertTo(*wrong), EXalError);
    XalFree(wrong);
    XalFree(dst);
    XalFree(src);

    // A 16-bit surface shown as a picture is opaque.
    TDXSurface* rgb = XalNew<TDXSurface>(4, 4, uint32_t(kD3DFmtR5G6B5));
    rgb->SetPixel(1, 2, 0xF800);
    TTarga* t = rgb->ToTarga();
    EXPECT_EQ(t->GetArgb(1, 2), 0xFFF80000u);
    EXPECT_EQ(t->GetArgb(0, 0), 0xFF000000u);
    XalFree(t);
    XalFree(rgb);
}

TEST(SuperDXSurface, TwoByTwoReduction) {
    // In the first case an alpha of 0xE0 still counts as opaque, and green 2 / 4 = 0.5 rounds up
    // to 1. In the second a plain average of the white pixel would be about 64, but weighting by
    // alpha gives 52 (0x34). In the third blue is 510 / 4 = 127.5, rounded to 0x80. In the last
    // only the pixel with alpha 0x80 gives colour, as 0x0F is below 16.
    const struct {
        const char* Name;
        uint32_t P[4];
        uint32_t Want;
    } cases[] = {
        {"opaque: rounded average", {0xE0000000, 0xFF010203, 0xFF000000, 0xFF000001}, 0xFF000101},
        {"one pixel at 200: alpha-weighted", {0xFF000000, 0xFF000000, 0xFF000000, 0xC8FFFFFF}, 0xF9343434},
        {"all below 16: plain average, alpha 0", {0x0F0000FF, 0x0F0000FF, 0x00000000, 0x00000000}, 0x00000080},
        {"transparent pixels bleed no colour", {0x00FFFFFF, 0x00FFFFFF, 0x80102030, 0x0FFFFFFF}, 0x28102030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Reduce2x2(c.P[0], c.P[1], c.P[2], c.P[3]), c.Want);
    }
    TDXSurface* big = XalNew<TDXSurface>(4, 2, uint32_t(kD3DFmtA8R8G8B8));
    TDXSurface* small = XalNew<TDXSurface>(2, 1, uint32_t(kD3DFmtA8R8G8B8));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) big->SetPixel(x, y, 0xFF000000u);
    // This pixel belongs to the right-hand 2 x 2 group: 4 / 4 = 1 per channel there, while the
    // left group stays black.
    big->SetPixel(2, 0, 0xFF040404u);
    small->DownsampleFrom(*big);
    EXPECT_EQ(small->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(small->GetPixel(1, 0), 0xFF010101u);
    // A thin level reuses its one row.
    TDXSurface* one = XalNew<TDXSurface>(1, 1, uint32_t(kD3DFmtA8R8G8B8));
    // With its single row used twice, each of the two source pixels counts double: (0 + 0 + 1 + 1)
    // / 4 = 0.5, which rounds up to 1.
    one->DownsampleFrom(*small);
    EXPECT_EQ(one->GetPixel(0, 0), 0xFF010101u);
    // The target must be the half-size level of the source, so a larger target is refused.
    EXPECT_THROW(big->DownsampleFrom(*small), EXalError);
    XalFree(one);
    XalFree(small);
    XalFree(big);
}

TEST(SuperDXSurface, FromTargaFillsTheCornerAndClearsTheMargins) {
    TTarga* t = TTarga::CreateSize(300, 200);
    t->SetArgb(299, 199, 0x40102030u);
    t->SetArgb(0, 0, 0xFFFFFFFFu);
    TDXSurface* s = XalNew<TDXSurface>(512, 256, uint32_t(kD3DFmtA8R8G8B8));
    // Every pixel gets a marker value first, so a margin that FromTarga failed to clear would show
    // up as 0x12345678 instead of 0.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 512; ++x) s->SetPixel(x, y, 0x12345678u);
    s->FromTarga(*t);
    EXPECT_EQ(s->GetPixel(299, 199), 0x40102030u);
    EXPECT_EQ(s->GetPixel(0, 0), 0xFFFFFFFFu);
    // A pixel of the picture that was never set is opaque black, which tells it apart from the
    // margin, where alpha is 0 as well.
    EXPECT_EQ(s->GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(s->GetPixel(300, 0), 0u);
    EXPECT_EQ(s->GetPixel(0, 200), 0u);
    EXPECT_EQ(s->GetPixel(511, 255), 0u);

    // A square of the picture stretched nearest-pixel over the surface; beyond the picture, 0.
    TDXSurface* tile = XalNew<TDXSurface>(4, 4, uint32_t(kD3DFmtA8R8G8B8));
    // A 2-pixel square over 4 pixels: each source pixel covers 2 x 2 of the surface, so (2, 2) and
    // (3, 3) both come from (299, 199).
    tile->FromTargaRect(*t, 298, 198, 2);
    EXPECT_EQ(tile->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(tile->GetPixel(2, 2), 0x40102030u);
    EXPECT_EQ(tile->GetPixel(3, 3), 0x40102030u);
    // Only the first pixel of this square lies inside the 300 x 200 picture. Surface pixel (3, 3)
    // maps to (300, 200), so it becomes 0.
    tile->FromTargaRect(*t, 299, 199, 2);
    EXPECT_EQ(tile->GetPixel(0, 0), 0x40102030u);
    EXPECT_EQ(tile->GetPixel(3, 3), 0u);

    // A bump surface takes red and green less 127.
    TDXSurface* bump = XalNew<TDXSurface>(2, 1, uint32_t(kD3DFmtV8U8));
    // Red 0x7F gives 0 in the low byte and green 0 gives 0x81 in the high byte. Blue is 0xFF here
    // to show that it has no part in the result.
    t->SetArgb(0, 0, 0xFF7F00FFu);
    bump->FromTarga(*t);
    EXPECT_EQ(bump->GetPixel(0, 0), 0x8100u);  // green 0 - 127 = -127, red 0
    XalFree(bump);
    XalFree(tile);
    XalFree(s);
    XalFree(t);
}

TEST(SuperDXSurface, FillersFromBitmapsAndBack) {
    TXalFastBitmap* fast = XalNew<TXalFastBitmap>();
    fast->Create16(2, 1);
    // The 16-bit bitmap keeps five bits of red, so 255 comes back as 248 (0xF8); 128 and 8 survive
    // unchanged.
    fast->SetPixel(1, 0, {255, 128, 8});
    // The surface is one column wider than the bitmap, so x = 2 must be cleared to 0.
    TDXSurface* s = XalNew<TDXSurface>(3, 1, uint32_t(kD3DFmtA8R8G8B8));
    s->FromFastBitmap(*fast);
    EXPECT_EQ(s->GetPixel(1, 0), 0xFFF88008u);
    EXPECT_EQ(s->GetPixel(2, 0), 0u);
    // Only the alpha byte is replaced; the colour from the previous fill stays.
    s->AlphaFromFastBitmap(*fast);
    EXPECT_EQ(s->GetPixel(1, 0), 0xF8F88008u);
    // Both exports below only read the surface, so its stamp must not move.
    const int32_t stamp = s->Stamp();
    TXalBitmap* bmp = XalNew<TXalBitmap>();
    s->ToBitmap(*bmp);
    EXPECT_EQ(bmp->Width(), 3);
    EXPECT_EQ(bmp->Image().GetPixel(1, 0), (TBitmapRGB{248, 128, 8}));
    TXalBitmap* alpha = XalNew<TXalBitmap>();
    s->AlphaToBitmap(*alpha);
    EXPECT_EQ(alpha->Image().GetPixel(1, 0), (TBitmapRGB{248, 248, 248}));
    EXPECT_EQ(s->Stamp(), stamp);
    XalFree(alpha);
    XalFree(bmp);
    XalFree(s);
    XalFree(fast);
}

// A loaded surface whose buffer does not hold its pixels is refused before any read.
TEST(SuperDXSurface, LoadedSurfaceMustHoldItsPixels) {
    // The second case is one element short of 4 x 4. The last one has a count that matches its
    // sides, so it is the width of 70000 that gets it refused.
    const struct {
        int32_t W, H, Count;
        uint32_t Format;
        bool Good;
    } cases[] = {{4, 4, 16, kD3DFmtR5G6B5, true},
                 {4, 4, 15, kD3DFmtR5G6B5, false},
                 {4, 4, 16, 0x31545844u, false},
                 {70000, 1, 70000, kD3DFmtA8R8G8B8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        // The object is created as for loading and its published values are set by name. XalLoaded
        // then checks them together, so it must come after all four.
        auto* s = static_cast<TSuperDXSurface*>(TSuperDXSurface::StaticClass()->CreateForLoad());
        SetOrdProp(s, "Published_NbElement", c.Count);
        SetOrdProp(s, "Published_PixelFormat", c.Format);
        SetOrdProp(s, "Published_Width", c.W);
        SetOrdProp(s, "Published_Height", c.H);
        if (c.Good) {
            EXPECT_NO_THROW(s->XalLoaded());
            EXPECT_EQ(s->BytesPerPixel(), 2);
        } else {
            EXPECT_THROW(s->XalLoaded(), EXalReadError);
        }
        XalFree(s);
    }
}

// Saved into the data tree, its folders made; a write that fails is shown, not raised.
TEST(SuperDXSurface, SaveToTGAWritesOrShowsTheFailure) {
    TTempFolder tmp;
    // The root makes the relative names given to SaveToTGA land in the temporary folder.
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(tmp.Path + "/");
    platform::TScopedDialogs dialogs;
    TDXSurface* s = XalNew<TDXSurface>(4, 4, uint32_t(kD3DFmtA8R8G8B8));
    s->SetPixel(1, 1, 0x80FF0000u);
    s->SaveToTGA("Shots/a.tga");
    EXPECT_TRUE(TargaFileHasRealAlpha(tmp / "Shots/a.tga"));
    EXPECT_TRUE(dialogs.Headless.Shown().empty());

    // A file where the folder should be: the write fails.
    platform::WriteWholeFile(tmp / "File", "x");
    s->SaveToTGA("File/b.tga");
    // An assertion, not an expectation: Last() below needs a dialog to have been shown.
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    const platform::TDialogRequest& r = dialogs.Headless.Last();
    EXPECT_EQ(r.Icon, platform::TDialogIcon::Error);
    EXPECT_EQ(r.Text, "Impossible de sauvegarder le fichier [" + tmp.Path + "/File/b.tga].\n"
                      "Verifiez si il n'est pas en lecture seule.");
    XalFree(s);
    XalFree(dm);
}

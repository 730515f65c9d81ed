/*
 * Checks bitmaps in memory and on disk: the bytes of a pixel at 16 and 32 bits, copies between
 * fast and plain bitmaps, the release hook, the resize filters and the format chosen when saving.
 * The tests free the bitmaps they create with XalFree, while the resizers fetched by index are
 * given back together through ReleaseResizers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/services/CFFlags.h"
#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/images/BitmapResizer.h"
#include "render/core/images/XalBitmapFiles.h"

TEST(Bitmaps, SixteenAndThirtyTwoBitsKeepTheirLayout) {
    TXalFastBitmap* b = XalNew<TXalFastBitmap>();
    b->Create16(3, 2);
    b->SetPixel(2, 1, {255, 7, 128});
    const uint8_t* row = b->Image().Scanline(1);
    // A pixel takes two bytes, so x = 2 starts at byte 4. Each channel loses three bits: 255 gives
    // 31, 7 gives 0 and 128 gives 16.
    EXPECT_EQ(row[4] | row[5] << 8, 31 << 10 | 0 << 5 | 16);  // 5:5:5, blue low
    b->Create32(3, 2);
    b->SetPixel(0, 0, {1, 2, 3});
    // In memory the order is blue, green, red, then a fourth byte left at zero.
    EXPECT_EQ(std::memcmp(b->Image().Scanline(0), "\x03\x02\x01\x00", 4), 0);
    // Saved as such and read back by the BMP reader.
    TMemoryStream m;
    b->SaveToStream(m);
    // The write leaves the position behind the data, so the stream is rewound before it is read.
    m.SetPosition(0);
    TBitmapImage back;
    back.LoadFromStream(m);
    EXPECT_EQ(back.GetPixel(0, 0), (TBitmapRGB{1, 2, 3}));

    TXalBitmap* plain = XalNew<TXalBitmap>();
    plain->Image().SetSize(3, 2, 24);
    b->CopyToBitmap(*plain);
    EXPECT_EQ(plain->Image().GetPixel(0, 0), (TBitmapRGB{1, 2, 3}));
    plain->Image().SetPixel(1, 1, {9, 9, 9});
    b->Create16(3, 2);
    b->CopyFromBitmap(*plain);
    // At five bits 9 becomes 9 >> 3 = 1, which reads back as 1 << 3 = 8.
    EXPECT_EQ(b->GetPixel(1, 1), (TBitmapRGB{8, 8, 8}));
    XalFree(plain);
    XalFree(b);
}

namespace {
class TCountingBitmap : public TXalBitmap {
    XAL_CLASS(TCountingBitmap, TXalBitmap)
public:
    void BeforeRelease() override { ++*Count; }
    // Points at a counter owned by the test, because the bitmap is gone by the time the count is
    // read.
    int* Count = nullptr;
};
}  // namespace
XAL_IMPLEMENT_CLASS(TCountingBitmap)
XAL_MARK_INTERNAL(TCountingBitmap)

TEST(Bitmaps, BeforeReleaseRunsOnRelease) {
    int count = 0;
    auto* b = XalNew<TCountingBitmap>();
    b->Count = &count;
    XalFree(b);
    EXPECT_EQ(count, 1);
}

// A flat picture stays flat under every filter, shrunk or stretched, borders included.
TEST(Bitmaps, FlatPicturesStayFlatUnderEveryFilter) {
    TXalFastBitmap* src = XalNew<TXalFastBitmap>();
    src->Create24(13, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) src->SetPixel(x, y, {200, 17, 90});
    for (int f = 0; f < TXalBitmapResizer::kFilterCount; ++f) {
        TXalBitmapResizer* r = BitmapResizer(f);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetFilterIndex(), f);
        SCOPED_TRACE(r->FilterName());
        // From 13 x 7 these shrink both axes, stretch both axes, and reduce everything to one
        // pixel. A filter whose weights do not add up to one would shift the flat colour.
        for (auto [w, h] : {std::pair{5, 3}, std::pair{40, 29}, std::pair{1, 1}}) {
            TXalFastBitmap* dst = XalNew<TXalFastBitmap>();
            dst->Create24(w, h);
            ResizeFastBitmap(r, *dst, *src);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) ASSERT_EQ(dst->GetPixel(x, y), (TBitmapRGB{200, 17, 90})) << w;
            XalFree(dst);
        }
    }
    EXPECT_STREQ(BitmapResizer(4)->FilterName(), "B-Spline");
    EXPECT_EQ(BitmapResizer(5)->SupportRadius(), 3.0);
    ReleaseResizers();
    XalFree(src);
}

TEST(Bitmaps, SaveToDataFileWritesJpegOrBitmapUnlessWritingIsOff) {
    TTempFolder tmp;
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(tmp.Path + "/");
    // Flags that already exist are borrowed; only flags created here are freed at the end.
    const bool ownFlags = CFFlags() == nullptr;
    TCFFlags* flags = ownFlags ? XalNew<TCFFlags>() : CFFlags();
    TXalBitmap* b = XalNew<TXalBitmap>();
    b->Image().SetSize(16, 8, 24);
    b->Image().SetPixel(3, 3, {255, 0, 0});

    flags->FNoWritingOnDisk = true;
    SaveToDataFile(*b, "shot.jpg");
    // The same name is written successfully just below, so it is the flag that keeps the file away
    // here.
    EXPECT_FALSE(std::filesystem::exists(tmp / "shot.jpg"));
    flags->FNoWritingOnDisk = false;
    SaveToDataFile(*b, "shot.jpg");
    SaveToDataFile(*b, "shot.Bmp");
    TMemoryStream jpg, bmp;
    jpg.LoadFromFile(tmp / "shot.jpg");
    bmp.LoadFromFile(tmp / "shot.Bmp");
    // The extension picks the format, and its case does not matter: "shot.Bmp" still starts with
    // the BMP signature.
    EXPECT_EQ(std::memcmp(jpg.Memory(), "\xFF\xD8\xFF", 3), 0);
    EXPECT_EQ(std::memcmp(bmp.Memory(), "BM", 2), 0);

    XalFree(b);
    if (ownFlags) XalFree(flags);
    XalFree(dm);
}

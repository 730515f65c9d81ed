/*
 * Holds pictures as TBitmapImage and copies pixels between the two bitmap classes through one
 * routine that clips to the common area and converts depths.
 */
#include "foundation/containers/XalFastBitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/Stream.h"

XAL_IMPLEMENT_CLASS(TXalFastBitmap)
XAL_IMPLEMENT_CLASS(TXalBitmap)

void TXalFastBitmap::LoadFromMemoryStream(TMemoryStream& s) {
    s.SetPosition(0);
    FImage.LoadFromStream(s);
}

int64_t TXalFastBitmap::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + int64_t(FImage.Stride()) * FImage.Height();
}

int64_t TXalBitmap::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + int64_t(FImage.Stride()) * FImage.Height();
}

void CopyBitmapPixels(const TBitmapImage& source, TBitmapImage& target) {
    const int32_t w = std::min(source.Width(), target.Width());
    const int32_t h = std::min(source.Height(), target.Height());
    if (w <= 0 || h <= 0) return;
    // Rows of equal depth are copied as bytes, w pixels each, since the widths may differ: 100
    // pixels of 24 bits are 300 bytes. 8-bit pixels are palette indexes, which can mean other
    // colours in the target, so they go through GetPixel and SetPixel.
    if (source.BitsPerPixel() == target.BitsPerPixel() && source.BitsPerPixel() != 8) {
        const size_t bytes = size_t(w) * size_t(source.BitsPerPixel() / 8);
        for (int32_t y = 0; y < h; ++y) std::memcpy(target.Scanline(y), source.Scanline(y), bytes);
        return;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) target.SetPixel(x, y, source.GetPixel(x, y));
}

void TXalFastBitmap::CopyFromBitmap(const TXalBitmap& bitmap) { CopyBitmapPixels(bitmap.Image(), FImage); }

void TXalFastBitmap::CopyToBitmap(TXalBitmap& bitmap) const { CopyBitmapPixels(FImage, bitmap.Image()); }

void TXalBitmap::ReleaseResources() {
    // The hook must run before the inherited release, while the bitmap is still whole.
    BeforeRelease();
    inherited::ReleaseResources();
}

#pragma once
// Bitmap resampling with one of seven filters. Each filter has one resizer object, made on
// first need (CreateResizers) and kept in the library's context.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TBitmapImage;
class TXalFastBitmap;
class TXalBitmap;

class TXalBitmapResizer : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalBitmapResizer, TSuperXalObjectSingleton)
public:
    static constexpr int kFilterCount = 7;
    // Takes the context's slot of its filter (none for the base).
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // 0 ... 6 for the filters, -1 here.
    virtual int GetFilterIndex() const { return -1; }
    const char* FilterName() const;
    double SupportRadius() const;
};

#define XAL_DECLARE_RESIZER(Name, Index)                      \
    class TXalBitmapResizer_##Name : public TXalBitmapResizer { \
        XAL_CLASS(TXalBitmapResizer_##Name, TXalBitmapResizer) \
    public:                                                   \
        int GetFilterIndex() const override { return Index; } \
    };
XAL_DECLARE_RESIZER(Box, 0)
XAL_DECLARE_RESIZER(Triangle, 1)
XAL_DECLARE_RESIZER(Hermite, 2)
XAL_DECLARE_RESIZER(Bell, 3)
XAL_DECLARE_RESIZER(BSpline, 4)
XAL_DECLARE_RESIZER(Lanczos3, 5)
XAL_DECLARE_RESIZER(Mitchell, 6)
#undef XAL_DECLARE_RESIZER

// Makes the seven resizers that do not exist yet.
void CreateResizers();
// Releases them (tear-down, tests).
void ReleaseResizers();
// The resizer of the filter (0 ... 6), made on first need.
TXalBitmapResizer* BitmapResizer(int filterIndex);

// Resamples the whole source onto the whole target (its size is kept) with the filter.
// 24 and 32-bit pictures are resampled channel by channel (the fourth byte of 32 bits too);
// other depths go through 24 bits.
void ResampleImage(const TBitmapImage& source, TBitmapImage& target, int filterIndex);
void ResizeFastBitmap(TXalBitmapResizer* resizer, TXalFastBitmap& target, const TXalFastBitmap& source);
// Through 24-bit working copies; the target keeps its size and depth.
void ResizeBitmap(TXalBitmapResizer* resizer, TXalBitmap& target, const TXalBitmap& source);

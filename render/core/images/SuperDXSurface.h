#pragma once
// One image in system memory in a Direct3D pixel format: rows top to bottom, no padding, kept
// in a system data buffer (so it can wait LZO-compressed and is saved through the buffer).
// Whatever its format it reads and writes 4 x 4 blocks as 32-bit ARGB words, the common ground
// of format conversion and DXT compression.

#include <cstdint>
#include <string>

#include "foundation/memory/SystemDataBuffer.h"

class TD3DPixelFormatInfo;
class TBitmapImage;
class TXalBitmap;
class TXalFastBitmap;
class TTarga;

// The Direct3D format codes a surface handles.
enum : uint32_t {
    kD3DFmtA8R8G8B8 = 21,
    kD3DFmtX8R8G8B8 = 22,
    kD3DFmtR5G6B5 = 23,
    kD3DFmtA1R5G5B5 = 25,
    kD3DFmtA4R4G4B4 = 26,
    kD3DFmtV8U8 = 60,
};

class TSuperDXSurface : public TStandardAllocSystemDataBuffer {
    XAL_CLASS(TSuperDXSurface, TStandardAllocSystemDataBuffer)
public:
    TSuperDXSurface() = default;
    // EXalError for a side below 0 or beyond the bitmap limit, or a format without whole bytes
    // per pixel.
    TSuperDXSurface(int32_t width, int32_t height, uint32_t pixelFormat);
    // Bytes per pixel, bump flag and stamp; a buffer that does not hold width x height pixels
    // of the format is refused (EXalReadError).
    void XalLoaded() override;
    int32_t GetElementSize() const override { return FBytesPerPixel; }

    uint32_t GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(uint32_t format);
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t w) { FWidth = w; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t h) { FHeight = h; }
    TD3DPixelFormatInfo* GetD3DPixelFormatInfo() const;
    int32_t BytesPerPixel() const { return FBytesPerPixel; }
    bool IsBump() const { return FBump; }
    int32_t Stamp() const { return FStamp; }
    int32_t RowPitch() const { return FBytesPerPixel * FWidth; }

    uint8_t* GetRow(int32_t y) const { return GetElementPtr(y * FWidth); }
    uint32_t* GetRow32(int32_t y) const { return reinterpret_cast<uint32_t*>(GetRow(y)); }
    uint16_t* GetRow16(int32_t y) const { return reinterpret_cast<uint16_t*>(GetRow(y)); }
    void Touch();
    void SetPixel(int32_t x, int32_t y, uint32_t value);
    uint32_t GetPixel(int32_t x, int32_t y) const;
    // The ARGB word on a 4-byte surface, 0 on a 2-byte one.
    uint32_t MakeColour(int red, int green, int blue, int alpha) const;

    // The 4 x 4 block at (4 bx, 4 by) as 16 ARGB words, row by row; an unknown 2-byte format
    // leaves `pixels` as it is. The block must lie inside the surface.
    void ReadBlock(int32_t bx, int32_t by, uint32_t* pixels) const;
    // Block reads and writes expect an uncompressed buffer; the whole-surface operations
    // below make it so themselves.
    void WriteBlock(int32_t bx, int32_t by, const uint32_t* pixels);
    // Every complete block into the target of the same size (EXalError otherwise).
    void ConvertTo(TSuperDXSurface& target);

    void FromFastBitmap(const TXalFastBitmap& bitmap);
    void FromBitmap(const TXalBitmap& bitmap);
    void AlphaFromFastBitmap(const TXalFastBitmap& bitmap);
    void AlphaFromBitmap(const TXalBitmap& bitmap);
    void BumpFromFastBitmap(const TXalFastBitmap& bitmap);
    // The picture in the top-left corner, the rest transparent black.
    void FromTarga(const TTarga& targa);
    // The side x side square at (x, y) of the picture stretched over the whole surface
    // (nearest pixel; outside the picture is transparent black).
    void FromTargaRect(const TTarga& targa, int32_t x, int32_t y, int32_t side);
    void ToBitmap(TXalBitmap& bitmap);
    void AlphaToBitmap(TXalBitmap& bitmap);
    // A new picture (the caller releases it) of the surface, through X8R8G8B8 when the format
    // is not a 32-bit one.
    TTarga* ToTarga();
    // `name` is relative to the data root; a failed write is shown in a dialog.
    void SaveToTGA(const std::string& name);
    // The same at a path of the file system.
    void SaveToTGAAt(const std::string& path);
    // This level from the one above (twice the size) by the alpha-aware 2 x 2 reduction.
    void DownsampleFrom(TSuperDXSurface& source);

    // Copies into or out of a picture (32, 24, 16 or 8 bits), the common area of both.
    void FromImage(const TBitmapImage& image);
    void AlphaFromImage(const TBitmapImage& image);
    void BumpFromImage(const TBitmapImage& image);
    void ToImage(TBitmapImage& image);
    void AlphaToImage(TBitmapImage& image);

protected:
    template <typename TPixelFn>
    void EachPixelFromImage(const TBitmapImage& image, int32_t bytesPerPixel, TPixelFn pixel);
    void SetFormatFacts();
    void CheckBlock(int32_t bx, int32_t by) const;

    uint32_t FPixelFormat = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBytesPerPixel = 0;
    bool FBump = false;
    int32_t FStamp = 0;
    bool FLoadedOnce = false;
};

// The class of mip levels.
class TDXSurface : public TSuperDXSurface {
    XAL_CLASS(TDXSurface, TSuperDXSurface)
public:
    using TSuperDXSurface::TSuperDXSurface;
    TDXSurface() = default;
};

// One destination pixel from four source pixels (ARGB), alpha-aware.
uint32_t Reduce2x2(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3);
// 16-bit words to ARGB and back by format (0 for an unknown one).
uint32_t Word16ToArgb(uint32_t format, uint16_t v);
uint16_t ArgbToWord16(uint32_t format, uint32_t argb);

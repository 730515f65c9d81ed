#pragma once
// A device-independent bitmap with direct pixel access and our own reader and writer of
// Windows BMP images. It holds 8-bit images with a palette or 24-bit ones, and reads every
// common BMP form into one of them: 1, 4 and 8 bits with a palette (RLE4 and RLE8 too), 16
// and 32 bits with or without bit-field masks, 24 bits, the 12-byte header included. Made in
// memory it may also hold 16 bits (5:5:5, bit 15 unused) or 32 bits (B, G, R and a fourth byte
// kept as it is written), saved as such. Rows are kept top down without padding; the file form
// is bottom up with rows padded to 4 bytes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class TStream;

class EBitmapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TBitmapRGB {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TBitmapRGB&) const = default;
};

class TBitmapImage {
public:
    // Pictures larger than this on a side are refused as damaged.
    static constexpr int32_t kMaxSide = 32768;

    // bitsPerPixel 8, 16, 24 or 32; the pixels are zero, the palette of an 8-bit image a grey ramp.
    void SetSize(int32_t width, int32_t height, int bitsPerPixel);
    void Clear();

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int BitsPerPixel() const { return FBitsPerPixel; }
    bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
    // Bytes per row of Scanline (no padding).
    int32_t Stride() const { return FWidth * (FBitsPerPixel / 8); }
    // Row y from the top: B, G, R per pixel at 24 bits, B, G, R, X at 32, little-endian
    // 5:5:5 words at 16 (blue in bits 0-4), palette indices at 8.
    uint8_t* Scanline(int32_t y) { return FPixels.data() + size_t(y) * size_t(Stride()); }
    const uint8_t* Scanline(int32_t y) const { return FPixels.data() + size_t(y) * size_t(Stride()); }

    // Colour at (x, y), through the palette at 8 bits; out of range raises EBitmapError.
    TBitmapRGB GetPixel(int32_t x, int32_t y) const;
    // At 8 bits the nearest palette entry is stored; at 16 each channel keeps its top 5 bits;
    // at 32 the fourth byte is left as it is.
    void SetPixel(int32_t x, int32_t y, TBitmapRGB c);

    // 256 entries for 8-bit images, none otherwise.
    std::vector<TBitmapRGB>& Palette() { return FPalette; }
    const std::vector<TBitmapRGB>& Palette() const { return FPalette; }

    // Reads a BMP file image from the stream's position; EBitmapError for anything that is not
    // a well-formed BMP of a kind above, nothing is changed then.
    void LoadFromStream(TStream& s);
    // Writes the BMP file image at the stream's position.
    void SaveToStream(TStream& s) const;
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

private:
    void CheckInside(int32_t x, int32_t y) const;

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int FBitsPerPixel = 24;
    std::vector<uint8_t> FPixels;
    std::vector<TBitmapRGB> FPalette;
};

#pragma once
// The engine's own DXT coder: DXT1 colour blocks (with the three-colour mode for pixels of low
// alpha) and DXT3 explicit alpha, and their decoders. Block layouts are Direct3D's: colour0,
// colour1 (R5G6B5, little-endian), then 2-bit indices, pixel (x, y) at bits 2x + 8y; a DXT3
// block puts four 16-bit alpha rows before its colour block.

#include <cstdint>

#include "foundation/memory/SystemDataBuffer.h"

class TSuperDXSurface;

constexpr uint32_t kFourCC_DXT1 = 0x31545844u;
constexpr uint32_t kFourCC_DXT2 = 0x32545844u;
constexpr uint32_t kFourCC_DXT3 = 0x33545844u;
constexpr uint32_t kFourCC_DXT4 = 0x34545844u;
constexpr uint32_t kFourCC_DXT5 = 0x35545844u;

// How a colour block's endpoints are chosen. FarthestColours: the block's two colours farthest
// apart (around its average), quick, its palette without the low bits. LeastSquares: the ends
// of the colours' principal axis, then endpoints refitted by least squares to the indices they
// gave, kept while the error falls, against the palette a GPU decodes (bit replication); a
// one-colour block takes the endpoint pair whose blend decodes nearest to it.
enum class TDXTMethod : uint8_t { FarthestColours, LeastSquares };

// 64 for DXT1, 128 for DXT2 to DXT5, 0 for any other code.
int BlockBits(uint32_t fourCC);

// The 2-bit indices of 16 pixels (pixel i at bits 2i) against a palette of 3 or 4 entries: 3 for
// alpha below the threshold, else the first nearest entry to the colour biased down by
// (4, 2, 4). The second is the plain form the first (vectorised where it can be) must match.
uint32_t DXTNearestIndices(const uint32_t* pixels, const uint32_t* palette, int paletteSize, int alphaThreshold);
uint32_t DXTNearestIndicesPlain(const uint32_t* pixels, const uint32_t* palette, int paletteSize, int alphaThreshold);

// The colour-block coder of one level.
class TMacroBlockCompressorDXT1 {
public:
    // Pixels whose alpha is below the threshold are transparent (64 for DXT1; 0 keeps every
    // block opaque, as DXT3 needs).
    explicit TMacroBlockCompressorDXT1(int alphaThreshold, TDXTMethod method = TDXTMethod::FarthestColours)
        : FAlphaThreshold(alphaThreshold), FMethod(method) {}
    // 16 ARGB pixels, row by row, into 8 bytes.
    void CompressBlock(const uint32_t* pixels, uint8_t* block);
    // 8 bytes into 16 ARGB pixels (transparent black for index 3 of the three-colour mode).
    static void DecodeBlock(const uint8_t* block, uint32_t* pixels);
    // The same as graphics cards decode: 5- and 6-bit values widened by repeating their top
    // bits, the blends rounded.
    static void DecodeBlockStandard(const uint8_t* block, uint32_t* pixels);

    // What the last block gave (tests and statistics).
    uint16_t Colour0() const { return FColour0; }
    uint16_t Colour1() const { return FColour1; }
    bool ThreeColour() const { return FThreeColour; }
    bool AllTransparent() const { return FAllTransparent; }
    int DistinctCount() const { return FDistinctCount; }

private:
    void Analyse(const uint32_t* pixels);
    void CompressBlockLeastSquares(const uint32_t* pixels, uint8_t* block);

    int FAlphaThreshold;
    TDXTMethod FMethod;
    int FDistinctCount = 0;
    uint32_t FDistinct[16] = {};
    uint32_t FAverage = 0;
    bool FThreeColour = false;
    bool FAllTransparent = false;
    uint16_t FColour0 = 0;
    uint16_t FColour1 = 0;
    uint32_t FPalette[4] = {};
    int FPaletteSize = 0;
};

// The DXT3 alpha block: 4 bits per pixel, alpha shr 4.
class TMacroBlockCompressorExplicitAlpha {
public:
    static void CompressBlock(const uint32_t* pixels, uint8_t* block);
    // Overwrites every pixel's alpha with its nibble shl 4.
    static void DecodeBlock(const uint8_t* block, uint32_t* pixels);
};

// One compressed mip level: its blocks, rows of blocks top to bottom.
class TDXTCTextureMipMapLevel : public TStandardAllocSystemDataBuffer {
    XAL_CLASS(TDXTCTextureMipMapLevel, TStandardAllocSystemDataBuffer)
public:
    TDXTCTextureMipMapLevel() = default;
    // EXalError for a code other than DXT1 to DXT5 or a side out of range.
    TDXTCTextureMipMapLevel(int32_t width, int32_t height, int32_t mipLevel, uint32_t fourCC);
    // A buffer that does not hold the blocks of the level's size is refused (EXalReadError).
    void XalLoaded() override;
    int32_t GetElementSize() const override { return BlockBits(FPixelFormat) / 8; }

    // From / into a surface of the same size: the first must be 32 bits, the second any format
    // the block writer knows. EXalError for a surface of another size.
    void CompressFrom(TSuperDXSurface& surface, TDXTMethod method = TDXTMethod::LeastSquares);
    void DecompressTo(TSuperDXSurface& surface);

    uint32_t GetPixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(uint32_t fourCC);
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t w) { FWidth = w; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t h) { FHeight = h; }
    int32_t GetMipLevel() const { return FMipLevel; }
    void SetMipLevel(int32_t l) { FMipLevel = l; }
    // Blocks per row: every started block of the side counts.
    int32_t BlocksPerRow() const { return (FWidth + 3) / 4; }
    int32_t BlockCount() const { return BlocksPerRow() * ((FHeight + 3) / 4); }
    uint8_t* Block(int32_t bx, int32_t by) const { return GetElementPtr(bx + by * BlocksPerRow()); }

private:
    uint32_t FPixelFormat = kFourCC_DXT1;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FMipLevel = 0;
};

#include "render/core/images/DXTCompression.h"

#include <cstring>
#include <string>

#include "platform/Bitmap.h"
#include "render/core/images/Colours.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDXTCTextureMipMapLevel)
void TDXTCTextureMipMapLevel::BindProperties(TPropertyBinder<TDXTCTextureMipMapLevel>& b) {
    b.prop("Published_PixelFormat", &TDXTCTextureMipMapLevel::GetPixelFormat, &TDXTCTextureMipMapLevel::SetPixelFormat);
    b.prop("Published_Width", &TDXTCTextureMipMapLevel::GetWidth, &TDXTCTextureMipMapLevel::SetWidth);
    b.prop("Published_Height", &TDXTCTextureMipMapLevel::GetHeight, &TDXTCTextureMipMapLevel::SetHeight);
    b.prop("Published_MipLevel", &TDXTCTextureMipMapLevel::GetMipLevel, &TDXTCTextureMipMapLevel::SetMipLevel);
}

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Both modes' palettes from the two endpoint words.
int MakePalette(uint16_t colour0, uint16_t colour1, bool fourColour, uint32_t* palette) {
    const uint32_t c0 = R5G6B5ToArgb(colour0, 255), c1 = R5G6B5ToArgb(colour1, 255);
    palette[0] = c0;
    palette[1] = c1;
    if (fourColour) {
        palette[2] = ArgbPack((2 * ArgbR(c0) + ArgbR(c1) + 1) / 3, (2 * ArgbG(c0) + ArgbG(c1) + 1) / 3,
                              (2 * ArgbB(c0) + ArgbB(c1) + 1) / 3, 255);
        palette[3] = ArgbPack((ArgbR(c0) + 2 * ArgbR(c1) + 1) / 3, (ArgbG(c0) + 2 * ArgbG(c1) + 1) / 3,
                              (ArgbB(c0) + 2 * ArgbB(c1) + 1) / 3, 255);
        return 4;
    }
    palette[2] = ArgbPack((ArgbR(c0) + ArgbR(c1)) >> 1, (ArgbG(c0) + ArgbG(c1)) >> 1, (ArgbB(c0) + ArgbB(c1)) >> 1, 255);
    palette[3] = 0;
    return 3;
}

bool IsDXTCode(uint32_t fourCC) { return BlockBits(fourCC) != 0; }

}  // namespace

int BlockBits(uint32_t fourCC) {
    switch (fourCC) {
    case kFourCC_DXT1: return 64;
    case kFourCC_DXT2:
    case kFourCC_DXT3:
    case kFourCC_DXT4:
    case kFourCC_DXT5: return 128;
    default: return 0;
    }
}

void TMacroBlockCompressorDXT1::Analyse(const uint32_t* pixels) {
    FThreeColour = false;
    FDistinctCount = 0;
    int n = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        if (ArgbA(p) < FAlphaThreshold) {
            FThreeColour = true;
            continue;
        }
        const uint32_t c = p | kOpaque;
        ++n;
        r += ArgbR(c);
        g += ArgbG(c);
        b += ArgbB(c);
        if (FDistinctCount == 0 || FDistinct[FDistinctCount - 1] != c) FDistinct[FDistinctCount++] = c;
    }
    FAllTransparent = n == 0;
    FAverage = n == 0 ? pixels[0] : ArgbPack(r / n, g / n, b / n, 255);
}

void TMacroBlockCompressorDXT1::CompressBlock(const uint32_t* pixels, uint8_t* block) {
    Analyse(pixels);

    // Endpoints.
    uint32_t e0, e1;
    if (FAllTransparent) {
        e0 = pixels[0];
        e1 = pixels[15];
    } else if (FDistinctCount == 1) {
        // The one opaque colour, never a transparent pixel's: its colour would be what the
        // opaque pixels decode to (dark fringes on cut-outs).
        e0 = e1 = FDistinct[0];
    } else {
        int best = -1;
        e0 = FDistinct[0];
        for (int i = 0; i < FDistinctCount; ++i) {
            const int d = RgbDistance2(FDistinct[i], FAverage);
            if (d > best) {
                best = d;
                e0 = FDistinct[i];
            }
        }
        best = -1;
        e1 = FDistinct[0];
        for (int i = 0; i < FDistinctCount; ++i) {
            const int d = RgbDistance2(FDistinct[i], e0);
            if (d > best) {
                best = d;
                e1 = FDistinct[i];
            }
        }
    }

    // Quantise, and pull apart two colours that fell on one 5:6:5 value.
    uint32_t q0 = ArgbToR5G6B5(e0 | kOpaque), q1 = ArgbToR5G6B5(e1 | kOpaque);
    if (q0 == q1 && (e0 & 0xFFFFFFu) != (e1 & 0xFFFFFFu) && !FThreeColour && q0 != 65535) {
        const uint32_t h = R5G6B5ToArgb(q0, 255);
        const bool e0Near = RgbDistance2(e0, h) <= RgbDistance2(e1, h);
        const uint32_t nearC = e0Near ? e0 : e1, farC = e0Near ? e1 : e0;
        const uint32_t d = ArgbSub(farC, h);
        const float length = RgbLength(d);
        if (length > 0) {
            const uint32_t moved = ArgbAdd(h, ArgbScale(d, 15.0f / length));
            q0 = ArgbToR5G6B5(nearC | kOpaque);
            q1 = ArgbToR5G6B5(moved | kOpaque);
        }
    }

    // Order: colour0 > colour1 selects four colours, colour0 <= colour1 three.
    if (q0 == q1 && !FThreeColour) {
        FColour0 = uint16_t(q0 | 1);
        FColour1 = uint16_t(q0 & ~1u);
    } else if (!FThreeColour) {
        FColour0 = uint16_t(q0 > q1 ? q0 : q1);
        FColour1 = uint16_t(q0 > q1 ? q1 : q0);
    } else {
        FColour0 = uint16_t(q0 < q1 ? q0 : q1);
        FColour1 = uint16_t(q0 < q1 ? q1 : q0);
    }
    FPaletteSize = MakePalette(FColour0, FColour1, !FThreeColour, FPalette);

    // Indices: the palette's low bits are zero, so each pixel is compared biased down.
    uint32_t indices = 0;
    uint32_t previous = 0;
    uint32_t previousIndex = 0;
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        uint32_t index;
        if (i > 0 && p == previous) {
            index = previousIndex;
        } else if (ArgbA(p) < FAlphaThreshold) {
            index = 3;
        } else {
            const int r = ArgbR(p) - 4, g = ArgbG(p) - 2, b = ArgbB(p) - 4;
            const uint32_t biased = ArgbPack(r < 0 ? 0 : r, g < 0 ? 0 : g, b < 0 ? 0 : b, 255);
            int best = RgbDistance2(biased, FPalette[0]);
            index = 0;
            for (int k = 1; k < FPaletteSize; ++k) {
                const int d = RgbDistance2(biased, FPalette[k]);
                if (d < best) {
                    best = d;
                    index = uint32_t(k);
                }
            }
        }
        indices |= index << (2 * i);
        previous = p;
        previousIndex = index;
    }
    Put16(block, FColour0);
    Put16(block + 2, FColour1);
    for (int k = 0; k < 4; ++k) block[4 + k] = uint8_t(indices >> (8 * k));
}

void TMacroBlockCompressorDXT1::DecodeBlock(const uint8_t* block, uint32_t* pixels) {
    const uint16_t c0 = Get16(block), c1 = Get16(block + 2);
    const bool fourColour = c0 > c1;
    uint32_t palette[4];
    MakePalette(c0, c1, fourColour, palette);
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                             uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) pixels[i] = palette[indices >> (2 * i) & 3];
}

void TMacroBlockCompressorExplicitAlpha::CompressBlock(const uint32_t* pixels, uint8_t* block) {
    for (int y = 0; y < 4; ++y) {
        uint32_t word = 0;
        for (int x = 0; x < 4; ++x) word |= uint32_t(ArgbA(pixels[y * 4 + x]) >> 4) << (4 * x);
        Put16(block + 2 * y, word);
    }
}

void TMacroBlockCompressorExplicitAlpha::DecodeBlock(const uint8_t* block, uint32_t* pixels) {
    for (int y = 0; y < 4; ++y) {
        const uint16_t word = Get16(block + 2 * y);
        for (int x = 0; x < 4; ++x) {
            uint32_t& p = pixels[y * 4 + x];
            p = (p & 0x00FFFFFFu) | uint32_t(word >> (4 * x) & 15) << 28;
        }
    }
}

namespace {
int32_t CheckedBlockCount(int32_t width, int32_t height, uint32_t fourCC) {
    if (!IsDXTCode(fourCC)) throw EXalError("pixel format " + std::to_string(fourCC) + " is not a DXT format");
    if (width < 0 || height < 0 || width > TBitmapImage::kMaxSide || height > TBitmapImage::kMaxSide ||
        int64_t(width) * height > TTarga::kMaxPixels)
        throw EXalError("DXT level size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    return ((width + 3) / 4) * ((height + 3) / 4);
}
}  // namespace

TDXTCTextureMipMapLevel::TDXTCTextureMipMapLevel(int32_t width, int32_t height, int32_t mipLevel, uint32_t fourCC)
    : TStandardAllocSystemDataBuffer(CheckedBlockCount(width, height, fourCC)),
      FPixelFormat(fourCC),
      FWidth(width),
      FHeight(height),
      FMipLevel(mipLevel) {}

void TDXTCTextureMipMapLevel::SetPixelFormat(uint32_t fourCC) {
    if (!IsCompressed() && GetBuffer() && BlockBits(fourCC) != BlockBits(FPixelFormat))
        throw EXalError(ClassName() + ": the format of a level in use cannot change its block size");
    FPixelFormat = fourCC;
}

void TDXTCTextureMipMapLevel::XalLoaded() {
    const std::string what = ClassName() + " of " + std::to_string(FWidth) + " x " + std::to_string(FHeight);
    int32_t count = 0;
    try {
        count = CheckedBlockCount(FWidth, FHeight, FPixelFormat);
    } catch (const EXalError& e) {
        throw EXalReadError(what + ": " + e.what());
    }
    if (GetNbElement() != count)
        throw EXalReadError(what + ": the buffer holds " + std::to_string(GetNbElement()) + " blocks where " +
                            std::to_string(count) + " are expected");
    inherited::XalLoaded();
}

void TDXTCTextureMipMapLevel::CompressFrom(TSuperDXSurface& surface) {
    if (surface.GetWidth() != FWidth || surface.GetHeight() != FHeight || surface.BytesPerPixel() != 4)
        throw EXalError("CompressFrom: the surface is not a 32-bit one of " + std::to_string(FWidth) + " x " +
                        std::to_string(FHeight));
    SetCompressed(false);
    surface.SetCompressed(false);
    const bool dxt1 = FPixelFormat == kFourCC_DXT1;
    const size_t colourAt = dxt1 ? 0 : 8;
    TMacroBlockCompressorDXT1 coder(dxt1 ? 64 : 0);
    uint32_t pixels[16];
    for (int32_t by = 0; by < FHeight / 4; ++by)
        for (int32_t bx = 0; bx < FWidth / 4; ++bx) {
            surface.ReadBlock(bx, by, pixels);
            coder.CompressBlock(pixels, Block(bx, by) + colourAt);
        }
    if (FPixelFormat != kFourCC_DXT3) return;
    for (int32_t by = 0; by < FHeight / 4; ++by)
        for (int32_t bx = 0; bx < FWidth / 4; ++bx) {
            surface.ReadBlock(bx, by, pixels);
            TMacroBlockCompressorExplicitAlpha::CompressBlock(pixels, Block(bx, by));
        }
}

void TDXTCTextureMipMapLevel::DecompressTo(TSuperDXSurface& surface) {
    if (surface.GetWidth() != FWidth || surface.GetHeight() != FHeight)
        throw EXalError("DecompressTo: the surface is not one of " + std::to_string(FWidth) + " x " +
                        std::to_string(FHeight));
    SetCompressed(false);
    surface.SetCompressed(false);
    const bool explicitAlpha = FPixelFormat == kFourCC_DXT2 || FPixelFormat == kFourCC_DXT3;
    const size_t colourAt = FPixelFormat == kFourCC_DXT1 ? 0 : 8;
    uint32_t pixels[16];
    for (int32_t by = 0; by < FHeight / 4; ++by)
        for (int32_t bx = 0; bx < FWidth / 4; ++bx) {
            const uint8_t* block = Block(bx, by);
            TMacroBlockCompressorDXT1::DecodeBlock(block + colourAt, pixels);
            if (explicitAlpha) TMacroBlockCompressorExplicitAlpha::DecodeBlock(block, pixels);
            surface.WriteBlock(bx, by, pixels);
        }
    surface.Touch();
}

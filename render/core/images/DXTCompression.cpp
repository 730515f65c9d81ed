/*
 * Codes and decodes 4 x 4 pixel blocks and runs them over a whole texture level. CompressFrom
 * reads a block from the surface, has TMacroBlockCompressorDXT1 choose two 5:6:5 endpoints and
 * sixteen 2-bit indices, and for DXT3 puts 4-bit alpha in front; DecompressTo goes the other way.
 * The coder either takes colours far apart as ends or fits them by least squares. The order of the
 * two endpoint words carries the palette mode, so a change to the ends must keep that order and
 * the indices consistent. The SSE2 searches and their plain counterparts must give the same
 * result.
 */
#include "render/core/images/DXTCompression.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Stores the low 16 bits, low byte first whatever the host's byte order; higher bits of v are
// dropped.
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
        // The + 1 rounds a third to the nearest level: ends of 248 and 0 give (496 + 1) / 3 = 165
        // here and (248 + 1) / 3 = 83 for entry 3.
        palette[2] = ArgbPack((2 * ArgbR(c0) + ArgbR(c1) + 1) / 3, (2 * ArgbG(c0) + ArgbG(c1) + 1) / 3,
                              (2 * ArgbB(c0) + ArgbB(c1) + 1) / 3, 255);
        palette[3] = ArgbPack((ArgbR(c0) + 2 * ArgbR(c1) + 1) / 3, (ArgbG(c0) + 2 * ArgbG(c1) + 1) / 3,
                              (ArgbB(c0) + 2 * ArgbB(c1) + 1) / 3, 255);
        return 4;
    }
    // Three-colour mode: entry 2 is the midpoint and entry 3 is transparent black. Returning 3
    // keeps the nearest-colour search away from entry 3, which stands for transparent pixels.
    palette[2] = ArgbPack((ArgbR(c0) + ArgbR(c1)) >> 1, (ArgbG(c0) + ArgbG(c1)) >> 1, (ArgbB(c0) + ArgbB(c1)) >> 1, 255);
    palette[3] = 0;
    return 3;
}

bool IsDXTCode(uint32_t fourCC) { return BlockBits(fourCC) != 0; }

}  // namespace

// Indices, pixel by pixel: alpha below the threshold gives 3, any other pixel the first nearest
// palette entry (RgbDistance2) to its colour biased down by (4, 2, 4), since the palette's low
// bits are zero. Equal pixels get equal indices, so each is searched on its own.
uint32_t DXTNearestIndicesPlain(const uint32_t* pixels, const uint32_t* palette, int paletteSize, int threshold) {
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        uint32_t index = 3;
        // The alpha is compared as a signed int, so a threshold of 0 makes every pixel opaque.
        if (int(p >> 24) >= threshold) {
            // Truncation to 5 bits puts the eight values 248 to 255 under one decoded 248. Taking
            // 4 off moves that run to 244 to 251, centred about the palette value; green has runs
            // of four, hence 2. The floor at 0 stops dark channels from going negative.
            const int r = std::max(ArgbR(p) - 4, 0), g = std::max(ArgbG(p) - 2, 0), b = std::max(ArgbB(p) - 4, 0);
            const uint32_t biased = ArgbPack(r, g, b, 255);
            int best = RgbDistance2(biased, palette[0]);
            index = 0;
            for (int k = 1; k < paletteSize; ++k) {
                const int d = RgbDistance2(biased, palette[k]);
                // Strictly less, so a tie keeps the lower index. NearestOfFour compares the same
                // way; changing one side would make the two builds write different blocks.
                if (d < best) {
                    best = d;
                    index = uint32_t(k);
                }
            }
        }
        // Pixel 0 lands in the lowest two bits and pixel 15 in the highest, the order in which the
        // decoders read them.
        indices |= index << (2 * i);
    }
    return indices;
}

#if defined(__SSE2__)
// The nearest palette colour of four pixels' channels, a lane each: the index (3 for a pixel
// below the alpha threshold), its squared distance in `best`, the transparent lanes' mask.
// Channels and differences fit 16 bits, so each distance is two multiply-adds of 16-bit pairs;
// `colour(k, rgb)` gives the palette's colour k.
template <class Colour>
__m128i NearestOfFour(__m128i p, __m128i r, __m128i g, __m128i b, int paletteSize, int threshold, __m128i& best,
                      __m128i& transparent, Colour colour) {
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    __m128i index = _mm_setzero_si128();
    best = _mm_setzero_si128();
    for (int k = 0; k < paletteSize; ++k) {
        int c[3];
        colour(k, c);
        const __m128i dr = _mm_sub_epi32(r, _mm_set1_epi32(c[0]));
        const __m128i dg = _mm_sub_epi32(g, _mm_set1_epi32(c[1]));
        // The mask clears the upper half of the lane so that the multiply-add yields db * db
        // alone. A negative difference survives it: -3 becomes 0x0000FFFD, whose low 16 bits are
        // still -3, and the square is 9.
        const __m128i db = _mm_and_si128(_mm_sub_epi32(b, _mm_set1_epi32(c[2])), low16);
        // Red's difference goes into the low half and green's into the high half of a lane, so one
        // multiply-add gives dr * dr + dg * dg. The full distance is at most 3 * 255 * 255 =
        // 195075, well inside the signed comparison below.
        const __m128i rg = _mm_or_si128(_mm_and_si128(dr, low16), _mm_slli_epi32(dg, 16));
        const __m128i d = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(db, db));
        if (k == 0) {
            best = d;
            continue;
        }
        // The comparison gives all ones or all zeros per lane, and the and/andnot pairs use it to
        // pick the new or the old value without a branch.
        const __m128i nearer = _mm_cmplt_epi32(d, best);
        best = _mm_or_si128(_mm_and_si128(nearer, d), _mm_andnot_si128(nearer, best));
        index = _mm_or_si128(_mm_and_si128(nearer, _mm_set1_epi32(k)), _mm_andnot_si128(nearer, index));
    }
    // Transparency is applied after the search, so `best` still holds a colour distance for
    // transparent lanes; a caller that sums errors has to mask them out.
    transparent = _mm_cmplt_epi32(_mm_srli_epi32(p, 24), _mm_set1_epi32(threshold));
    return _mm_or_si128(_mm_and_si128(transparent, _mm_set1_epi32(3)), _mm_andnot_si128(transparent, index));
}
#endif

#if defined(__SSE2__)
// The same four pixels at a time.
uint32_t DXTNearestIndices(const uint32_t* pixels, const uint32_t* palette, int paletteSize, int threshold) {
    const __m128i byte = _mm_set1_epi32(255);
    // The arithmetic shift spreads the sign bit over the lane, so andnot turns negative values
    // into 0, as std::max(..., 0) does in the plain version.
    auto clampLow = [](__m128i x) { return _mm_andnot_si128(_mm_srai_epi32(x, 31), x); };
    uint32_t indices = 0;
    for (int group = 0; group < 4; ++group) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + group * 4));
        const __m128i r = clampLow(_mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(p, 16), byte), _mm_set1_epi32(4)));
        const __m128i g = clampLow(_mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(p, 8), byte), _mm_set1_epi32(2)));
        const __m128i b = clampLow(_mm_sub_epi32(_mm_and_si128(p, byte), _mm_set1_epi32(4)));
        __m128i best, transparent;
        const __m128i index = NearestOfFour(
            p, r, g, b, paletteSize, threshold, best, transparent,
            [palette](int k, int c[3]) { c[0] = ArgbR(palette[k]), c[1] = ArgbG(palette[k]), c[2] = ArgbB(palette[k]); });
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), index);
        // Four 2-bit indices make one byte of the result, and group 0 supplies the lowest byte.
        indices |= (lanes[0] | lanes[1] << 2 | lanes[2] << 4 | lanes[3] << 6) << (8 * group);
    }
    return indices;
}
#else
uint32_t DXTNearestIndices(const uint32_t* pixels, const uint32_t* palette, int paletteSize, int threshold) {
    return DXTNearestIndicesPlain(pixels, palette, paletteSize, threshold);
}
#endif

int BlockBits(uint32_t fourCC) {
    // 0 doubles as the answer for a code that is not DXT, which IsDXTCode builds on. In the
    // 128-bit formats the 64-bit colour block follows 64 bits of alpha.
    switch (fourCC) {
    case kFourCC_DXT1: return 64;
    case kFourCC_DXT2:
    case kFourCC_DXT3:
    case kFourCC_DXT4:
    case kFourCC_DXT5: return 128;
    default: return 0;
    }
}

// Gathers what the endpoint choice in CompressBlock needs: whether a transparent pixel forces
// three-colour mode, the opaque colours and their average. Transparent pixels add nothing to the
// sums, so their hidden colour cannot pull the ends.
void TMacroBlockCompressorDXT1::Analyse(const uint32_t* pixels) {
    FThreeColour = false;
    FDistinctCount = 0;
    int n = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        if (int(p >> 24) < FAlphaThreshold) {
            FThreeColour = true;
            continue;
        }
        const uint32_t c = p | kOpaque;
        ++n;
        r += int(c >> 16 & 255);
        g += int(c >> 8 & 255);
        b += int(c & 255);
        // Only neighbouring repeats are merged, so the list may hold a colour twice, which does no
        // harm in Farthest. A count of 1 still means that the opaque pixels share one colour, and
        // 16 entries are enough for a block.
        if (FDistinctCount == 0 || FDistinct[FDistinctCount - 1] != c) FDistinct[FDistinctCount++] = c;
    }
    FAllTransparent = n == 0;
    if (n == 0) {
        // Leaving here keeps n = 0 away from the inverse table, whose entry 0 is no real inverse.
        FAverage = pixels[0];
        return;
    }
    // Sums stay below 2^12 and n at most 16: multiplying by ceil(2^20 / n) and shifting gives
    // the exact quotient, without three divisions per block.
    static constexpr uint32_t kInverse[17] = {0,          1u << 20,   524288,     349526,     262144,     209716,
                                              174763,     149797,     131072,     116509,     104858,     95326,
                                              87382,      80660,      74899,      69906,      65536};
    const uint32_t inv = kInverse[n];
    // For n = 3 and a red sum of 300: 300 * 349526 = 104857800, and shifting right by 20 gives
    // 100. A sum is at most 255 * n, so the product stays near 255 * 2^20 and fits 32 bits.
    FAverage = ArgbPack(int((uint32_t(r) * inv) >> 20), int((uint32_t(g) * inv) >> 20), int((uint32_t(b) * inv) >> 20), 255);
}

namespace {
// The first of the colours farthest from `from` (RgbDistance2).
uint32_t Farthest(const uint32_t* colours, int count, uint32_t from) {
    const int fr = ArgbR(from), fg = ArgbG(from), fb = ArgbB(from);
    // Starting below 0 lets the first colour win even at distance 0. The list must hold at least
    // one entry, as colours[0] is read regardless of count.
    int best = -1;
    uint32_t found = colours[0];
    for (int i = 0; i < count; ++i) {
        const uint32_t c = colours[i];
        const int dr = ArgbR(c) - fr, dg = ArgbG(c) - fg, db = ArgbB(c) - fb;
        const int d = dr * dr + dg * dg + db * db;
        if (d > best) {
            best = d;
            found = c;
        }
    }
    return found;
}
}  // namespace

// The steps depend on each other: ends, quantising, ordering, palette, indices. The result is 8
// bytes: two endpoint words, then sixteen indices. The least-squares method branches off before
// the analysis and does its own.
void TMacroBlockCompressorDXT1::CompressBlock(const uint32_t* pixels, uint8_t* block) {
    if (FMethod == TDXTMethod::LeastSquares) {
        CompressBlockLeastSquares(pixels, block);
        return;
    }
    Analyse(pixels);

    // Endpoints.
    uint32_t e0, e1;
    if (FAllTransparent) {
        // The colours hardly matter here: FThreeColour is set, the pixels get index 3, and the
        // ends just have to be put in three-colour order.
        e0 = pixels[0];
        e1 = pixels[15];
    } else if (FDistinctCount == 1) {
        // The one opaque colour, never a transparent pixel's: its colour would be what the
        // opaque pixels decode to (dark fringes on cut-outs).
        e0 = e1 = FDistinct[0];
    } else {
        // Two linear scans stand in for comparing all pairs: the colour farthest from the average
        // is likely an extreme, and the one farthest from it serves as the opposite end.
        e0 = Farthest(FDistinct, FDistinctCount, FAverage);
        e1 = Farthest(FDistinct, FDistinctCount, e0);
    }

    // Quantise, and pull apart two colours that fell on one 5:6:5 value.
    uint32_t q0 = ArgbToR5G6B5(e0 | kOpaque), q1 = ArgbToR5G6B5(e1 | kOpaque);
    // Example with reds 80 and 87 and no green or blue: both quantise to 10, which decodes to 80.
    // The far colour differs by 7, is scaled to a step of about 15 (14 after truncation) and
    // becomes 94, which quantises to 11. Three-colour blocks are left alone because equal ends are
    // valid there, and 65535 because no channel can rise further.
    if (q0 == q1 && (e0 & 0xFFFFFFu) != (e1 & 0xFFFFFFu) && !FThreeColour && q0 != 65535) {
        const uint32_t h = R5G6B5ToArgb(q0, 255);
        const bool e0Near = RgbDistance2(e0, h) <= RgbDistance2(e1, h);
        const uint32_t nearC = e0Near ? e0 : e1, farC = e0Near ? e1 : e0;
        // The decoded colour h has its low bits cut off, so no channel of it exceeds the original;
        // the saturating subtraction therefore loses nothing and the step goes upwards.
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
        // Forces two words that differ in the lowest blue bit, so colour0 stays greater: 0x1234
        // gives 0x1235 and 0x1234. One of the two is still the wanted value.
        FColour0 = uint16_t(q0 | 1);
        FColour1 = uint16_t(q0 & ~1u);
    } else if (!FThreeColour) {
        FColour0 = uint16_t(q0 > q1 ? q0 : q1);
        FColour1 = uint16_t(q0 > q1 ? q1 : q0);
    } else {
        // Smaller word first. Equal words are fine here, since they select three colours as well.
        FColour0 = uint16_t(q0 < q1 ? q0 : q1);
        FColour1 = uint16_t(q0 < q1 ? q1 : q0);
    }
    // Built from the words after ordering, so that the indices searched below refer to the ends as
    // they are stored.
    FPaletteSize = MakePalette(FColour0, FColour1, !FThreeColour, FPalette);

    const uint32_t indices = DXTNearestIndices(pixels, FPalette, FPaletteSize, FAlphaThreshold);
    Put16(block, FColour0);
    Put16(block + 2, FColour1);
    for (int k = 0; k < 4; ++k) block[4 + k] = uint8_t(indices >> (8 * k));
}

void TMacroBlockCompressorDXT1::DecodeBlock(const uint8_t* block, uint32_t* pixels) {
    const uint16_t c0 = Get16(block), c1 = Get16(block + 2);
    // The mode is not stored anywhere else: the comparison of the two words decides it, as it does
    // in the coder.
    const bool fourColour = c0 > c1;
    uint32_t palette[4];
    MakePalette(c0, c1, fourColour, palette);
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                             uint32_t(block[7]) << 24;
    // The whole pixel is written, alpha included, so a separate alpha block has to be decoded
    // after this.
    for (int i = 0; i < 16; ++i) pixels[i] = palette[indices >> (2 * i) & 3];
}

// ---- least-squares endpoints, against the palette as graphics cards decode it ----
namespace {

// The top bits are repeated in the low ones, so the range reaches both ends: 31 becomes 248 | 7 =
// 255, 16 becomes 128 | 4 = 132, and 0 stays 0. R5G6B5ToArgb leaves those bits at zero instead.
int Widen5(int v) { return v << 3 | v >> 2; }
int Widen6(int v) { return v << 2 | v >> 4; }

// The palette a GPU decodes from two endpoint words: r, g, b of each entry.
void StandardPalette(uint16_t c0, uint16_t c1, bool fourColour, int (*rgb)[3]) {
    const int a[3] = {Widen5(c0 >> 11 & 31), Widen6(c0 >> 5 & 63), Widen5(c0 & 31)};
    const int b[3] = {Widen5(c1 >> 11 & 31), Widen6(c1 >> 5 & 63), Widen5(c1 & 31)};
    for (int k = 0; k < 3; ++k) {
        rgb[0][k] = a[k];
        rgb[1][k] = b[k];
        if (fourColour) {
            rgb[2][k] = (2 * a[k] + b[k] + 1) / 3;
            rgb[3][k] = (a[k] + 2 * b[k] + 1) / 3;
        } else {
            rgb[2][k] = (a[k] + b[k]) >> 1;
            // A filler for the transparent entry. Callers search three entries in this mode, so no
            // opaque pixel is matched with this black.
            rgb[3][k] = 0;
        }
    }
}

// For every 8-bit value, the two endpoints (5 or 6 bits) whose 2:1 blend decodes nearest to
// it: a one-colour block then decodes almost exactly, which no pair of rounded ends gives.
struct TOneColourTables {
    uint8_t Five[256][2];
    uint8_t Six[256][2];
    TOneColourTables() {
        Fill(Five, 31, Widen5);
        Fill(Six, 63, Widen6);
    }
    static void Fill(uint8_t (*table)[2], int top, int (*widen)(int)) {
        for (int v = 0; v < 256; ++v) {
            int best = 1 << 30;
            for (int a = 0; a <= top; ++a)
                for (int b = 0; b <= top; ++b) {
                    // For the 5-bit value 128 a single end gives 123 or 132, but ends 16 and 15
                    // (132 and 123) blend to (264 + 123 + 1) / 3 = 129. One level of error costs
                    // 100 and the 9 levels between the ends cost 9, so the entry's error is 109.
                    const int blend = (2 * widen(a) + widen(b) + 1) / 3;
                    // Prefer ends close together: a GPU's own rounding of the blend may differ.
                    const int err = std::abs(blend - v) * 100 + std::abs(widen(a) - widen(b));
                    if (err < best) {
                        best = err;
                        table[v][0] = uint8_t(a);
                        table[v][1] = uint8_t(b);
                    }
                }
        }
    }
};

const TOneColourTables& OneColourTables() {
    // Built on the first call, as the fill tries 1024 pairs for 5 bits and 4096 for 6 bits for
    // each of 256 values; later calls just return the same tables.
    static const TOneColourTables tables;
    return tables;
}


// Nearest palette entry of every opaque pixel (transparent ones index 3), and the squared error.
[[maybe_unused]] uint32_t IndicesAndErrorPlain(const uint32_t* pixels, int threshold, const int (*pal)[3], int paletteSize, int& error) {
    uint32_t indices = 0;
    int total = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 3;
        const uint32_t p = pixels[i];
        if (int(p >> 24) >= threshold) {
            int best = 1 << 30;
            for (int k = 0; k < paletteSize; ++k) {
                const int dr = ArgbR(p) - pal[k][0], dg = ArgbG(p) - pal[k][1], db = ArgbB(p) - pal[k][2];
                const int d = dr * dr + dg * dg + db * db;
                if (d < best) {
                    best = d;
                    index = uint32_t(k);
                }
            }
            // At most 16 * 195075 = 3121200, so an int holds the sum. Transparent pixels add no
            // error, whatever their colour.
            total += best;
        }
        indices |= index << (2 * i);
    }
    error = total;
    return indices;
}

#if defined(__SSE2__)
// The same four pixels at a time (the distances as in DXTNearestIndices, without the bias).
uint32_t IndicesAndError(const uint32_t* pixels, int threshold, const int (*pal)[3], int paletteSize, int& error) {
    const __m128i byte = _mm_set1_epi32(255);
    __m128i total = _mm_setzero_si128();
    uint32_t indices = 0;
    for (int group = 0; group < 4; ++group) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + group * 4));
        const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
        const __m128i b = _mm_and_si128(p, byte);
        __m128i best, transparent;
        const __m128i index = NearestOfFour(p, r, g, b, paletteSize, threshold, best, transparent,
                                            [pal](int k, int c[3]) { c[0] = pal[k][0], c[1] = pal[k][1], c[2] = pal[k][2]; });
        // Transparent lanes carry a distance to a colour they do not use, so they are masked out
        // to match the plain version.
        total = _mm_add_epi32(total, _mm_andnot_si128(transparent, best));
        // The four 2-bit indices into one byte: lane k shifted by 2k, then folded.
        const __m128i shifted = _mm_mullo_epi16(index, _mm_set_epi32(64, 16, 4, 1));
        const __m128i folded = _mm_or_si128(shifted, _mm_srli_si128(shifted, 8));
        indices |= uint32_t(_mm_cvtsi128_si32(_mm_or_si128(folded, _mm_srli_si128(folded, 4))) & 255) << (8 * group);
    }
    // Adds the four lanes: the upper pair onto the lower, then lane 1 onto lane 0.
    total = _mm_add_epi32(total, _mm_srli_si128(total, 8));
    total = _mm_add_epi32(total, _mm_srli_si128(total, 4));
    error = _mm_cvtsi128_si32(total);
    return indices;
}
#else
uint32_t IndicesAndError(const uint32_t* pixels, int threshold, const int (*pal)[3], int paletteSize, int& error) {
    return IndicesAndErrorPlain(pixels, threshold, pal, paletteSize, error);
}
#endif

uint16_t Quantise(const float* rgb) {
    // Rounds to the nearest step of the full range, to suit Widen5 and Widen6, where ArgbToR5G6B5
    // truncates. A red of 14 gives 1.7, hence 2, which decodes to 16; truncation would give 1,
    // which decodes to 8.
    auto q = [](float v, int top) { return std::clamp(int(v * (float(top) / 255.0f) + 0.5f), 0, top); };
    return uint16_t(q(rgb[0], 31) << 11 | q(rgb[1], 63) << 5 | q(rgb[2], 31));
}

// The endpoints that best fit, in least squares, the indices a four-colour block gave: index k
// stands for the blend (w0, 1 - w0) of the two ends, so the sums need only each index's pixel
// count and colour sum. False when the indices pin nothing down.
bool FitEndpoints(const uint32_t* pixels, int threshold, uint32_t indices, uint16_t& c0, uint16_t& c1) {
    // The share of colour0 in the palette entry of each index. These are four-colour weights, so
    // indices from a three-colour block would be misread.
    static constexpr float kW0[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    int count[4] = {}, sum[4][3] = {};
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        if (int(p >> 24) < threshold) continue;
        const int k = int(indices >> (2 * i) & 3);
        ++count[k];
        sum[k][0] += ArgbR(p);
        sum[k][1] += ArgbG(p);
        sum[k][2] += ArgbB(p);
    }
    float aa = 0, bb = 0, ab = 0, ax[3] = {}, bx[3] = {};
    for (int k = 0; k < 4; ++k) {
        const float a = kW0[k], b = 1.0f - a, n = float(count[k]);
        // Sums of the 2 x 2 normal equations: aa, bb and ab depend on the indices alone, while ax
        // and bx carry the colours, channel by channel.
        aa += a * a * n;
        bb += b * b * n;
        ab += a * b * n;
        for (int c = 0; c < 3; ++c) {
            ax[c] += a * float(sum[k][c]);
            bx[c] += b * float(sum[k][c]);
        }
    }
    const float det = aa * bb - ab * ab;
    // The determinant vanishes when the pixels share one index. With 16 pixels at index 0, aa = 16
    // and bb = ab = 0. The output words are then left unwritten, so a caller must test the result
    // before reading them.
    if (std::fabs(det) < 1e-3f) return false;
    const float inv = 1.0f / det;
    float e0[3], e1[3];
    for (int c = 0; c < 3; ++c) {
        // With 8 pixels at index 0 and 8 at index 1, aa = bb = 8 and ab = 0, so the ends become
        // the averages of the two groups. A fit can overshoot the colour range, hence the clamp.
        // The pair comes out in no particular order.
        e0[c] = std::clamp((ax[c] * bb - bx[c] * ab) * inv, 0.0f, 255.0f);
        e1[c] = std::clamp((bx[c] * aa - ax[c] * ab) * inv, 0.0f, 255.0f);
    }
    c0 = Quantise(e0);
    c1 = Quantise(e1);
    return true;
}

// Four-colour order (colour0 > colour1) for a pair and its indices: swapping the ends swaps
// indices 0 with 1 and 2 with 3.
void OrderFourColour(uint16_t& c0, uint16_t& c1, uint32_t& indices) {
    // Equal ends pass unchanged and would still select three colours, so the caller has to handle
    // that case.
    if (c0 >= c1) return;
    std::swap(c0, c1);
    // Flips the low bit of each 2-bit index: 0 and 1 change places, and so do 2 and 3.
    indices ^= 0x55555555u;
}

}  // namespace

// Tries candidate endpoint pairs and keeps the one with the lowest squared error against
// StandardPalette. c0, c1, indices and error describe the current best together, so a step that
// replaces one has to replace the others.
void TMacroBlockCompressorDXT1::CompressBlockLeastSquares(const uint32_t* pixels, uint8_t* block) {
    float rgb[3][16];
    bool opaque[16];
    int count = 0;
    float mean[3] = {};
    FThreeColour = false;
    for (int i = 0; i < 16; ++i) {
        const uint32_t p = pixels[i];
        opaque[i] = int(p >> 24) >= FAlphaThreshold;
        rgb[0][i] = float(ArgbR(p));
        rgb[1][i] = float(ArgbG(p));
        rgb[2][i] = float(ArgbB(p));
        if (!opaque[i]) {
            FThreeColour = true;
            continue;
        }
        ++count;
        for (int k = 0; k < 3; ++k) mean[k] += rgb[k][i];
    }
    FAllTransparent = count == 0;
    FDistinctCount = 0;
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    int pal[4][3];
    int error = 0;
    if (FAllTransparent) {
        // Both ends stay 0, and equal words select three-colour mode, in which index 3 is
        // transparent.
        indices = 0xFFFFFFFFu;
    } else {
        for (float& m : mean) m /= float(count);
        // Is it one colour?
        int first = 0;
        while (!opaque[first]) ++first;
        // Alpha is masked off: pixels above the threshold with different alphas still count as one
        // colour.
        const uint32_t firstColour = pixels[first] & 0xFFFFFFu;
        bool one = true;
        for (int i = first + 1; i < 16 && one; ++i)
            if (opaque[i] && (pixels[i] & 0xFFFFFFu) != firstColour) one = false;
        if (one && !FThreeColour) {
            const TOneColourTables& t = OneColourTables();
            const int r = ArgbR(firstColour), g = ArgbG(firstColour), b = ArgbB(firstColour);
            // The channels are independent, so each takes its own pair from the tables, and the
            // 2:1 blend then comes near the colour in all three at once.
            c0 = uint16_t(t.Five[r][0] << 11 | t.Six[g][0] << 5 | t.Five[b][0]);
            c1 = uint16_t(t.Five[r][1] << 11 | t.Six[g][1] << 5 | t.Five[b][1]);
            indices = 0xAAAAAAAAu;  // every pixel the 2:1 blend
            OrderFourColour(c0, c1, indices);
            // Equal ends cannot make four colours: index 0 of either mode is the colour.
            if (c0 == c1) indices = 0;
        } else {
            // The principal axis of the colours (power iteration from their widest channel).
            float cov[6] = {};
            for (int i = 0; i < 16; ++i) {
                if (!opaque[i]) continue;
                const float r = rgb[0][i] - mean[0], g = rgb[1][i] - mean[1], b = rgb[2][i] - mean[2];
                // The upper triangle of the symmetric covariance matrix, in the order rr, rg, rb,
                // gg, gb, bb.
                cov[0] += r * r;
                cov[1] += r * g;
                cov[2] += r * b;
                cov[3] += g * g;
                cov[4] += g * b;
                cov[5] += b * b;
            }
            float axis[3] = {cov[0], cov[3], cov[5]};
            for (int it = 0; it < 4; ++it) {
                const float x = cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2];
                const float y = cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2];
                const float z = cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2];
                // Scaling by the largest component keeps the numbers in range and leaves that
                // component at 1 or -1. The spread hiDot - loDot is thereby measured roughly in
                // colour levels, which the limit of 32 further down relies on.
                const float m = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
                // Reached by one opaque colour beside transparent pixels: the covariance is 0, the
                // axis stays 0, and the scan below leaves both ends at the first opaque pixel. The
                // test also prevents a division by zero.
                if (m <= 0) break;
                const float inv = 1.0f / m;
                axis[0] = x * inv;
                axis[1] = y * inv;
                axis[2] = z * inv;
            }
            int lo = first, hi = first;
            float loDot = 1e30f, hiDot = -1e30f;
            for (int i = 0; i < 16; ++i) {
                if (!opaque[i]) continue;
                const float d = rgb[0][i] * axis[0] + rgb[1][i] * axis[1] + rgb[2][i] * axis[2];
                if (d < loDot) loDot = d, lo = i;
                if (d > hiDot) hiDot = d, hi = i;
            }
            // The starting ends are real pixels, the two extremes along the axis, and not points
            // on the fitted line.
            const float e0[3] = {rgb[0][hi], rgb[1][hi], rgb[2][hi]};
            const float e1[3] = {rgb[0][lo], rgb[1][lo], rgb[2][lo]};
            c0 = Quantise(e0);
            c1 = Quantise(e1);
            if (FThreeColour) {
                // Three colours and the transparent index: colour0 <= colour1.
                if (c0 > c1) std::swap(c0, c1);
                StandardPalette(c0, c1, false, pal);
                // Just three entries are searched, since index 3 would make an opaque pixel
                // transparent. The refit below is not used for this mode, as its weights belong to
                // four colours.
                indices = IndicesAndError(pixels, FAlphaThreshold, pal, 3, error);
            } else {
                // The swap needs no change to the indices, because they are searched afterwards.
                if (c0 < c1) std::swap(c0, c1);
                if (c0 == c1) {
                    error = 1 << 30;  // one 5:6:5 value for all: the blend of the mean below does better
                } else {
                    StandardPalette(c0, c1, true, pal);
                    indices = IndicesAndError(pixels, FAlphaThreshold, pal, 4, error);
                }
                // A block of close colours (a gradient, a soft shade) may fit better around its
                // mean: the endpoint pair whose 2:1 blend decodes nearest to it, between two
                // 5:6:5 values.
                if (hiDot - loDot < 32.0f) {
                    const TOneColourTables& t = OneColourTables();
                    // Rounded averages of byte values stay within 0 to 255, so they can index the
                    // tables.
                    const int r = int(mean[0] + 0.5f), g = int(mean[1] + 0.5f), b = int(mean[2] + 0.5f);
                    uint16_t m0 = uint16_t(t.Five[r][0] << 11 | t.Six[g][0] << 5 | t.Five[b][0]);
                    uint16_t m1 = uint16_t(t.Five[r][1] << 11 | t.Six[g][1] << 5 | t.Five[b][1]);
                    // Swapping moves the 2:1 blend from index 2 to 3, which does no harm because
                    // the search below starts afresh.
                    if (m0 < m1) std::swap(m0, m1);
                    if (m0 != m1) {
                        int meanPal[4][3];
                        StandardPalette(m0, m1, true, meanPal);
                        int meanError = 0;
                        const uint32_t meanIndices = IndicesAndError(pixels, FAlphaThreshold, meanPal, 4, meanError);
                        if (meanError < error) {
                            c0 = m0;
                            c1 = m1;
                            indices = meanIndices;
                            error = meanError;
                        }
                    }
                }
                // Refit the ends to the indices they gave, while that lowers the error (a block
                // already within about one level per channel is left as it is).
                for (int round = 0; round < 2 && error > 3 * count; ++round) {
                    uint16_t n0, n1;
                    // Equal ends would select three-colour mode and are rejected. If c0 == c1
                    // still stands from above, the indices are all 0, the fit finds no solution
                    // and the loop ends.
                    if (!FitEndpoints(pixels, FAlphaThreshold, indices, n0, n1) || n0 == n1) break;
                    if (n0 < n1) std::swap(n0, n1);
                    int newPal[4][3];
                    StandardPalette(n0, n1, true, newPal);
                    int newError = 0;
                    const uint32_t newIndices = IndicesAndError(pixels, FAlphaThreshold, newPal, 4, newError);
                    // A refit that is no better is dropped, and the earlier pair stays with its
                    // own indices.
                    if (newError >= error) break;
                    c0 = n0;
                    c1 = n1;
                    indices = newIndices;
                    error = newError;
                }
                if (c0 == c1) indices = 0;  // no pair did better than the one value
            }
        }
    }
    FColour0 = c0;
    FColour1 = c1;
    FPaletteSize = FThreeColour ? 3 : 4;
    Put16(block, c0);
    Put16(block + 2, c1);
    for (int k = 0; k < 4; ++k) block[4 + k] = uint8_t(indices >> (8 * k));
}

void TMacroBlockCompressorDXT1::DecodeBlockStandard(const uint8_t* block, uint32_t* pixels) {
    const uint16_t c0 = Get16(block), c1 = Get16(block + 2);
    const bool fourColour = c0 > c1;
    int pal[4][3];
    // Decodes with widened channels, matching the palette the least-squares method measures
    // against; DecodeBlock keeps the low bits at zero and so gives slightly darker colours.
    StandardPalette(c0, c1, fourColour, pal);
    uint32_t colours[4];
    for (int k = 0; k < 4; ++k) colours[k] = ArgbPack(pal[k][0], pal[k][1], pal[k][2], 255);
    // The line above made all four entries opaque; in three-colour mode index 3 has to lose its
    // alpha again.
    if (!fourColour) colours[3] = 0;
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                             uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) pixels[i] = colours[indices >> (2 * i) & 3];
}

void TMacroBlockCompressorExplicitAlpha::CompressBlock(const uint32_t* pixels, uint8_t* block) {
    for (int y = 0; y < 4; ++y) {
        uint32_t word = 0;
        // Keeps the top four bits of each alpha, with the leftmost pixel in the low bits of the
        // row's word: 200 is stored as 12.
        for (int x = 0; x < 4; ++x) word |= uint32_t(ArgbA(pixels[y * 4 + x]) >> 4) << (4 * x);
        Put16(block + 2 * y, word);
    }
}

void TMacroBlockCompressorExplicitAlpha::DecodeBlock(const uint8_t* block, uint32_t* pixels) {
    for (int y = 0; y < 4; ++y) {
        const uint16_t word = Get16(block + 2 * y);
        for (int x = 0; x < 4; ++x) {
            uint32_t& p = pixels[y * 4 + x];
            // Replaces the alpha and keeps the colour, so the colour block must be decoded first.
            // The low four bits stay zero: a stored 12 comes back as 192 and 15 as 240.
            p = (p & 0x00FFFFFFu) | uint32_t(word >> (4 * x) & 15) << 28;
        }
    }
}

namespace {
int32_t CheckedBlockCount(int32_t width, int32_t height, uint32_t fourCC) {
    if (!IsDXTCode(fourCC)) throw EXalError("pixel format " + std::to_string(fourCC) + " is not a DXT format");
    // The product is formed in 64 bits so that it cannot overflow before it is compared.
    if (width < 0 || height < 0 || width > TBitmapImage::kMaxSide || height > TBitmapImage::kMaxSide ||
        int64_t(width) * height > TTarga::kMaxPixels)
        throw EXalError("DXT level size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    // Partial blocks are counted as whole ones: 5 x 3 pixels need 2 * 1 = 2 blocks. A side of 0
    // gives none.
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
    // The buffer's blocks were sized for the old format. DXT3 to DXT5 passes, as both use 128
    // bits, while DXT1 to DXT3 throws. Without a buffer any code is accepted here, and XalLoaded
    // rejects a wrong one.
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
        // Rethrown as a read error, with the class and size in front, so that a bad stored level
        // is reported as a loading failure.
        throw EXalReadError(what + ": " + e.what());
    }
    // Size, format and buffer are separate values, so they can disagree. The block loops take
    // their bounds from the size and rely on the buffer holding that many blocks.
    if (GetNbElement() != count)
        throw EXalReadError(what + ": the buffer holds " + std::to_string(GetNbElement()) + " blocks where " +
                            std::to_string(count) + " are expected");
    inherited::XalLoaded();
}

void TDXTCTextureMipMapLevel::CompressFrom(TSuperDXSurface& surface, TDXTMethod method) {
    if (surface.GetWidth() != FWidth || surface.GetHeight() != FHeight || surface.BytesPerPixel() != 4)
        throw EXalError("CompressFrom: the surface is not a 32-bit one of " + std::to_string(FWidth) + " x " +
                        std::to_string(FHeight));
    SetCompressed(false);
    surface.SetCompressed(false);
    const bool dxt1 = FPixelFormat == kFourCC_DXT1;
    // A DXT1 block is just the 8 colour bytes; in the other formats they follow 8 bytes of alpha.
    const size_t colourAt = dxt1 ? 0 : 8;
    // For DXT1, alpha below 64 becomes fully transparent. The other formats pass 0, so no pixel
    // counts as transparent and the colour block does not spend index 3 on it.
    TMacroBlockCompressorDXT1 coder(dxt1 ? 64 : 0, method);
    uint32_t pixels[16];
    const bool dxt3 = FPixelFormat == kFourCC_DXT3;
    // One pass: the alpha block of a DXT3 level depends on its own pixels only.
    for (int32_t by = 0; by < FHeight / 4; ++by)
        for (int32_t bx = 0; bx < FWidth / 4; ++bx) {
            surface.ReadBlock(bx, by, pixels);
            uint8_t* block = Block(bx, by);
            coder.CompressBlock(pixels, block + colourAt);
            if (dxt3) TMacroBlockCompressorExplicitAlpha::CompressBlock(pixels, block);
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
            // After the colour, because DecodeBlock has just overwritten the alpha of all 16
            // pixels.
            if (explicitAlpha) TMacroBlockCompressorExplicitAlpha::DecodeBlock(block, pixels);
            surface.WriteBlock(bx, by, pixels);
        }
    surface.Touch();
}

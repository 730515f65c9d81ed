/*
 * Checks the DXT coders by compressing sixteen-pixel blocks, reading the coded bytes back and
 * decoding them again. One helper codes with the default endpoint search and the plain decoder,
 * the other with least squares and the decoder that matches graphics cards. The order of the two
 * endpoint words runs through the colour tests: a greater first word means four colours, otherwise
 * there are three colours and a transparent index. Other tests cover explicit alpha, whole mipmap
 * levels, loaded levels and the index search, with fixed seeds so that runs repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/core/images/Colours.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"

namespace {

// A coded block taken apart. Indices holds two bits per pixel with pixel 0 lowest, so pixel i is
// Indices >> 2 * i & 3. Decoded is in row order, with pixel (x, y) at y * 4 + x.
struct TCoded {
    uint16_t Colour0, Colour1;
    uint32_t Indices;
    uint32_t Decoded[16];
};

// The threshold is the lowest alpha coded as opaque. Passing 0 turns transparency off, since no
// alpha lies below it, and that is how a DXT3 colour block is coded.
TCoded Code(const uint32_t* pixels, int threshold = 64) {
    TMacroBlockCompressorDXT1 coder(threshold);
    uint8_t block[8];
    coder.CompressBlock(pixels, block);
    TCoded c;
    // The endpoint words are stored low byte first and are put together by hand. The index bytes
    // below are copied as they are, so reading pixel 0 from the lowest bits relies on a
    // little-endian host.
    c.Colour0 = uint16_t(block[0] | block[1] << 8);
    c.Colour1 = uint16_t(block[2] | block[3] << 8);
    std::memcpy(&c.Indices, block + 4, 4);
    TMacroBlockCompressorDXT1::DecodeBlock(block, c.Decoded);
    return c;
}

void Fill(uint32_t* p, uint32_t c) {
    for (int i = 0; i < 16; ++i) p[i] = c;
}

}  // namespace

// Equal endpoint words would select the three-colour mode, so the coder splits the single 5:6:5
// value into two words that differ in the lowest blue bit. Grey 100 becomes 12, 25, 12, or 0x632C,
// which gives the pair 0x632D and 0x632C.
TEST(DXT, OneColourBlockUsesFourColourModeWithTwoWords) {
    uint32_t p[16];
    Fill(p, 0xFF646464u);
    const uint16_t v = ArgbToR5G6B5(0xFF646464u);
    const TCoded c = Code(p);
    EXPECT_EQ(c.Colour0, v | 1);
    EXPECT_EQ(c.Colour1, v & ~1);
    EXPECT_GT(c.Colour0, c.Colour1);
    // The colour comes back exactly because one of the two words is still v itself, and the pixels
    // must pick that one rather than its neighbour.
    for (uint32_t d : c.Decoded) EXPECT_EQ(d, R5G6B5ToArgb(v, 255)) << std::hex << d;
}

TEST(DXT, LowAlphaPixelsUseTheTransparentIndex) {
    uint32_t p[16];
    Fill(p, 0x3F808080u);
    TCoded c = Code(p);
    EXPECT_EQ(c.Indices, 0xFFFFFFFFu);
    // Index 3 means transparent only while the first word is not greater than the second. In the
    // other order the same bits would decode to an opaque mix.
    EXPECT_LE(c.Colour0, c.Colour1);
    for (uint32_t d : c.Decoded) EXPECT_EQ(d, 0u);

    // Alpha 63 is transparent, 64 is opaque.
    Fill(p, 0xFF2040A0u);
    p[5] = 0x3F2040A0u;
    c = Code(p);
    EXPECT_LE(c.Colour0, c.Colour1);
    // Pixel 5 has its two bits at position 2 * 5 = 10.
    EXPECT_EQ(c.Indices >> 10 & 3, 3u);
    EXPECT_EQ(c.Decoded[5], 0u);
    p[5] = 0x402040A0u;
    c = Code(p);
    // With pixel 5 opaque, nothing needs the transparent index and the block returns to four
    // colours.
    EXPECT_GT(c.Colour0, c.Colour1);
    EXPECT_NE(c.Decoded[5], 0u);
}

// A cut-out edge: pixels 0 and 15 transparent (black), the others one opaque colour. The opaque
// pixels keep their colour instead of taking the transparent pixels' black.
TEST(DXT, CutOutEdgesKeepTheOpaqueColour) {
    uint32_t p[16];
    Fill(p, 0xFFFF0000u);
    p[0] = p[15] = 0x00000000u;
    const TCoded c = Code(p);
    EXPECT_LE(c.Colour0, c.Colour1);
    // Full red is 31 in five bits, and this decoder widens by shifting alone, so it comes back as
    // 31 * 8 = 248, or 0xF8. If the black of pixels 0 and 15 counted in the endpoint search,
    // opaque pixels could land on a darker mix.
    for (int i = 1; i < 15; ++i) EXPECT_EQ(c.Decoded[i], 0xFFF80000u) << i;
    EXPECT_EQ(c.Decoded[0], 0u);
    EXPECT_EQ(c.Decoded[15], 0u);
}

// Two different colours can share one 5:6:5 value, here 100, 100, 100 and 103, 101, 102. The block
// is then not of one colour, yet its endpoints collapse into equal words that have to be
// separated.
TEST(DXT, CollapsedEndpointsArePulledApartExceptWhite) {
    uint32_t p[16];
    Fill(p, 0xFF646464u);
    for (int i = 8; i < 16; ++i) p[i] = 0xFF676566u;  // the same 5:6:5 value
    ASSERT_EQ(ArgbToR5G6B5(p[0]), ArgbToR5G6B5(p[15]));
    TCoded c = Code(p);
    EXPECT_GT(c.Colour0, c.Colour1);
    // Clearing the lowest bit first shows that the words differ by more than the blue bit that
    // separates them in a one-colour block.
    EXPECT_NE(c.Colour0 & ~1, c.Colour1 & ~1);

    Fill(p, 0xFFFFFFFFu);
    for (int i = 8; i < 16; ++i) p[i] = 0xFFFAFEFAu;
    c = Code(p);
    // White is already the largest word, so nothing lies above it. The pair becomes 65535 and
    // 65534, which still keeps the first word greater.
    EXPECT_EQ(c.Colour0, 65535);
    EXPECT_EQ(c.Colour1, 65534);
}

TEST(DXT, ExplicitAlphaKeepsTheTopNibble) {
    uint32_t p[16];
    // Multiplying by 17 repeats i in both nibbles, so each pixel has its own number as its top
    // nibble. Pixel 5 gets 85, or 0x55, and has to decode to 0x50.
    for (int i = 0; i < 16; ++i) p[i] = uint32_t(i * 17) << 24 | 0x00336699u;
    p[3] = 0xFF336699u;
    uint8_t block[8];
    TMacroBlockCompressorExplicitAlpha::CompressBlock(p, block);
    // Alpha takes four bits per pixel, low nibble first, so pixels 2 and 3 share byte 1 and pixel
    // 3 has the upper half.
    EXPECT_EQ(block[1] >> 4, 15);  // pixel (3, 0)
    // The buffer starts at zero so that the exact check of out[3] also shows that the alpha
    // decoder adds no colour bits.
    uint32_t out[16] = {};
    TMacroBlockCompressorExplicitAlpha::DecodeBlock(block, out);
    EXPECT_EQ(out[3], 0xF0000000u);  // 255 decodes to 240
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i] >> 24, (p[i] >> 24) & 0xF0u);
    // A DXT3 colour block is always in four-colour mode.
    Fill(p, 0x00808080u);
    const TCoded c = Code(p, 0);
    EXPECT_GT(c.Colour0, c.Colour1);
}

TEST(DXT, BlockBitsByFourCC) {
    EXPECT_EQ(BlockBits(kFourCC_DXT1), 64);
    EXPECT_EQ(BlockBits(kFourCC_DXT3), 128);
    EXPECT_EQ(BlockBits(kFourCC_DXT5), 128);
    // A format without blocks gives 0 here, whereas building a level with the same value throws.
    EXPECT_EQ(BlockBits(21), 0);
}

// A whole level through the coder and back stays near the picture.
TEST(DXT, LevelsRoundTripWithinAnErrorBound) {
    const int32_t w = 64, h = 32;
    // Surfaces and levels made with XalNew have to be given back with XalFree. The source is kept
    // until both formats have been compared with it.
    TDXSurface* src = XalNew<TDXSurface>(w, h, uint32_t(kD3DFmtA8R8G8B8));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            src->SetPixel(x, y, ArgbPack(x * 4, y * 8, 255 - x * 2, (x + y) * 3));
    for (uint32_t fourCC : {kFourCC_DXT1, kFourCC_DXT3}) {
        SCOPED_TRACE(fourCC == kFourCC_DXT1 ? "DXT1" : "DXT3");
        TDXTCTextureMipMapLevel* level = XalNew<TDXTCTextureMipMapLevel>(w, h, 0, fourCC);
        // DXT1 spends 8 bytes on 16 pixels, so 64 * 32 pixels take 1024 bytes. DXT3 adds 8 bytes
        // of alpha per block and takes 2048.
        EXPECT_EQ(level->GetSizeInBytes(), w * h / (fourCC == kFourCC_DXT1 ? 2 : 1));
        level->CompressFrom(*src);
        TDXSurface* back = XalNew<TDXSurface>(w, h, uint32_t(kD3DFmtA8R8G8B8));
        level->DecompressTo(*back);
        double sum = 0;
        int n = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t a = src->GetPixel(x, y), b = back->GetPixel(x, y);
                // A transparent DXT1 pixel loses its colour by design, so it is checked for zero
                // and left out of the error sum, which would otherwise grow with every such pixel.
                if (fourCC == kFourCC_DXT1 && ArgbA(a) < 64) {
                    EXPECT_EQ(b, 0u);
                    continue;
                }
                // Alpha 87 comes back as 255 from DXT1, which knows just opaque and transparent,
                // and as 80 from DXT3, which keeps the top four bits.
                const int alpha = fourCC == kFourCC_DXT1 ? 255 : ArgbA(a) & 0xF0;
                EXPECT_EQ(ArgbA(b), alpha);
                sum += double(RgbDistance2(a, b));
                ++n;
            }
        // Each counted pixel adds the squared differences of three channels, so dividing by 3 * n
        // gives the mean per channel. The bound of 6 is in colour levels out of 255.
        EXPECT_LT(std::sqrt(sum / (3.0 * n)), 6.0);
        XalFree(back);
        XalFree(level);
    }
    XalFree(src);
}

TEST(DXT, LevelsOfOddSizesAndBadFormats) {
    // A side below 4 has no whole block and stays as it is; blocks of the started column count.
    TDXTCTextureMipMapLevel* level = XalNew<TDXTCTextureMipMapLevel>(5, 8, 0, kFourCC_DXT1);
    // Five columns start two blocks and eight rows fill two, so the count is 2 * 2 = 4.
    EXPECT_EQ(level->GetNbElement(), 4);
    TDXSurface* s = XalNew<TDXSurface>(5, 8, uint32_t(kD3DFmtA8R8G8B8));
    level->CompressFrom(*s);
    level->DecompressTo(*s);
    TDXSurface* other = XalNew<TDXSurface>(4, 8, uint32_t(kD3DFmtA8R8G8B8));
    // The surface must have the level's own size: 4 by 8 is refused by a level of 5 by 8, even
    // though it is smaller.
    EXPECT_THROW(level->CompressFrom(*other), EXalError);
    XalFree(other);
    XalFree(s);
    XalFree(level);
    EXPECT_THROW(XalNew<TDXTCTextureMipMapLevel>(4, 4, 0, 21u), EXalError);
}

// A loaded level whose buffer does not hold the blocks of its size is refused.
TEST(DXT, LoadedLevelMustHoldItsBlocks) {
    // The first case is the valid one: 8 by 8 pixels need 2 * 2 = 4 blocks. The others have one
    // block too few, 4 blocks where 16 by 16 needs 16, a format without blocks, and a negative
    // width with a count of 0.
    const struct {
        int32_t W, H, Blocks;
        uint32_t FourCC;
        bool Good;
    } cases[] = {{8, 8, 4, kFourCC_DXT1, true},
                 {8, 8, 3, kFourCC_DXT1, false},
                 {16, 16, 4, kFourCC_DXT3, false},
                 {8, 8, 4, 21u, false},
                 {-4, 8, 0, kFourCC_DXT1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W * 1000 + c.Blocks);
        // This follows the loading path: the object is created without size or format, receives
        // its published properties by name, and is checked by XalLoaded, which must therefore come
        // after the last property.
        auto* level = static_cast<TDXTCTextureMipMapLevel*>(TDXTCTextureMipMapLevel::StaticClass()->CreateForLoad());
        SetOrdProp(level, "Published_NbElement", c.Blocks);
        SetOrdProp(level, "Published_PixelFormat", c.FourCC);
        SetOrdProp(level, "Published_Width", c.W);
        SetOrdProp(level, "Published_Height", c.H);
        if (c.Good) EXPECT_NO_THROW(level->XalLoaded());
        else EXPECT_THROW(level->XalLoaded(), EXalReadError);
        XalFree(level);
    }
}

// The vectorised index search gives the plain search's indices, ties and biases included.
TEST(DXT, FastIndexSearchMatchesThePlainOne) {
    // Unsigned arithmetic wraps at 32 bits and the seed is fixed, so the round number printed on
    // failure is enough to find the same input again.
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 2000; ++round) {
        uint32_t pixels[16], palette[4];
        for (uint32_t& p : pixels) p = next();
        if (round % 3 == 0)
            for (uint32_t& p : pixels) p &= 0xFF070307u;  // near black: the bias clamps at 0
        for (uint32_t& c : palette) c = R5G6B5ToArgb(next() >> 16, 255);
        if (round % 5 == 0) palette[1] = palette[0];  // ties go to the first entry
        // Palettes of three and four entries alternate, as in the two block modes. Threshold 0
        // makes each pixel of its round opaque.
        const int size = 3 + round % 2;
        const int threshold = round % 4 == 0 ? 0 : 64;
        ASSERT_EQ(DXTNearestIndices(pixels, palette, size, threshold),
                  DXTNearestIndicesPlain(pixels, palette, size, threshold))
            << round;
    }
}

namespace {

// One block through the least-squares coder, decoded as graphics cards decode.
TCoded CodeLeastSquares(const uint32_t* pixels, int threshold = 64) {
    TMacroBlockCompressorDXT1 coder(threshold, TDXTMethod::LeastSquares);
    uint8_t block[8];
    coder.CompressBlock(pixels, block);
    TCoded c;
    c.Colour0 = uint16_t(block[0] | block[1] << 8);
    c.Colour1 = uint16_t(block[2] | block[3] << 8);
    std::memcpy(&c.Indices, block + 4, 4);
    // The plain decoder gives 248 for a five-bit channel of 31 and this one gives 255, so errors
    // measured through different decoders can't be compared.
    TMacroBlockCompressorDXT1::DecodeBlockStandard(block, c.Decoded);
    return c;
}

// Pixels of the source below the threshold are skipped, as they have no colour to keep. The
// largest sum, 16 * 3 * 255 * 255 = 3121200, fits in an int.
int SquaredError(const uint32_t* a, const uint32_t* b, int threshold = 64) {
    int sum = 0;
    for (int i = 0; i < 16; ++i)
        if (ArgbA(a[i]) >= threshold) sum += RgbDistance2(a[i], b[i]);
    return sum;
}

}  // namespace

TEST(DXT, StandardDecoderWidensByBitReplication) {
    uint8_t block[8] = {};
    // colour0 white, colour1 (16, 32, 16) of 5:6:5: 0x8410 decodes to 132, 130, 132.
    block[0] = 0xFF, block[1] = 0xFF, block[2] = 0x10, block[3] = 0x84;
    block[4] = 0b11100100;  // pixels 0 to 3: indices 0, 1, 2, 3
    uint32_t px[16];
    TMacroBlockCompressorDXT1::DecodeBlockStandard(block, px);
    EXPECT_EQ(px[0], ArgbPack(255, 255, 255, 255));
    // Widening copies the top bits into the low ones: 16 becomes 128 + 4 = 132 and 32 becomes 128
    // + 2 = 130.
    EXPECT_EQ(px[1], ArgbPack(132, 130, 132, 255));
    EXPECT_EQ(px[2], ArgbPack(214, 213, 214, 255));  // (2 * 255 + 132 + 1) / 3
    // Index 3 gives the second word the double weight: (255 + 2 * 132 + 1) / 3 = 173.
    EXPECT_EQ(px[3], ArgbPack(173, 172, 173, 255));
    // colour0 <= colour1: three colours and transparent black.
    std::swap(block[0], block[2]);
    std::swap(block[1], block[3]);
    TMacroBlockCompressorDXT1::DecodeBlockStandard(block, px);
    // Index 2 is now the plain half of both colours, rounded down: (132 + 255) / 2 = 193 and (130
    // + 255) / 2 = 192.
    EXPECT_EQ(px[2], ArgbPack(193, 192, 193, 255));
    EXPECT_EQ(px[3], 0u);
}

// The least-squares endpoints never leave more error than the farthest colours, both decoded
// as graphics cards decode, over gradients, edges and noise; one colour decodes to itself
// within a level of rounding.
TEST(DXT, LeastSquaresEndpointsLeaveLessError) {
    uint32_t seed = 5;
    // Returns the top eight bits, 0 to 255, because the low bits of such a generator repeat after
    // short periods.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24);
    };
    int64_t farthest = 0, leastSquares = 0;
    uint32_t px[16];
    for (int block = 0; block < 300; ++block) {
        const int kind = block % 3;
        for (int i = 0; i < 16; ++i) {
            const int x = i % 4, y = i / 4;
            if (kind == 0) px[i] = ArgbPack(40 + 12 * x + block % 50, 90 + 9 * y, 200 - 7 * (x + y), 255);
            else if (kind == 1) px[i] = x + y < 4 ? ArgbPack(30, 60, 200, 255) : ArgbPack(220, 180, 20 + next() % 20, 255);
            else px[i] = ArgbPack(next(), next(), next(), 255);
        }
        // Code has used the plain decoder, so the words are packed into bytes again, low byte
        // first, and decoded the standard way. Otherwise the farthest-colour side would also carry
        // the darker widening and lose for the wrong reason.
        TCoded a = Code(px);
        uint8_t raw[8] = {uint8_t(a.Colour0), uint8_t(a.Colour0 >> 8), uint8_t(a.Colour1), uint8_t(a.Colour1 >> 8)};
        std::memcpy(raw + 4, &a.Indices, 4);
        TMacroBlockCompressorDXT1::DecodeBlockStandard(raw, a.Decoded);
        const TCoded b = CodeLeastSquares(px);
        EXPECT_GT(b.Colour0, b.Colour1) << block;  // four colours for an opaque block
        farthest += SquaredError(px, a.Decoded);
        leastSquares += SquaredError(px, b.Decoded);
    }
    // The totals over the 300 blocks are compared, not single blocks, and least squares has to
    // come out more than a tenth lower.
    EXPECT_LT(leastSquares, farthest * 9 / 10);

    // A one-colour block can reach values between the 5:6:5 levels through the mixes. Red 13 lies
    // between the widened levels 8 and 16, and (2 * 16 + 8 + 1) / 3 = 13 hits it, while the
    // nearest level alone is 3 off.
    for (const uint32_t colour : {ArgbPack(0, 0, 0, 255), ArgbPack(255, 255, 255, 255), ArgbPack(13, 200, 77, 255),
                                  ArgbPack(128, 127, 129, 255), ArgbPack(3, 252, 6, 255)}) {
        Fill(px, colour);
        const TCoded c = CodeLeastSquares(px);
        for (int i = 0; i < 16; ++i) {
            EXPECT_LE(std::abs(ArgbR(c.Decoded[i]) - ArgbR(colour)), 1) << std::hex << colour;
            EXPECT_LE(std::abs(ArgbG(c.Decoded[i]) - ArgbG(colour)), 1) << std::hex << colour;
            EXPECT_LE(std::abs(ArgbB(c.Decoded[i]) - ArgbB(colour)), 1) << std::hex << colour;
        }
    }
}

TEST(DXT, LeastSquaresKeepsTransparentPixels) {
    uint32_t px[16];
    // Pixels 0, 5, 10 and 15, the diagonal of the block, have alpha 0 but set colour bits, so
    // dropping them must depend on alpha alone.
    for (int i = 0; i < 16; ++i) px[i] = i % 5 == 0 ? 0x00FF00FFu : ArgbPack(10 * i, 200 - 5 * i, 90, 255);
    const TCoded c = CodeLeastSquares(px);
    EXPECT_LE(c.Colour0, c.Colour1);  // three colours and the transparent index
    for (int i = 0; i < 16; ++i) {
        if (i % 5 == 0) EXPECT_EQ(c.Decoded[i], 0u) << i;
        else EXPECT_NE(ArgbA(c.Decoded[i]), 0) << i;
    }
    Fill(px, 0x10203040u);  // all transparent
    // Alpha 16 is below 64 throughout, so no pixel is left to fit endpoints to. The block must
    // still come out valid, with index 3 in all sixteen places.
    const TCoded t = CodeLeastSquares(px);
    EXPECT_EQ(t.Indices, 0xFFFFFFFFu);
    // The same pixels with no threshold (a DXT3 colour block): four colours, nothing dropped.
    for (int i = 0; i < 16; ++i) px[i] = i % 5 == 0 ? 0x00FF00FFu : ArgbPack(10 * i, 200 - 5 * i, 90, 255);
    const TCoded d = CodeLeastSquares(px, 0);
    EXPECT_GT(d.Colour0, d.Colour1);
}

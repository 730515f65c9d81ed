// Pixels drawn by the OpenGL backend and read back: each row of a table is one drawn quad.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Dialog.h"
#include "platform/gl/GLGraphicsSystem.h"

namespace {

using namespace platform;

constexpr uint32_t W = 32, H = 32;

// Render states and stage states by their engine numbers.
enum : uint32_t {
    ZEnable = 7, FillMode = 8, ShadeMode = 9, ZWrite = 14, AlphaTestEnable = 15, SrcBlend = 19, DestBlend = 20,
    CullMode = 22, ZFunc = 23, AlphaRef = 24, AlphaFunc = 25, BlendEnable = 27, FogEnable = 28, SpecularEnable = 29,
    FogColor = 34, FogTableMode = 35, FogStart = 36, FogEnd = 37, FogDensity = 38, ZBias = 47, TFactor = 60,
    Lighting = 137, Ambient = 139
};
enum : uint32_t {
    ColorOp = 1, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, Bump00, Bump01, Bump10, Bump11, TexCoordIndex,
    AddressU = 13, AddressV, BorderColor, MagFilter, MinFilter, MipFilter, TexTransformFlags = 24
};
enum : uint32_t { ArgDiffuse = 0, ArgCurrent, ArgTexture, ArgTFactor, ArgSpecular };
enum : uint32_t {
    OpDisable = 1, OpSelect1, OpSelect2, OpModulate, OpModulate2x, OpModulate4x, OpAdd, OpAddSigned, OpBumpEnvMap = 22
};

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Pre-transformed, coloured, with a specular colour and one coordinate set.
struct TRhwVertex {
    float X, Y, Z, Rhw;
    uint32_t Diffuse, Specular;
    float U, V;
};
// Positions with a normal and one coordinate set.
struct TLitVertex {
    float X, Y, Z, NX, NY, NZ, U, V;
};
// Positions, diffuse, two coordinate sets.
struct TTwoSetVertex {
    float X, Y, Z;
    uint32_t Diffuse;
    float U0, V0, U1, V1;
};

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
bool Near(uint32_t a, uint32_t b, int tol) {
    for (int s : {0, 8, 16})
        if (std::abs(Channel(a, s) - Channel(b, s)) > tol) return false;
    return true;
}
std::string Hex(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", c & 0xFFFFFF);
    return b;
}
#define EXPECT_COLOR(actual, expected, tol) \
    EXPECT_PRED3(Near, actual, expected, tol) << Hex(actual) << " against " << Hex(expected)

class GLDraw : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display";
        TPresentParameters pp;
        pp.BackBufferWidth = W;
        pp.BackBufferHeight = H;
        pp.BackBufferFormat = kFmtX8R8G8B8;
        pp.BackBufferCount = 1;
        pp.Windowed = true;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = kFmtD24X8;
        ASSERT_EQ(Sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, D), kDeviceOk);
        ASSERT_EQ(D->CreateIndexBuffer(12, kUsageWriteOnly, kFmtIndex16, kPoolManaged, Ib), kDeviceOk);
        uint8_t* p = nullptr;
        ASSERT_EQ(Ib->Lock(0, 0, p, 0), kDeviceOk);
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(p, quad, sizeof quad);
        Ib->Unlock();
        D->SetIndices(Ib, 0);
        D->SetRenderState(Lighting, 0);
        D->SetRenderState(CullMode, 1);
        Clear(0xFF000000u);
    }
    void TearDown() override {
        if (!D) return;
        D->SetIndices(nullptr, 0);
        D->SetStreamSource(0, nullptr, 0);
        for (uint32_t s = 0; s < 3; ++s) D->SetTexture(s, nullptr);
        for (TDeviceResource* r : Owned) r->Release();
        Owned.clear();
        Ib->Release();
        // Every owner released what it made: no GL object is left for it.
        EXPECT_EQ(GLResourceObjectCount(D.get()), 0);
        D.reset();
        EXPECT_EQ(Sys.LiveResourceCount(), 0);
    }
    template <class T> T* Own(T* r) {
        Owned.push_back(r);
        return r;
    }
    void Clear(uint32_t color) { ASSERT_EQ(D->Clear(0, nullptr, kClearTarget | kClearZBuffer, color, 1.0f, 0), kDeviceOk); }

    // Four vertices as a quad (two triangles, clockwise on the screen).
    template <class V> TDeviceResult Draw(uint32_t fvf, const V (&v)[4]) {
        TDeviceVertexBuffer* vb = nullptr;
        if (D->CreateVertexBuffer(sizeof v, kUsageWriteOnly, fvf, kPoolManaged, vb) != kDeviceOk) return kErrFail;
        Own(vb);
        uint8_t* p = nullptr;
        vb->Lock(0, 0, p, 0);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        D->SetStreamSource(0, vb, sizeof(V));
        D->SetVertexShader(fvf);
        return D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2);
    }
    // A pre-transformed rectangle covering pixels [x0, x1) × [y0, y1), texel for pixel.
    TDeviceResult Rect(float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFFu, float z = 0.5f,
                       uint32_t specular = 0, float u1 = 1, float v1 = 1) {
        const TRhwVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, diffuse, specular, 0, 0},
                                 {x1 - 0.5f, y0 - 0.5f, z, 1, diffuse, specular, u1, 0},
                                 {x1 - 0.5f, y1 - 0.5f, z, 1, diffuse, specular, u1, v1},
                                 {x0 - 0.5f, y1 - 0.5f, z, 1, diffuse, specular, 0, v1}};
        return Draw(0x1C4, v);
    }
    TDeviceResult Full(uint32_t diffuse = 0xFFFFFFFFu) { return Rect(0, 0, W, H, diffuse); }

    // A texture from ARGB texels of each level, rows top first.
    TDeviceTexture* Texture(uint32_t w, uint32_t h, uint32_t format, const std::vector<std::vector<uint8_t>>& levels) {
        TDeviceTexture* t = nullptr;
        EXPECT_EQ(D->CreateTexture(w, h, uint32_t(levels.size()), 0, format, kPoolManaged, t), kDeviceOk);
        for (uint32_t l = 0; t && l < levels.size(); ++l) {
            TLockedRect lr;
            EXPECT_EQ(t->LockRect(l, lr, nullptr, 0), kDeviceOk);
            std::memcpy(lr.Bits, levels[l].data(), levels[l].size());
            t->UnlockRect(l);
        }
        return t ? Own(t) : nullptr;
    }
    static std::vector<uint8_t> Argb(std::initializer_list<uint32_t> texels) {
        std::vector<uint8_t> b(texels.size() * 4);
        size_t i = 0;
        for (uint32_t t : texels) std::memcpy(&b[4 * i++], &t, 4);
        return b;
    }
    static std::vector<uint8_t> Solid(uint32_t w, uint32_t h, uint32_t argb) {
        std::vector<uint8_t> b(size_t(w) * h * 4);
        for (size_t i = 0; i < b.size(); i += 4) std::memcpy(&b[i], &argb, 4);
        return b;
    }

    std::vector<uint8_t> Shot() {
        TDeviceSurface* back = nullptr;
        EXPECT_EQ(D->GetBackBuffer(0, back), kDeviceOk);
        TDeviceSurface* image = nullptr;
        EXPECT_EQ(D->CreateImageSurface(W, H, kFmtX8R8G8B8, image), kDeviceOk);
        EXPECT_EQ(D->CopyRects(back, nullptr, 0, image, nullptr), kDeviceOk);
        std::vector<uint8_t> bytes = *NullResourceBytes(image);
        image->Release();
        back->Release();
        return bytes;
    }
    uint32_t At(uint32_t x, uint32_t y) {
        std::vector<uint8_t> b = Shot();
        uint32_t c;
        std::memcpy(&c, b.data() + (size_t(y) * W + x) * 4, 4);
        return c & 0xFFFFFF;
    }

    TGLGraphicsSystem Sys;
    std::unique_ptr<IDevice> D;
    TDeviceIndexBuffer* Ib = nullptr;
    std::vector<TDeviceResource*> Owned;
};

TEST_F(GLDraw, PreTransformedQuadMapsTexelToPixelWithTheTopRowFirst) {
    // 4 × 4 texels, each its own colour, drawn at pixels 4..7: every pixel shows its texel.
    std::vector<uint32_t> texels;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) texels.push_back(0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0x20);
    std::vector<uint8_t> bytes(texels.size() * 4);
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    D->SetTexture(0, Texture(4, 4, kFmtA8R8G8B8, {bytes}));
    ASSERT_EQ(Rect(4, 4, 8, 8), kDeviceOk);
    std::vector<uint8_t> shot = Shot();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint32_t c;
            std::memcpy(&c, shot.data() + (size_t(y + 4) * W + x + 4) * 4, 4);
            EXPECT_COLOR(c, texels[y * 4 + x], 1) << " at texel " << x << "," << y;
        }
    EXPECT_COLOR(At(3, 4), 0, 0);
    EXPECT_COLOR(At(8, 4), 0, 0);
}

TEST_F(GLDraw, ColourAndAlphaOperationsOnTexelDiffuseAndFactor) {
    D->SetTexture(0, Texture(1, 1, kFmtA8R8G8B8, {Argb({0x80804020u})}));
    D->SetRenderState(TFactor, 0xFF2040FFu);
    struct TRow {
        uint32_t Op, Arg1, Arg2, Expected;
    } rows[] = {
        {OpSelect1, ArgTexture, ArgDiffuse, 0x804020},
        {OpSelect2, ArgTexture, ArgDiffuse, 0x406080},
        {OpSelect1, ArgTFactor, ArgDiffuse, 0x2040FF},
        {OpModulate, ArgTexture, ArgDiffuse, 0x201810},   // 0x80*0x40, 0x40*0x60, 0x20*0x80 / 255
        {OpModulate2x, ArgTexture, ArgDiffuse, 0x403020},
        {OpAdd, ArgTexture, ArgDiffuse, 0xC0A0A0},
        {OpAddSigned, ArgTexture, ArgDiffuse, 0x412121},
        {OpModulate, ArgTexture, ArgTFactor, 0x101020},
        {OpSelect1, ArgTexture | 0x10, ArgDiffuse, 0x7FBFDF},  // complement
    };
    for (const TRow& r : rows) {
        D->SetTextureStageState(0, ColorOp, r.Op);
        D->SetTextureStageState(0, ColorArg1, r.Arg1);
        D->SetTextureStageState(0, ColorArg2, r.Arg2);
        Clear(0xFF000000u);
        ASSERT_EQ(Full(0xFF406080u), kDeviceOk);
        EXPECT_COLOR(At(5, 5), r.Expected, 2) << " op " << r.Op << " args " << r.Arg1 << "," << r.Arg2;
    }
    // Alpha operations: seen through blending onto white, src alpha × colour.
    D->SetRenderState(BlendEnable, 1);
    D->SetRenderState(SrcBlend, 5);
    D->SetRenderState(DestBlend, 6);
    D->SetTextureStageState(0, ColorOp, OpSelect2);
    struct TAlphaRow {
        uint32_t Op, Arg1, Arg2, Expected;
    } alphas[] = {
        {OpSelect1, ArgTexture, ArgDiffuse, 0x7F7F7F},   // texel alpha 0x80 over white, black source
        {OpSelect2, ArgTexture, ArgDiffuse, 0x000000},   // diffuse alpha 0xFF
        {OpModulate, ArgTexture, ArgTFactor, 0x7F7F7F},  // 0x80 × 0xFF
        {OpSelect1, ArgDiffuse, ArgTexture, 0xBFBFBF},   // diffuse alpha 0x40
    };
    for (const TAlphaRow& r : alphas) {
        D->SetTextureStageState(0, AlphaOp, r.Op);
        D->SetTextureStageState(0, AlphaArg1, r.Arg1);
        D->SetTextureStageState(0, AlphaArg2, r.Arg2);
        Clear(0xFFFFFFFFu);
        const uint32_t diffuse = r.Arg1 == ArgDiffuse ? 0x40000000u : 0xFF000000u;
        ASSERT_EQ(Full(diffuse), kDeviceOk);
        EXPECT_COLOR(At(5, 5), r.Expected, 2) << " alpha op " << r.Op;
    }
}

TEST_F(GLDraw, BlendFactorsOnAKnownBackground) {
    // Source 0x80 40 C0 with alpha 0x40 over background 0x40 80 FF.
    const uint32_t src = 0x408040C0u;
    struct TRow {
        uint32_t Src, Dest, Expected;
    } rows[] = {
        {2, 1, 0x8040C0},   // ONE, ZERO
        {1, 2, 0x4080FF},   // ZERO, ONE
        {5, 6, 0x5070EF},   // SRCALPHA, INVSRCALPHA
        {2, 2, 0xC0C0FF},   // ONE, ONE
        {3, 1, 0x4010 << 8 | 0x90},  // SRCCOLOR × SRC
        {1, 4, 0x20603F},   // ZERO, INVSRCCOLOR
        {9, 1, 0x2020C0},   // DESTCOLOR × SRC
    };
    D->SetRenderState(BlendEnable, 1);
    for (const TRow& r : rows) {
        D->SetRenderState(SrcBlend, r.Src);
        D->SetRenderState(DestBlend, r.Dest);
        Clear(0xFF4080FFu);
        ASSERT_EQ(Full(src), kDeviceOk);
        EXPECT_COLOR(At(3, 3), r.Expected, 2) << " blend " << r.Src << "," << r.Dest;
    }
}

TEST_F(GLDraw, AlphaTestFunctionsAgainstTheReference) {
    D->SetRenderState(AlphaTestEnable, 1);
    D->SetRenderState(AlphaRef, 0x80);
    D->SetTextureStageState(0, AlphaOp, OpSelect1);
    D->SetTextureStageState(0, AlphaArg1, ArgDiffuse);
    // Per function: is alpha 0x7F, 0x80, 0x81 drawn?
    struct TRow {
        uint32_t Func;
        bool Below, Equal, Above;
    } rows[] = {{1, false, false, false}, {2, true, false, false}, {3, false, true, false}, {4, true, true, false},
                {5, false, false, true},  {6, true, false, true},  {7, false, true, true},  {8, true, true, true}};
    for (const TRow& r : rows) {
        D->SetRenderState(AlphaFunc, r.Func);
        Clear(0xFF000000u);
        ASSERT_EQ(Rect(0, 0, 4, 4, 0x7FFFFFFFu), kDeviceOk);
        ASSERT_EQ(Rect(4, 0, 8, 4, 0x80FFFFFFu), kDeviceOk);
        ASSERT_EQ(Rect(8, 0, 12, 4, 0x81FFFFFFu), kDeviceOk);
        std::vector<uint8_t> s = Shot();
        auto drawn = [&](uint32_t x) { return s[(size_t(1) * W + x) * 4] != 0; };
        EXPECT_EQ(drawn(1), r.Below) << " func " << r.Func;
        EXPECT_EQ(drawn(5), r.Equal) << " func " << r.Func;
        EXPECT_EQ(drawn(9), r.Above) << " func " << r.Func;
    }
}

TEST_F(GLDraw, DepthFunctionsWriteAndBiasWithOverlappingQuads) {
    D->SetRenderState(ZEnable, 1);
    // A red quad at depth 0.5, then a green one at the given depth with the given function.
    struct TRow {
        uint32_t Func;
        float Z;
        bool GreenWins;
    } rows[] = {{2, 0.4f, true}, {2, 0.6f, false}, {2, 0.5f, false}, {4, 0.5f, true},
                {5, 0.6f, true}, {3, 0.5f, true},  {1, 0.1f, false}, {8, 0.9f, true}};
    for (const TRow& r : rows) {
        Clear(0xFF000000u);
        D->SetRenderState(ZFunc, 4);
        ASSERT_EQ(Rect(0, 0, W, H, 0xFFFF0000u, 0.5f), kDeviceOk);
        D->SetRenderState(ZFunc, r.Func);
        ASSERT_EQ(Rect(0, 0, W, H, 0xFF00FF00u, r.Z), kDeviceOk);
        EXPECT_COLOR(At(4, 4), r.GreenWins ? 0x00FF00u : 0xFF0000u, 1) << " func " << r.Func << " z " << r.Z;
    }
    // Without depth writes the second quad is tested against the clear, not the first.
    D->SetRenderState(ZFunc, 2);
    Clear(0xFF000000u);
    D->SetRenderState(ZWrite, 0);
    ASSERT_EQ(Rect(0, 0, W, H, 0xFFFF0000u, 0.5f), kDeviceOk);
    ASSERT_EQ(Rect(0, 0, W, H, 0xFF00FF00u, 0.6f), kDeviceOk);
    EXPECT_COLOR(At(4, 4), 0x00FF00u, 1);
    D->SetRenderState(ZWrite, 1);
}

TEST_F(GLDraw, BiasDrawsACoplanarQuadInFront) {
    D->SetRenderState(ZEnable, 1);
    D->SetRenderState(ZFunc, 2);  // LESS: an equal depth loses without bias
    const TLitVertex red[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 1, 0},
                               {1, -1, 0.5f, 0, 0, -1, 1, 1}, {-1, -1, 0.5f, 0, 0, -1, 0, 1}};
    D->SetRenderState(TFactor, 0xFFFF0000u);
    D->SetTextureStageState(0, ColorOp, OpSelect1);
    D->SetTextureStageState(0, ColorArg1, ArgTFactor);
    ASSERT_EQ(Draw(0x112, red), kDeviceOk);
    D->SetRenderState(TFactor, 0xFF00FF00u);
    ASSERT_EQ(Draw(0x112, red), kDeviceOk);
    EXPECT_COLOR(At(8, 8), 0xFF0000u, 1);
    D->SetRenderState(ZBias, 4);
    ASSERT_EQ(Draw(0x112, red), kDeviceOk);
    EXPECT_COLOR(At(8, 8), 0x00FF00u, 1);
}

TEST_F(GLDraw, WindingsCullAsTheDeviceAndWireFrameDrawsEdgesOnly) {
    // Clockwise on the screen: the front face.
    const TRhwVertex cw[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {W, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                              {W, H, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {0, H, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
    const TRhwVertex ccw[4] = {cw[0], cw[3], cw[2], cw[1]};
    struct TRow {
        uint32_t Cull;
        bool ClockwiseDrawn, CounterDrawn;
    } rows[] = {{1, true, true}, {2, false, true}, {3, true, false}};
    for (const TRow& r : rows) {
        D->SetRenderState(CullMode, r.Cull);
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x1C4, cw), kDeviceOk);
        EXPECT_EQ(At(8, 8) != 0, r.ClockwiseDrawn) << " cull " << r.Cull;
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x1C4, ccw), kDeviceOk);
        EXPECT_EQ(At(8, 8) != 0, r.CounterDrawn) << " cull " << r.Cull;
    }
    D->SetRenderState(CullMode, 1);
    D->SetRenderState(FillMode, 2);
    Clear(0xFF000000u);
    ASSERT_EQ(Rect(4, 4, 28, 28), kDeviceOk);
    EXPECT_COLOR(At(20, 10), 0, 0);  // inside, off the diagonal
    EXPECT_NE(At(12, 4) | At(12, 3) | At(12, 5), 0u);  // on the top edge
}

TEST_F(GLDraw, EachTextureFormatSamplesToItsColour) {
    auto two = [](uint16_t v) {
        std::vector<uint8_t> b(2);
        std::memcpy(b.data(), &v, 2);
        return b;
    };
    // A DXT1 block of one colour (pure 5-6-5 red both ends, every index 0).
    std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // DXT3: explicit alpha 0xF for every texel, then a colour block of pure blue.
    std::vector<uint8_t> dxt3(16, 0xFF);
    const uint8_t blue[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    std::memcpy(dxt3.data() + 8, blue, 8);
    // DXT5: interpolated alpha both ends 0xFF, then a colour block of pure green.
    std::vector<uint8_t> dxt5 = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    struct TRow {
        uint32_t Format, Size;
        std::vector<uint8_t> Bytes;
        uint32_t Expected;
    } rows[] = {
        {kFmtA8R8G8B8, 1, Argb({0xFF123456u}), 0x123456},
        {kFmtX8R8G8B8, 1, Argb({0x00654321u}), 0x654321},
        {kFmtR5G6B5, 1, two(0xF81F), 0xFF00FF},
        {kFmtA1R5G5B5, 1, two(0xFC00), 0xFF0000},
        {kFmtA4R4G4B4, 1, two(0xF0F0), 0x00FF00},
        {FourCC("DXT1"), 4, dxt1, 0xFF0000},
        {FourCC("DXT3"), 4, dxt3, 0x0000FF},
        {FourCC("DXT5"), 4, dxt5, 0x00FF00},
    };
    for (const TRow& r : rows) {
        // Without the driver's S3TC the engine decompresses; the rows have nothing to draw.
        if (IsCompressedFormat(r.Format) &&
            Sys.CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeTexture, r.Format) != kDeviceOk) {
            std::printf("no S3TC: format %08X not drawn\n", r.Format);
            continue;
        }
        D->SetTexture(0, Texture(r.Size, r.Size, r.Format, {r.Bytes}));
        Clear(0xFF000000u);
        ASSERT_EQ(Full(), kDeviceOk);
        EXPECT_COLOR(At(5, 5), r.Expected, 4) << " format " << r.Format;
    }
    // X8R8G8B8's unused byte is opaque, whatever it holds: blended as alpha 1.
    D->SetRenderState(BlendEnable, 1);
    D->SetRenderState(SrcBlend, 5);
    D->SetRenderState(DestBlend, 6);
    D->SetTexture(0, Texture(1, 1, kFmtX8R8G8B8, {Argb({0x00FF0000u})}));
    Clear(0xFF0000FFu);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0xFF0000u, 1);
}

TEST_F(GLDraw, WithoutCompressedTexturesTheFormatTestsAnswerNo) {
    const uint32_t dxt1 = FourCC("DXT1");
    Sys.SetCompressedTextures(false);
    EXPECT_NE(Sys.CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeTexture, dxt1), kDeviceOk);
    EXPECT_EQ(Sys.CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeTexture, kFmtA8R8G8B8), kDeviceOk);
    Sys.SetCompressedTextures(true);
    EXPECT_EQ(Sys.CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeTexture, dxt1), kDeviceOk);
}

TEST_F(GLDraw, AddressingFilteringAndMipChoice) {
    // Two texels, black then white; the quad's u runs 0 .. 1.25 over 32 pixels, so its last
    // pixels sample beyond the edge.
    D->SetTexture(0, Texture(2, 1, kFmtX8R8G8B8, {Argb({0xFF000000u, 0xFFFFFFFFu})}));
    struct TRow {
        uint32_t Address;
        uint32_t Expected;  // at u ≈ 1.23
    } rows[] = {{1, 0x000000}, {2, 0xFFFFFF}, {3, 0xFFFFFF}, {4, 0x00FF00}};
    D->SetTextureStageState(0, BorderColor, 0xFF00FF00u);
    for (const TRow& r : rows) {
        D->SetTextureStageState(0, AddressU, r.Address);
        Clear(0xFF000000u);
        ASSERT_EQ(Rect(0, 0, W, H, 0xFFFFFFFFu, 0.5f, 0, 1.25f, 1), kDeviceOk);
        EXPECT_COLOR(At(31, 5), r.Expected, 2) << " address " << r.Address;
    }
    // Point against linear at the middle of the quad (u = 0.5 between the two texels).
    D->SetTextureStageState(0, AddressU, 3);
    Clear(0xFF000000u);
    ASSERT_EQ(Rect(0, 0, W, H), kDeviceOk);
    const uint32_t point = At(15, 5);
    EXPECT_TRUE(point == 0 || point == 0xFFFFFF) << Hex(point);
    D->SetTextureStageState(0, MagFilter, 2);
    D->SetTextureStageState(0, MinFilter, 2);
    Clear(0xFF000000u);
    ASSERT_EQ(Rect(0, 0, W, H), kDeviceOk);
    EXPECT_COLOR(At(16, 5), 0x808080u, 24);
    // Mip levels of distinct colours: a 32 × 32 chain drawn into 4 × 4 pixels takes level 3.
    D->SetTextureStageState(0, MipFilter, 1);
    D->SetTexture(0, Texture(32, 32, kFmtX8R8G8B8,
                             {Solid(32, 32, 0xFFFF0000u), Solid(16, 16, 0xFF00FF00u), Solid(8, 8, 0xFF0000FFu),
                              Solid(4, 4, 0xFFFFFF00u), Solid(2, 2, 0xFF00FFFFu), Solid(1, 1, 0xFFFFFFFFu)}));
    Clear(0xFF000000u);
    ASSERT_EQ(Rect(0, 0, 32, 32), kDeviceOk);
    ASSERT_EQ(Rect(0, 0, 4, 4), kDeviceOk);
    EXPECT_COLOR(At(20, 20), 0xFF0000u, 1);
    EXPECT_COLOR(At(1, 1), 0xFFFF00u, 1);
    // Without mip filtering the top level is used whatever the size.
    D->SetTextureStageState(0, MipFilter, 0);
    ASSERT_EQ(Rect(0, 0, 4, 4), kDeviceOk);
    EXPECT_COLOR(At(1, 1), 0xFF0000u, 1);
}


// A quad facing the viewer at depth z, filling the screen through a projection whose w is the
// depth (so fog and projected coordinates see the distance).
TDeviceMatrix DepthAsW() {
    TDeviceMatrix m;
    m.M[2][2] = 0.5f;
    m.M[2][3] = 1;
    m.M[3][3] = 0;
    return m;
}
void FacingQuad(float z, TLitVertex (&v)[4]) {
    const float c[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) v[i] = {c[i][0] * z, c[i][1] * z, z, 0, 0, -1, (c[i][0] + 1) / 2, (1 - c[i][1]) / 2};
}

TEST_F(GLDraw, LightsDirectionalPointAndSpecular) {
    D->SetTransform(kTransformProjection, DepthAsW());
    TLitVertex q[4];
    FacingQuad(0.5f, q);
    D->SetRenderState(Lighting, 1);
    TDeviceMaterial m;
    m.Diffuse = m.Ambient = m.Specular = {1, 1, 1, 1};
    m.Power = 1;
    D->SetMaterial(m);
    D->SetRenderState(Ambient, 0x00202020u);
    // A directional light of half intensity: N·L scales it, the ambient adds.
    struct TDir {
        float X, Z;
        uint32_t Expected;
    } dirs[] = {{0, 1, 0xA0A0A0}, {0.8660254f, 0.5f, 0x606060}, {0, -1, 0x202020}};
    for (const TDir& r : dirs) {
        TDeviceLight l;
        l.Type = 3;
        l.Diffuse = {0.5f, 0.5f, 0.5f, 1};
        l.Direction = {r.X, 0, r.Z};
        D->SetLight(0, l);
        D->LightEnable(0, true);
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x112, q), kDeviceOk);
        EXPECT_COLOR(At(16, 16), r.Expected, 2) << " direction " << r.X << "," << r.Z;
    }
    D->SetRenderState(Ambient, 0);
    // A point light at the eye. Lighting is per vertex: the corners, 0.866 away, see it at
    // N·L = 0.577, and every pixel shows that.
    struct TPoint {
        float Range, A0, A1;
        uint32_t Expected;
    } points[] = {{2, 1, 0, 0x939393}, {0.8f, 1, 0, 0x000000}, {2, 0, 4, 0x2A2A2A}};
    for (const TPoint& r : points) {
        TDeviceLight l;
        l.Type = 1;
        l.Diffuse = {1, 1, 1, 1};
        l.Range = r.Range;
        l.Attenuation0 = r.A0;
        l.Attenuation1 = r.A1;
        D->SetLight(0, l);
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x112, q), kDeviceOk);
        EXPECT_COLOR(At(16, 16), r.Expected, 3) << " range " << r.Range << " attenuation " << r.A0 << "," << r.A1;
    }
    // Specular only: a light along the view shines back at the eye when specular is on (the
    // corners' half vectors, local viewer, give N·H = 0.888).
    TDeviceLight l;
    l.Type = 3;
    l.Specular = {0.5f, 0.5f, 0.5f, 1};
    l.Direction = {0, 0, 1};
    D->SetLight(0, l);
    for (uint32_t on : {0u, 1u}) {
        D->SetRenderState(SpecularEnable, on);
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x112, q), kDeviceOk);
        EXPECT_COLOR(At(16, 16), on ? 0x717171u : 0u, 2) << " specular " << on;
    }
}

TEST_F(GLDraw, PixelFogAtKnownDepths) {
    D->SetRenderState(FogEnable, 1);
    D->SetRenderState(FogColor, 0xFFFF0000u);
    D->SetRenderState(FogStart, Bits(0));
    D->SetRenderState(FogEnd, Bits(4));
    D->SetRenderState(FogDensity, Bits(0.5f));
    // A white quad at distance 1 / rhw; green and blue show how much of it is left.
    struct TRow {
        uint32_t Mode;
        float Rhw;
        int Left;
    } rows[] = {{3, 1, 191}, {3, 0.5f, 128}, {3, 0.2f, 0}, {1, 0.5f, 94}, {2, 0.5f, 94}, {2, 1, 199}};
    for (const TRow& r : rows) {
        D->SetRenderState(FogTableMode, r.Mode);
        const TRhwVertex v[4] = {{0, 0, 0.5f, r.Rhw, 0xFFFFFFFFu, 0, 0, 0}, {W, 0, 0.5f, r.Rhw, 0xFFFFFFFFu, 0, 0, 0},
                                 {W, H, 0.5f, r.Rhw, 0xFFFFFFFFu, 0, 0, 0}, {0, H, 0.5f, r.Rhw, 0xFFFFFFFFu, 0, 0, 0}};
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x1C4, v), kDeviceOk);
        const uint32_t c = At(8, 8);
        EXPECT_EQ(Channel(c, 16), 255) << " mode " << r.Mode;
        EXPECT_NEAR(Channel(c, 8), r.Left, 2) << " mode " << r.Mode << " rhw " << r.Rhw;
    }
}

TEST_F(GLDraw, ARenderTargetUsedAsATextureKeepsItsTopUp) {
    TDeviceTexture* target = nullptr;
    ASSERT_EQ(D->CreateTexture(W, H, 1, kUsageRenderTarget, kFmtX8R8G8B8, kPoolDefault, target), kDeviceOk);
    Own(target);
    TDeviceSurface* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, level), kDeviceOk);
    TDeviceSurface* back = nullptr;
    ASSERT_EQ(D->GetBackBuffer(0, back), kDeviceOk);
    TDeviceSurface* depth = nullptr;
    ASSERT_EQ(D->GetDepthStencilSurface(depth), kDeviceOk);
    ASSERT_EQ(D->SetRenderTarget(level, nullptr), kDeviceOk);
    Clear(0xFF0000FFu);
    // Red over the top half; the clockwise quad is drawn with culling on, as in the window.
    D->SetRenderState(CullMode, 3);
    ASSERT_EQ(Rect(0, 0, W, H / 2, 0xFFFF0000u), kDeviceOk);
    // Read back from the target itself: its top is red.
    TDeviceSurface* image = nullptr;
    ASSERT_EQ(D->CreateImageSurface(W, H, kFmtX8R8G8B8, image), kDeviceOk);
    ASSERT_EQ(D->CopyRects(level, nullptr, 0, image, nullptr), kDeviceOk);
    uint32_t top, bottom;
    std::memcpy(&top, NullResourceBytes(image)->data() + (2 * W + 2) * 4, 4);
    std::memcpy(&bottom, NullResourceBytes(image)->data() + (28 * W + 2) * 4, 4);
    EXPECT_COLOR(top, 0xFF0000u, 1);
    EXPECT_COLOR(bottom, 0x0000FFu, 1);
    image->Release();
    // Drawn as a texture into the window: v = 0 samples the red top.
    ASSERT_EQ(D->SetRenderTarget(back, depth), kDeviceOk);
    D->SetTexture(0, target);
    Clear(0xFF000000u);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 3), 0xFF0000u, 1);
    EXPECT_COLOR(At(5, 28), 0x0000FFu, 1);
    level->Release();
    back->Release();
    depth->Release();
}

TEST_F(GLDraw, BumpOffsetAndProjectedCoordinates) {
    // Stage 1 samples black on its left half, white on its right; stage 0's offsets move it.
    D->SetTexture(1, Texture(2, 1, kFmtX8R8G8B8, {Argb({0xFF000000u, 0xFFFFFFFFu})}));
    D->SetTextureStageState(1, TexCoordIndex, 0);
    D->SetTextureStageState(1, ColorOp, OpSelect1);
    D->SetTextureStageState(1, ColorArg1, ArgTexture);
    D->SetTextureStageState(1, AddressU, 3);
    D->SetTextureStageState(0, ColorOp, OpBumpEnvMap);
    D->SetTextureStageState(0, Bump00, Bits(1));
    D->SetTextureStageState(0, Bump11, Bits(1));
    for (int8_t du : {int8_t(0), int8_t(64)}) {
        uint16_t texel = uint16_t(uint8_t(du));  // U in the low byte, V in the high one
        std::vector<uint8_t> b(2);
        std::memcpy(b.data(), &texel, 2);
        D->SetTexture(0, Texture(1, 1, kFmtV8U8, {b}));
        Clear(0xFF000000u);
        ASSERT_EQ(Full(), kDeviceOk);
        EXPECT_COLOR(At(5, 5), du ? 0xFFFFFFu : 0u, 2) << " du " << int(du);
    }
    D->SetTexture(1, nullptr);
    D->SetTextureStageState(1, ColorOp, OpDisable);
    // A projected coordinate from the camera-space position: u = 0.5 x / z + 0.5.
    D->SetTransform(kTransformProjection, DepthAsW());
    D->SetTexture(0, Texture(2, 1, kFmtX8R8G8B8, {Argb({0xFF000000u, 0xFFFFFFFFu})}));
    D->SetTextureStageState(0, ColorOp, OpSelect1);
    D->SetTextureStageState(0, ColorArg1, ArgTexture);
    D->SetTextureStageState(0, TexCoordIndex, 0x20000);
    D->SetTextureStageState(0, TexTransformFlags, 3 | 256);
    TDeviceMatrix t;
    t.M[0][0] = 0.5f;
    t.M[1][1] = -0.5f;
    t.M[2][0] = 0.5f;
    t.M[2][1] = 0.5f;
    t.M[2][2] = 1;
    t.M[3][3] = 0;
    D->SetTransform(kTransformTexture0, t);
    TLitVertex q[4];
    FacingQuad(2, q);
    Clear(0xFF000000u);
    ASSERT_EQ(Draw(0x112, q), kDeviceOk);
    EXPECT_COLOR(At(8, 16), 0u, 1);
    EXPECT_COLOR(At(24, 16), 0xFFFFFFu, 1);
}

TEST_F(GLDraw, AFailedShaderReportsItsKeyAndDrawsNothingAndUnknownValuesAreReportedOnce) {
    GLBreakNextShader(D.get());
    EXPECT_NE(Full(0xFFFF0000u), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0u, 0);
    std::vector<std::string> p = GLDeviceProblems(D.get());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("state key [fvf=452"), std::string::npos) << p[0];
    EXPECT_NE(p[0].find("error"), std::string::npos) << p[0];  // the driver's log
    // Another key still draws.
    D->SetRenderState(TFactor, 0xFF00FF00u);
    D->SetTextureStageState(0, ColorOp, 99);
    D->SetTextureStageState(0, ColorArg1, ArgTFactor);
    ASSERT_EQ(Full(), kDeviceOk);
    ASSERT_EQ(Full(), kDeviceOk);
    D->SetRenderState(SrcBlend, 77);
    D->SetRenderState(BlendEnable, 1);
    ASSERT_EQ(Full(), kDeviceOk);
    ASSERT_EQ(Full(), kDeviceOk);
    p = GLDeviceProblems(D.get());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(p[1].find("colour operation 99"), std::string::npos) << p[1];
    EXPECT_NE(p[2].find("blend factor 77"), std::string::npos) << p[2];
}


// Writes a pre-transformed rectangle's four vertices into a locked span.
void PutRect(uint8_t* p, float x0, float y0, float x1, float y1, uint32_t c) {
    const TRhwVertex v[4] = {{x0, y0, 0.5f, 1, c, 0, 0, 0}, {x1, y0, 0.5f, 1, c, 0, 0, 0},
                             {x1, y1, 0.5f, 1, c, 0, 0, 0}, {x0, y1, 0.5f, 1, c, 0, 0, 0}};
    std::memcpy(p, v, sizeof v);
}

TEST_F(GLDraw, RangeLocksBaseVertexAndLinesReachTheDraw) {
    TDeviceVertexBuffer* vb = nullptr;
    const uint32_t quad = 4 * sizeof(TRhwVertex);
    ASSERT_EQ(D->CreateVertexBuffer(3 * quad, kUsageDynamic | kUsageWriteOnly, 0x1C4, kPoolDefault, vb), kDeviceOk);
    Own(vb);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, quad, p, kLockDiscard), kDeviceOk);
    PutRect(p, 0, 0, 8, 8, 0xFFFF0000u);
    vb->Unlock();
    D->SetStreamSource(0, vb, sizeof(TRhwVertex));
    D->SetVertexShader(0x1C4);
    ASSERT_EQ(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2), kDeviceOk);
    // Appended behind what was drawn: the new quad through the base vertex, the old one intact.
    ASSERT_EQ(vb->Lock(quad, quad, p, kLockNoOverwrite), kDeviceOk);
    PutRect(p, 8, 0, 16, 8, 0xFF00FF00u);
    vb->Unlock();
    D->SetIndices(Ib, 4);
    ASSERT_EQ(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2), kDeviceOk);
    EXPECT_COLOR(At(3, 3), 0xFF0000u, 0);
    EXPECT_COLOR(At(11, 3), 0x00FF00u, 0);
    // Discarded: the first quad's span now holds a blue one.
    ASSERT_EQ(vb->Lock(0, quad, p, kLockDiscard), kDeviceOk);
    PutRect(p, 0, 8, 8, 16, 0xFF0000FFu);
    vb->Unlock();
    D->SetIndices(Ib, 0);
    ASSERT_EQ(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2), kDeviceOk);
    EXPECT_COLOR(At(3, 11), 0x0000FFu, 0);
    // A line list: the quad's first two vertices make its top edge.
    ASSERT_EQ(vb->Lock(2 * quad, quad, p, kLockNoOverwrite), kDeviceOk);
    PutRect(p, 2, 20, 30, 28, 0xFFFFFFFFu);
    vb->Unlock();
    D->SetIndices(Ib, 8);
    Clear(0xFF000000u);
    ASSERT_EQ(D->DrawIndexedPrimitive(kPrimLineList, 0, 4, 0, 1), kDeviceOk);
    EXPECT_NE(At(16, 20), 0u);
    EXPECT_EQ(At(16, 24), 0u);
    // Indices past the stream are refused, not handed to the driver.
    D->SetIndices(Ib, 9);
    EXPECT_EQ(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2), kErrInvalidCall);
    D->SetIndices(Ib, 0);
    EXPECT_EQ(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 3), kErrInvalidCall);
}

TEST_F(GLDraw, LockedLevelsAndUpdatedTexturesAreDrawnAnew) {
    TDeviceTexture* t = Texture(1, 1, kFmtX8R8G8B8, {Argb({0xFFFF0000u})});
    D->SetTexture(0, t);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0xFF0000u, 0);
    TLockedRect lr;
    ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), kDeviceOk);
    const uint32_t green = 0xFF00FF00u;
    std::memcpy(lr.Bits, &green, 4);
    t->UnlockRect(0);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0x00FF00u, 0);
    // From a system-memory copy into the drawn texture.
    TDeviceTexture* staging = nullptr;
    ASSERT_EQ(D->CreateTexture(1, 1, 1, 0, kFmtX8R8G8B8, kPoolSystemMem, staging), kDeviceOk);
    Own(staging);
    ASSERT_EQ(staging->LockRect(0, lr, nullptr, 0), kDeviceOk);
    const uint32_t blue = 0xFF0000FFu;
    std::memcpy(lr.Bits, &blue, 4);
    staging->UnlockRect(0);
    ASSERT_EQ(D->UpdateTexture(staging, t), kDeviceOk);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0x0000FFu, 0);
    // A read-only lock changes nothing and uploads nothing.
    ASSERT_EQ(t->LockRect(0, lr, nullptr, kLockReadOnly), kDeviceOk);
    t->UnlockRect(0);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0x0000FFu, 0);
    // Copied out, a plain texture's level gives its bytes and stays the device's copy's: a
    // later lock still reaches the drawn texture.
    TDeviceSurface* level = nullptr;
    TDeviceSurface* image = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, level), kDeviceOk);
    ASSERT_EQ(D->CreateImageSurface(1, 1, kFmtX8R8G8B8, image), kDeviceOk);
    ASSERT_EQ(D->CopyRects(level, nullptr, 0, image, nullptr), kDeviceOk);
    uint32_t copied;
    std::memcpy(&copied, NullResourceBytes(image)->data(), 4);
    EXPECT_EQ(copied, blue);
    image->Release();
    level->Release();
    ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), kDeviceOk);
    std::memcpy(lr.Bits, &green, 4);
    t->UnlockRect(0);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(5, 5), 0x00FF00u, 0);
}

TEST_F(GLDraw, SphereMapFromTheCameraSpaceReflection) {
    // Straight back from a quad facing the eye: the sphere map's centre.
    D->SetTransform(kTransformProjection, DepthAsW());
    std::vector<uint32_t> texels(16, 0xFF000000u);
    texels[2 * 4 + 2] = 0xFFFFFFFFu;  // the texel at (0.5 .. 0.75, 0.5 .. 0.75)
    std::vector<uint8_t> bytes(64);
    std::memcpy(bytes.data(), texels.data(), 64);
    D->SetTexture(0, Texture(4, 4, kFmtX8R8G8B8, {bytes}));
    D->SetTextureStageState(0, ColorOp, OpSelect1);
    D->SetTextureStageState(0, TexCoordIndex, 0x30000);
    D->SetTextureStageState(0, TexTransformFlags, 2);
    TDeviceMatrix t;
    t.M[0][0] = 0.5f;
    t.M[1][1] = -0.5f;
    t.M[3][0] = 0.55f;  // a little inside the white texel
    t.M[3][1] = 0.55f;
    D->SetTransform(kTransformTexture0, t);
    // The corners' reflections lean outwards symmetrically: the centre's is straight back.
    TLitVertex q[4];
    FacingQuad(0.5f, q);
    ASSERT_EQ(Draw(0x112, q), kDeviceOk);
    EXPECT_COLOR(At(16, 16), 0xFFFFFFu, 2);
    // The camera-space normal itself: (0, 0, -1) maps to u = 0.55, v = 0.55 too.
    D->SetTextureStageState(0, TexCoordIndex, 0x10000);
    Clear(0xFF000000u);
    ASSERT_EQ(Draw(0x112, q), kDeviceOk);
    EXPECT_COLOR(At(16, 16), 0xFFFFFFu, 2);
}

TEST_F(GLDraw, CursorFromASurfaceAndInjectedLoss) {
    TDeviceSurface* cursor = nullptr;
    ASSERT_EQ(D->CreateImageSurface(32, 32, kFmtA8R8G8B8, cursor), kDeviceOk);
    // A busy virtual server may refuse the colour cursor itself (SDL says why): the cursor is
    // checked where the window system made one, the rest of the device's answers always.
    if (D->SetCursorProperties(3, 4, cursor) == kDeviceOk) {
        D->SetCursorPosition(10, 10, 0);
        D->ShowCursor(true);
        EXPECT_TRUE(D->ShowCursor(false));
    } else {
        std::printf("colour cursor refused by the window system: %s\n", SDL_GetError());
    }
    cursor->Release();
    TDeviceSurface* wrong = nullptr;
    ASSERT_EQ(D->CreateImageSurface(32, 32, kFmtR5G6B5, wrong), kDeviceOk);
    EXPECT_EQ(D->SetCursorProperties(0, 0, wrong), kErrInvalidCall);
    wrong->Release();
    // A GL context is never lost by itself; the injected loss reaches the engine all the same.
    Sys.LoseDevice();
    EXPECT_EQ(D->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(D->Present(nullptr, nullptr, 0), kErrDeviceLost);
    Sys.RestoreDevice();
    EXPECT_EQ(D->TestCooperativeLevel(), kDeviceOk);
}


TEST_F(GLDraw, FlatShadingTakesTheFirstVertexAndTheViewportBoundsDrawsAndClears) {
    TRhwVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0, 0}, {W, 0, 0.5f, 1, 0xFF00FF00u, 0, 0, 0},
                       {W, H, 0.5f, 1, 0xFF0000FFu, 0, 0, 0}, {0, H, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
    D->SetRenderState(ShadeMode, 1);
    ASSERT_EQ(Draw(0x1C4, v), kDeviceOk);
    // Both triangles start at vertex 0: red all over.
    EXPECT_COLOR(At(28, 4), 0xFF0000u, 0);
    EXPECT_COLOR(At(4, 28), 0xFF0000u, 0);
    D->SetRenderState(ShadeMode, 2);
    ASSERT_EQ(Draw(0x1C4, v), kDeviceOk);
    EXPECT_FALSE(Near(At(28, 4), 0xFF0000u, 8));
    // A viewport over the lower right quarter: a clear and a full-screen 3D quad stay inside it.
    Clear(0xFF000000u);
    ASSERT_EQ(D->SetViewport(TViewport{16, 16, 16, 16, 0, 1}), kDeviceOk);
    Clear(0xFF0000FFu);
    EXPECT_COLOR(At(20, 20), 0x0000FFu, 0);
    EXPECT_COLOR(At(10, 10), 0u, 0);
    D->SetRenderState(TFactor, 0xFF00FF00u);
    D->SetTextureStageState(0, ColorOp, OpSelect1);
    D->SetTextureStageState(0, ColorArg1, ArgTFactor);
    TLitVertex q[4];
    FacingQuad(1, q);
    ASSERT_EQ(Draw(0x112, q), kDeviceOk);
    EXPECT_COLOR(At(17, 17), 0x00FF00u, 0);
    EXPECT_COLOR(At(30, 30), 0x00FF00u, 0);
    EXPECT_COLOR(At(15, 20), 0u, 0);
    EXPECT_COLOR(At(20, 15), 0u, 0);
}

TEST_F(GLDraw, ARenderTargetWithItsOwnDepthBuffer) {
    TDeviceTexture* target = nullptr;
    ASSERT_EQ(D->CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, target), kDeviceOk);
    Own(target);
    TDeviceSurface* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, level), kDeviceOk);
    TDeviceSurface* depth = nullptr;
    ASSERT_EQ(D->CreateDepthStencilSurface(16, 16, kFmtD24S8, 0, depth), kDeviceOk);
    TDeviceSurface* back = nullptr;
    TDeviceSurface* backDepth = nullptr;
    ASSERT_EQ(D->GetBackBuffer(0, back), kDeviceOk);
    ASSERT_EQ(D->GetDepthStencilSurface(backDepth), kDeviceOk);
    ASSERT_EQ(D->SetRenderTarget(level, depth), kDeviceOk);
    D->SetRenderState(ZEnable, 1);
    ASSERT_EQ(D->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0), kDeviceOk);
    // The near green quad first, the far red one after: the depth buffer keeps green.
    ASSERT_EQ(Rect(0, 0, 16, 16, 0xFF00FF00u, 0.2f), kDeviceOk);
    ASSERT_EQ(Rect(0, 0, 16, 16, 0xFFFF0000u, 0.7f), kDeviceOk);
    ASSERT_EQ(D->SetRenderTarget(back, backDepth), kDeviceOk);
    D->SetRenderState(ZEnable, 0);
    D->SetTexture(0, target);
    Clear(0xFF000000u);
    ASSERT_EQ(Full(), kDeviceOk);
    EXPECT_COLOR(At(16, 16), 0x00FF00u, 1);
    level->Release();
    depth->Release();
    back->Release();
    backDepth->Release();
}


TEST(GLLoss, ASettingLosesTheDeviceAtAPresentAndTheNextDeviceRecovers) {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    TGLGraphicsSystem sys;
    sys.LoseDeviceAtPresent(2);
    TPresentParameters pp;
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = kFmtX8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = true;
    std::unique_ptr<IDevice> d;
    ASSERT_EQ(sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, d), kDeviceOk);
    EXPECT_EQ(d->Present(nullptr, nullptr, 0), kDeviceOk);
    EXPECT_EQ(d->Present(nullptr, nullptr, 0), kErrDeviceLost);
    EXPECT_EQ(d->TestCooperativeLevel(), kErrDeviceLost);
    d.reset();
    sys.LoseDeviceAtPresent(0);
    ASSERT_EQ(sys.CreateDevice(0, kDevTypeHal, 0, kCreateHardwareVertexProcessing, pp, d), kDeviceOk);
    EXPECT_EQ(d->TestCooperativeLevel(), kDeviceOk);
    EXPECT_EQ(d->Present(nullptr, nullptr, 0), kDeviceOk);
}


TEST_F(GLDraw, MaterialSourcesChooseVertexOrMaterialColours) {
    struct TColouredLitVertex {
        float X, Y, Z, NX, NY, NZ;
        uint32_t Diffuse;
        float U, V;
    };
    const uint32_t c = 0xFF4080C0u;
    const TColouredLitVertex q[4] = {{-1, 1, 0.5f, 0, 0, -1, c, 0, 0}, {1, 1, 0.5f, 0, 0, -1, c, 1, 0},
                                     {1, -1, 0.5f, 0, 0, -1, c, 1, 1}, {-1, -1, 0.5f, 0, 0, -1, c, 0, 1}};
    D->SetRenderState(Lighting, 1);
    TDeviceMaterial m;
    m.Diffuse = {1, 0, 0, 1};
    m.Ambient = {0, 1, 0, 1};
    D->SetMaterial(m);
    enum : uint32_t { ColorVertex = 141, DiffuseSource = 145, AmbientSource = 147 };
    // A full white light along the normals, or a white ambient alone.
    struct TRow {
        uint32_t ColorVertexOn, Diffuse, Ambient;
        bool Light;
        uint32_t Expected;
    } rows[] = {
        {1, 1, 0, true, 0x4080C0},   // diffuse from the vertex
        {1, 0, 0, true, 0xFF0000},   // diffuse from the material
        {0, 1, 0, true, 0xFF0000},   // vertex colours off: the material's
        {1, 1, 1, false, 0x4080C0},  // ambient from the vertex
        {1, 1, 0, false, 0x00FF00},  // ambient from the material
    };
    for (const TRow& r : rows) {
        D->SetRenderState(ColorVertex, r.ColorVertexOn);
        D->SetRenderState(DiffuseSource, r.Diffuse);
        D->SetRenderState(AmbientSource, r.Ambient);
        TDeviceLight l;
        l.Type = 3;
        l.Diffuse = {1, 1, 1, 1};
        l.Direction = {0, 0, 1};
        D->SetLight(0, l);
        D->LightEnable(0, r.Light);
        D->SetRenderState(Ambient, r.Light ? 0 : 0xFFFFFFFFu);
        Clear(0xFF000000u);
        ASSERT_EQ(Draw(0x152, q), kDeviceOk);
        EXPECT_COLOR(At(16, 16), r.Expected, 1) << " colour vertex " << r.ColorVertexOn << " sources " << r.Diffuse
                                                << "," << r.Ambient;
    }
}

}  // namespace

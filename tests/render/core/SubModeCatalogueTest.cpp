/*
 * Checks, family by family, which device calls each sub mode sends and in which order, and how
 * handlers deal with fallbacks, switches and states that another family overwrites. The fixture
 * fills a grouper with handlers by hand and runs the capability test on default capabilities. The
 * table tests go through the Apply helper, which resets the handler, applies one sub mode and
 * returns the recorded calls. Tests about what a handler remembers between two applications call
 * the handler directly, because that reset would hide the effect.
 */
#include <gtest/gtest.h>

#include <bit>

#include "NullDeviceWrapper.h"
#include "render/core/renderstate/Catalogue.h"

namespace {

using TCalls = std::vector<std::string>;

// Builds the text the null device records for a call, with the values in decimal: a state value of
// 0xFFFFFFFF reads 4294967295.
std::string RS(uint32_t s, uint32_t v) { return "SetRenderState(" + std::to_string(s) + "," + std::to_string(v) + ")"; }
// The stage comes first, then the state, then the value; stage 0 belongs to the Texture1 families
// and stage 1 to the Texture2 ones.
std::string TSS(uint32_t st, uint32_t s, uint32_t v) {
    return "SetTextureStageState(" + std::to_string(st) + "," + std::to_string(s) + "," + std::to_string(v) + ")";
}
// Direct3D takes float states as the raw bits of the float in an integer, so 1.0f is expected as
// 1065353216 (0x3F800000) and not as 1.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plain grouper starts without the handlers these tests need, so they are added one by
        // one. There is none for culling here, so H must not be asked for that family.
        G = XalNew<TSubModeMegaGrouper>();
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture1>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture1Filter>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture2Filter>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Alpha>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_ZClipping>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Blend>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Shade>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture2>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Perspective>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Fog>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Light>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture1Address>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture2Address>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Texture3>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Other>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Tex1Transform>());
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Tex2Transform>());
        // Must follow the AddHandler calls: it tests the sub modes of the handlers present and
        // writes the log that the fallback test reads.
        G->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        // Throws away what the capability test recorded, so the first Take of a test starts from
        // an empty list.
        D.Take();
    }
    void TearDown() override { XalFree(G); }
    // Looks the handler up through a free function, not through G, so it works only between SetUp
    // and TearDown.
    TCatalogueHandler* H(TFamily f) { return static_cast<TCatalogueHandler*>(FamilyHandler(f)); }
    // Returns all calls since the last Take, not just those of this Apply; anything a test sent
    // beforehand would appear at the front of the result.
    TCalls Apply(TFamily f, TXalClassRef cls) {
        TCatalogueHandler* h = H(f);
        // Makes the handler forget its current sub mode. Without it, a sub mode that is already
        // current could send nothing and the comparison would fail.
        h->Reset();
        // Get returns the replacement when the class has fallen back on another sub mode, so the
        // calls are those of what is really used.
        h->Apply(h->Get(cls));
        return D.Take();
    }
    // As a member it exists before SetUp and outlives TearDown, so the wrapper is there for as
    // long as the grouper is.
    TNullDeviceWrapper D;
    TSubModeMegaGrouper* G = nullptr;
};

TEST_F(CatalogueTest, EachSubModeSendsItsStatesInOrder) {
    using namespace d3d;
    // One expectation: the family picks the handler, the class picks the sub mode in it, and the
    // calls must match in number, order and value.
    struct TRow {
        TFamily Family;
        TXalClassRef Class;
        TCalls Calls;
    };
    // These rows are spelled out call by call and so do not rest on the helper lambdas of the next
    // test. Order matters in them: Bump sends the operation before its arguments, Modulate after
    // them. Both Perspective choices send nothing. TFogSubMode_Oui sends the same as Non here,
    // because fog has not been enabled on its handler.
    const std::vector<TRow> rows = {
        {TFamily::Texture1, TTexture1SubMode_Modulate::StaticClass(),
         {TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_DIFFUSE), TSS(0, TSS_COLOROP, TOP_MODULATE)}},
        {TFamily::Texture1, TTexture1SubMode_Bump::StaticClass(),
         {TSS(0, TSS_COLOROP, TOP_BUMPENVMAP), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_CURRENT)}},
        {TFamily::Texture1, TTexture1SubMode_Aucune::StaticClass(),
         {RS(RS_TEXTUREFACTOR, 0xFFFFFFFFu), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_TFACTOR),
          TSS(0, TSS_COLOROP, TOP_SELECTARG2)}},
        {TFamily::Texture2Filter, TTextureFilterSubMode_Nearest::StaticClass(),
         {TSS(1, TSS_MINFILTER, TEXF_POINT), TSS(1, TSS_MAGFILTER, TEXF_POINT), TSS(1, TSS_MIPFILTER, TEXF_NONE)}},
        {TFamily::Alpha, TAlphaSubMode_TextureInverse::StaticClass(),
         {RS(RS_ALPHATESTENABLE, 1), RS(RS_ALPHAREF, 128), RS(RS_ALPHAFUNC, CMP_LESS), TSS(0, TSS_ALPHAARG1, TA_TEXTURE),
          TSS(0, TSS_ALPHAARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, TOP_SELECTARG1)}},
        {TFamily::ZClipping, TZClippingSubMode_Greater_NotWrite::StaticClass(),
         {RS(RS_ZENABLE, 1), RS(RS_ZWRITEENABLE, 0), RS(RS_ZBIAS, 0), RS(RS_ZFUNC, CMP_GREATEREQUAL)}},
        {TFamily::Blend, TBlendSubMode_SrcAlpha_InvSrcAlpha::StaticClass(),
         {RS(RS_ALPHABLENDENABLE, 1), RS(RS_SRCBLEND, BLEND_SRCALPHA), RS(RS_DESTBLEND, BLEND_INVSRCALPHA)}},
        {TFamily::Shade, TShadeSubMode_Flat::StaticClass(), {RS(RS_SHADEMODE, SHADE_FLAT), RS(RS_DITHERENABLE, 0)}},
        {TFamily::Texture2, TTexture2SubMode_Specular::StaticClass(),
         {TSS(1, TSS_COLORARG1, TA_SPECULAR), TSS(1, TSS_COLORARG2, TA_CURRENT), TSS(1, TSS_COLOROP, TOP_ADD),
          TSS(1, TSS_ALPHAOP, TOP_DISABLE)}},
        {TFamily::Perspective, TTexturePerspectiveSubMode_Oui::StaticClass(), {}},
        {TFamily::Fog, TFogSubMode_Non::StaticClass(), {RS(RS_FOGENABLE, 0), RS(RS_RANGEFOGENABLE, 0)}},
        {TFamily::Fog, TFogSubMode_Oui::StaticClass(), {RS(RS_FOGENABLE, 0), RS(RS_RANGEFOGENABLE, 0)}},
        {TFamily::Light, TLightSubMode_Specular::StaticClass(),
         {RS(RS_NORMALIZENORMALS, 1), RS(RS_LIGHTING, 1), RS(RS_SPECULARENABLE, 1), RS(RS_LOCALVIEWER, 1),
          RS(RS_AMBIENT, 0), RS(RS_DIFFUSEMATERIALSOURCE, 0), RS(RS_AMBIENTMATERIALSOURCE, 0),
          RS(RS_SPECULARMATERIALSOURCE, 0)}},
        {TFamily::Texture2Address, TTextureAddressSubMode_BorderColor::StaticClass(),
         {TSS(1, TSS_ADDRESSV, TADDRESS_BORDER), TSS(1, TSS_ADDRESSU, TADDRESS_BORDER), TSS(1, TSS_BORDERCOLOR, 0)}},
        {TFamily::Texture1Address, TTextureAddressSubMode_ClampV::StaticClass(),
         {TSS(0, TSS_ADDRESSV, TADDRESS_CLAMP), TSS(0, TSS_ADDRESSU, TADDRESS_WRAP)}},
        {TFamily::Texture3, TTextureStage3SubModeNo::StaticClass(),
         {TSS(2, TSS_COLOROP, TOP_DISABLE), TSS(2, TSS_ALPHAOP, TOP_DISABLE)}},
        // Without anti-aliasing asked for.
        {TFamily::Other, TOtherRenderState_WireFrame_SubMode::StaticClass(),
         {RS(RS_FILLMODE, FILL_WIREFRAME), RS(RS_MULTISAMPLEANTIALIAS, 0), RS(RS_LASTPIXEL, 0)}},
    };
    // The class name is printed on failure, since all rows share this line.
    for (const TRow& r : rows) EXPECT_EQ(Apply(r.Family, r.Class), r.Calls) << r.Class->ClassName();
}

// Every sub mode of every family, the states it sends in order (with its family's own after
// them); "SetTransform…" stands for a texture transform of any matrix.
TEST_F(CatalogueTest, EverySubModeOfTheCatalogueSendsItsRow) {
    using namespace d3d;
    // A bias other than zero makes it visible in the expected calls which filters send it. Both
    // handlers need it, as each stage has its own.
    for (TFamily f : {TFamily::Texture1Filter, TFamily::Texture2Filter})
        static_cast<ZIDRenderStateSubModeHandler_TextureFilter*>(H(f))->MipMapBias = -0.25f;
    // Never equal to a recorded call; the loop at the end puts it in place of a real transform
    // where the row expects one.
    const std::string matrix = "SetTransform…";
    auto t1 = [](uint32_t a1, uint32_t a2, uint32_t op) {
        return TCalls{TSS(0, TSS_COLORARG1, a1), TSS(0, TSS_COLORARG2, a2), TSS(0, TSS_COLOROP, op)};
    };
    // The min value serves for magnification too. With bias set the list has four calls and starts
    // with the bias, otherwise three; in the rows only the two mip-mapped filters set it.
    auto filter = [](uint32_t st, bool bias, uint32_t min, uint32_t mip) {
        TCalls c;
        if (bias) c.push_back(TSS(st, TSS_MIPMAPLODBIAS, Bits(-0.25f)));
        for (const std::string& s : {TSS(st, TSS_MINFILTER, min), TSS(st, TSS_MAGFILTER, min), TSS(st, TSS_MIPFILTER, mip)})
            c.push_back(s);
        return c;
    };
    // The second argument is fixed to the diffuse alpha, so the operation decides the source:
    // SELECTARG1 takes a1, SELECTARG2 the diffuse. With reference 128, Texture keeps a texel alpha
    // of 128 and drops 127, while TextureInverse does the opposite; together they cover each texel
    // exactly once.
    auto alpha = [](uint32_t test, uint32_t ref, uint32_t func, uint32_t a1, uint32_t op) {
        return TCalls{RS(RS_ALPHATESTENABLE, test), RS(RS_ALPHAREF, ref), RS(RS_ALPHAFUNC, func),
                      TSS(0, TSS_ALPHAARG1, a1), TSS(0, TSS_ALPHAARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, op)};
    };
    // The parameters follow the order of the calls. Always switches the depth buffer off, while
    // Always_Write leaves it on with a test that passes everywhere, because Direct3D writes no
    // depth when it is off. Greater_NotWrite really compares with greater or equal.
    auto z = [](uint32_t on, uint32_t write, uint32_t bias, uint32_t func) {
        return TCalls{RS(RS_ZENABLE, on), RS(RS_ZWRITEENABLE, write), RS(RS_ZBIAS, bias), RS(RS_ZFUNC, func)};
    };
    // The factors are sent even when blending is off, as in the Non row. For SrcAlpha_InvSrcAlpha,
    // a source alpha of 0.25 gives a quarter of the source plus three quarters of the destination;
    // 0_SrcColor multiplies the destination by the source.
    auto blend = [](uint32_t on, uint32_t src, uint32_t dest) {
        return TCalls{RS(RS_ALPHABLENDENABLE, on), RS(RS_SRCBLEND, src), RS(RS_DESTBLEND, dest)};
    };
    // TA_CURRENT is the result of stage 0, so LightMap multiplies that result by the second
    // texture and ADD adds to it. The Non row does not use this helper: it disables both
    // operations and leaves the arguments as they were.
    auto t2 = [](uint32_t a1, uint32_t op) {
        return TCalls{TSS(1, TSS_COLORARG1, a1), TSS(1, TSS_COLORARG2, TA_CURRENT), TSS(1, TSS_COLOROP, op),
                      TSS(1, TSS_ALPHAOP, TOP_DISABLE)};
    };
    // Always eight calls; only the place of the local viewer state changes. Specular sends it
    // before the ambient colour, the other light sub modes after it. Environment shows that
    // lighting can be off while normals are still normalized and the viewer is local.
    auto light = [](uint32_t normalize, uint32_t lighting, uint32_t specular, uint32_t local, bool localFirst) {
        TCalls c{RS(RS_NORMALIZENORMALS, normalize), RS(RS_LIGHTING, lighting), RS(RS_SPECULARENABLE, specular)};
        if (localFirst) c.push_back(RS(RS_LOCALVIEWER, local));
        c.push_back(RS(RS_AMBIENT, 0));
        if (!localFirst) c.push_back(RS(RS_LOCALVIEWER, local));
        // All three colours are taken from the material rather than from the vertices;
        // MCS_MATERIAL is the 0 written out in the Specular row of the previous test.
        for (uint32_t s : {RS_DIFFUSEMATERIALSOURCE, RS_AMBIENTMATERIALSOURCE, RS_SPECULARMATERIALSOURCE})
            c.push_back(RS(s, MCS_MATERIAL));
        return c;
    };
    // V comes before U, in the parameters as in the calls: ClampV is address(stage, CLAMP, WRAP).
    // BorderColor needs a third call for the colour and is therefore written out in its rows.
    auto address = [](uint32_t st, uint32_t v, uint32_t u) {
        return TCalls{TSS(st, TSS_ADDRESSV, v), TSS(st, TSS_ADDRESSU, u)};
    };
    // On stage 0 the matrix, when there is one, goes between the coordinate index and the flags,
    // for the projection as well as for the environment.
    auto tex1 = [&](uint32_t index, bool withMatrix, uint32_t flags) {
        TCalls c{TSS(0, TSS_TEXCOORDINDEX, index)};
        if (withMatrix) c.push_back(matrix);
        c.push_back(TSS(0, TSS_TEXTURETRANSFORMFLAGS, flags));
        return c;
    };
    // Stage 1: the environment ones send the matrix before the flags, the projections after.
    auto tex2 = [&](uint32_t index, int matrixAt, uint32_t flags) {
        // The index combines a generation mode in the high bits with a coordinate set in the low
        // ones, hence the "| 1" in most generated rows; the terrain shading row leaves it out and
        // so names set 0.
        TCalls c{TSS(1, TSS_TEXCOORDINDEX, index)};
        // matrixAt is 0 for no matrix, 1 for before the flags and 2 for after them; a row has four
        // calls without a matrix and five with one.
        if (matrixAt == 1) c.push_back(matrix);
        c.push_back(TSS(1, TSS_TEXTURETRANSFORMFLAGS, flags));
        if (matrixAt == 2) c.push_back(matrix);
        // Each stage 1 transform ends by setting the addressing to wrap, which belongs to the
        // Texture2Address family. The last test checks what follows from that.
        c.push_back(TSS(1, TSS_ADDRESSV, TADDRESS_WRAP));
        c.push_back(TSS(1, TSS_ADDRESSU, TADDRESS_WRAP));
        return c;
    };
    // Same shape as in the previous test, but its calls may contain the matrix placeholder.
    struct TRow {
        TFamily Family;
        TXalClassRef Class;
        TCalls Calls;
    };
    // The filter and address classes appear under two families with different stages: the stage
    // comes from the handler, not from the class. TFogSubMode_Oui and
    // TTextureFilterSubMode_Default have no row, since what they send depends on switches of their
    // handler; FogModes and FilterDefaultFollowsTheMipMapSwitches cover them. A new sub mode needs
    // a row here for each family that offers it.
    const std::vector<TRow> rows = {
        {TFamily::Texture1, TTexture1SubMode_Modulate::StaticClass(), t1(TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE)},
        {TFamily::Texture1, TTexture1SubMode_Modulate2X::StaticClass(), t1(TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE2X)},
        {TFamily::Texture1, TTexture1SubMode_ModulateSpecular::StaticClass(), t1(TA_TEXTURE, TA_SPECULAR, TOP_MODULATE)},
        {TFamily::Texture1, TTexture1SubMode_AddSigned::StaticClass(), t1(TA_TEXTURE, TA_DIFFUSE, TOP_ADDSIGNED)},
        {TFamily::Texture1, TTexture1SubMode_Add::StaticClass(), t1(TA_TEXTURE, TA_DIFFUSE, TOP_ADD)},
        {TFamily::Texture1, TTexture1SubMode_Pure::StaticClass(), t1(TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1)},
        {TFamily::Texture1, TTexture1SubMode_Diffuse::StaticClass(), t1(TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG2)},
        {TFamily::Texture1, TTexture1SubMode_Specular::StaticClass(), t1(TA_TEXTURE, TA_SPECULAR, TOP_SELECTARG2)},
        {TFamily::Texture1, TTexture1SubMode_Bump::StaticClass(),
         {TSS(0, TSS_COLOROP, TOP_BUMPENVMAP), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_CURRENT)}},
        {TFamily::Texture1, TTexture1SubMode_Aucune::StaticClass(),
         {RS(RS_TEXTUREFACTOR, 0xFFFFFFFFu), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_TFACTOR),
          TSS(0, TSS_COLOROP, TOP_SELECTARG2)}},
        {TFamily::Texture1Filter, TTextureFilterSubMode_Linear::StaticClass(), filter(0, false, TEXF_LINEAR, TEXF_NONE)},
        {TFamily::Texture1Filter, TTextureFilterSubMode_Nearest::StaticClass(), filter(0, false, TEXF_POINT, TEXF_NONE)},
        {TFamily::Texture1Filter, TTextureFilterSubMode_Linear_MipNearest::StaticClass(),
         filter(0, true, TEXF_LINEAR, TEXF_POINT)},
        {TFamily::Texture1Filter, TTextureFilterSubMode_Linear_MipLinear::StaticClass(),
         filter(0, true, TEXF_LINEAR, TEXF_LINEAR)},
        {TFamily::Texture2Filter, TTextureFilterSubMode_Linear::StaticClass(), filter(1, false, TEXF_LINEAR, TEXF_NONE)},
        {TFamily::Texture2Filter, TTextureFilterSubMode_Nearest::StaticClass(), filter(1, false, TEXF_POINT, TEXF_NONE)},
        {TFamily::Texture2Filter, TTextureFilterSubMode_Linear_MipNearest::StaticClass(),
         filter(1, true, TEXF_LINEAR, TEXF_POINT)},
        {TFamily::Texture2Filter, TTextureFilterSubMode_Linear_MipLinear::StaticClass(),
         filter(1, true, TEXF_LINEAR, TEXF_LINEAR)},
        {TFamily::Alpha, TAlphaSubMode_Non::StaticClass(), alpha(0, 0, CMP_ALWAYS, TA_TEXTURE, TOP_SELECTARG1)},
        {TFamily::Alpha, TAlphaSubMode_Texture::StaticClass(), alpha(1, 128, CMP_GREATEREQUAL, TA_TEXTURE, TOP_SELECTARG1)},
        {TFamily::Alpha, TAlphaSubMode_Texture_Seuil0::StaticClass(),
         alpha(1, 8, CMP_GREATEREQUAL, TA_TEXTURE, TOP_SELECTARG1)},
        {TFamily::Alpha, TAlphaSubMode_TextureInverse::StaticClass(), alpha(1, 128, CMP_LESS, TA_TEXTURE, TOP_SELECTARG1)},
        {TFamily::Alpha, TAlphaSubMode_Diffuse::StaticClass(), alpha(1, 1, CMP_GREATEREQUAL, TA_DIFFUSE, TOP_SELECTARG2)},
        {TFamily::Alpha, TAlphaSubMode_Modulate::StaticClass(), alpha(1, 8, CMP_GREATEREQUAL, TA_TEXTURE, TOP_MODULATE)},
        {TFamily::ZClipping, TZClippingSubMode_LessEqual_Write::StaticClass(), z(1, 1, 0, CMP_LESSEQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_LessEqual_Write_Bias::StaticClass(), z(1, 1, 2, CMP_LESSEQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_LessEqual_NotWrite::StaticClass(), z(1, 0, 0, CMP_LESSEQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_Greater_NotWrite::StaticClass(), z(1, 0, 0, CMP_GREATEREQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_Equal_NotWrite::StaticClass(), z(1, 0, 0, CMP_EQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_LessEqual_NotWrite_Bias::StaticClass(), z(1, 0, 15, CMP_LESSEQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_LessEqual_NotWrite_SmallBias::StaticClass(), z(1, 0, 1, CMP_LESSEQUAL)},
        {TFamily::ZClipping, TZClippingSubMode_Always::StaticClass(), z(0, 0, 0, CMP_ALWAYS)},
        {TFamily::ZClipping, TZClippingSubMode_Always_Write::StaticClass(), z(1, 1, 0, CMP_ALWAYS)},
        {TFamily::Blend, TBlendSubMode_Non::StaticClass(), blend(0, BLEND_ZERO, BLEND_ONE)},
        {TFamily::Blend, TBlendSubMode_SrcAlpha_1::StaticClass(), blend(1, BLEND_SRCALPHA, BLEND_ONE)},
        {TFamily::Blend, TBlendSubMode_1_1::StaticClass(), blend(1, BLEND_ONE, BLEND_ONE)},
        {TFamily::Blend, TBlendSubMode_DestColor_1::StaticClass(), blend(1, BLEND_DESTCOLOR, BLEND_ONE)},
        {TFamily::Blend, TBlendSubMode_0_SrcColor::StaticClass(), blend(1, BLEND_ZERO, BLEND_SRCCOLOR)},
        {TFamily::Blend, TBlendSubMode_0_InvSrcColor::StaticClass(), blend(1, BLEND_ZERO, BLEND_INVSRCCOLOR)},
        {TFamily::Blend, TBlendSubMode_SrcAlpha_InvSrcAlpha::StaticClass(), blend(1, BLEND_SRCALPHA, BLEND_INVSRCALPHA)},
        {TFamily::Shade, TShadeSubMode_Flat::StaticClass(), {RS(RS_SHADEMODE, SHADE_FLAT), RS(RS_DITHERENABLE, 0)}},
        {TFamily::Shade, TShadeSubMode_Gouraud::StaticClass(), {RS(RS_SHADEMODE, SHADE_GOURAUD), RS(RS_DITHERENABLE, 0)}},
        {TFamily::Texture2, TTexture2SubMode_Non::StaticClass(),
         {TSS(1, TSS_COLOROP, TOP_DISABLE), TSS(1, TSS_ALPHAOP, TOP_DISABLE)}},
        {TFamily::Texture2, TTexture2SubMode_Specular::StaticClass(), t2(TA_SPECULAR, TOP_ADD)},
        {TFamily::Texture2, TTexture2SubMode_LightMap::StaticClass(), t2(TA_TEXTURE, TOP_MODULATE)},
        {TFamily::Texture2, TTexture2SubMode_ADD::StaticClass(), t2(TA_TEXTURE, TOP_ADD)},
        {TFamily::Texture2, TTexture2SubMode_Pure::StaticClass(), t2(TA_TEXTURE, TOP_SELECTARG1)},
        {TFamily::Perspective, TTexturePerspectiveSubMode_Non::StaticClass(), {}},
        {TFamily::Perspective, TTexturePerspectiveSubMode_Oui::StaticClass(), {}},
        {TFamily::Fog, TFogSubMode_Non::StaticClass(), {RS(RS_FOGENABLE, 0), RS(RS_RANGEFOGENABLE, 0)}},
        {TFamily::Light, TLightSubMode_Diffuse::StaticClass(), light(1, 1, 0, 0, false)},
        {TFamily::Light, TLightSubMode_Specular::StaticClass(), light(1, 1, 1, 1, true)},
        {TFamily::Light, TLightSubMode_Non::StaticClass(), light(0, 0, 0, 0, false)},
        {TFamily::Light, TLightSubMode_Ambient::StaticClass(), light(1, 1, 0, 1, false)},
        {TFamily::Light, TLightSubMode_Environment::StaticClass(), light(1, 0, 0, 1, false)},
        {TFamily::Texture1Address, TTextureAddressSubMode_Wrap::StaticClass(), address(0, TADDRESS_WRAP, TADDRESS_WRAP)},
        {TFamily::Texture1Address, TTextureAddressSubMode_Clamp::StaticClass(), address(0, TADDRESS_CLAMP, TADDRESS_CLAMP)},
        {TFamily::Texture1Address, TTextureAddressSubMode_ClampV::StaticClass(), address(0, TADDRESS_CLAMP, TADDRESS_WRAP)},
        {TFamily::Texture1Address, TTextureAddressSubMode_Mirror::StaticClass(),
         address(0, TADDRESS_MIRROR, TADDRESS_MIRROR)},
        {TFamily::Texture1Address, TTextureAddressSubMode_BorderColor::StaticClass(),
         {TSS(0, TSS_ADDRESSV, TADDRESS_BORDER), TSS(0, TSS_ADDRESSU, TADDRESS_BORDER), TSS(0, TSS_BORDERCOLOR, 0)}},
        {TFamily::Texture2Address, TTextureAddressSubMode_Wrap::StaticClass(), address(1, TADDRESS_WRAP, TADDRESS_WRAP)},
        {TFamily::Texture2Address, TTextureAddressSubMode_Clamp::StaticClass(), address(1, TADDRESS_CLAMP, TADDRESS_CLAMP)},
        {TFamily::Texture2Address, TTextureAddressSubMode_ClampV::StaticClass(), address(1, TADDRESS_CLAMP, TADDRESS_WRAP)},
        {TFamily::Texture2Address, TTextureAddressSubMode_Mirror::StaticClass(),
         address(1, TADDRESS_MIRROR, TADDRESS_MIRROR)},
        {TFamily::Texture2Address, TTextureAddressSubMode_BorderColor::StaticClass(),
         {TSS(1, TSS_ADDRESSV, TADDRESS_BORDER), TSS(1, TSS_ADDRESSU, TADDRESS_BORDER), TSS(1, TSS_BORDERCOLOR, 0)}},
        {TFamily::Texture3, TTextureStage3SubModeNo::StaticClass(),
         {TSS(2, TSS_COLOROP, TOP_DISABLE), TSS(2, TSS_ALPHAOP, TOP_DISABLE)}},
        {TFamily::Other, TOtherRenderState_SubMode::StaticClass(),
         {RS(RS_FILLMODE, FILL_SOLID), RS(RS_MULTISAMPLEANTIALIAS, 0), RS(RS_LASTPIXEL, 0)}},
        {TFamily::Other, TOtherRenderState_WireFrame_SubMode::StaticClass(),
         {RS(RS_FILLMODE, FILL_WIREFRAME), RS(RS_MULTISAMPLEANTIALIAS, 0), RS(RS_LASTPIXEL, 0)}},
        {TFamily::Tex1Transform, TTex1TransformSubMode_Oui::StaticClass(), tex1(0, false, TTFF_COUNT2)},
        {TFamily::Tex1Transform, TTex1TransformSubMode_Non::StaticClass(), tex1(0, false, TTFF_DISABLE)},
        {TFamily::Tex1Transform, TTex1TransformSubMode_SphericalEnvironment::StaticClass(),
         tex1(TCI_CAMERASPACEREFLECTIONVECTOR, true, TTFF_COUNT2)},
        {TFamily::Tex1Transform, TTex1TransformSubMode_ProjectionOnTex::StaticClass(),
         tex1(TCI_CAMERASPACEPOSITION, true, TTFF_COUNT3 | TTFF_PROJECTED)},
        {TFamily::Tex1Transform, TTex1TransformSubMode_CameraSpace::StaticClass(),
         tex1(TCI_CAMERASPACEPOSITION, false, TTFF_COUNT2)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_Oui::StaticClass(), tex2(1, 0, TTFF_COUNT2)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_Non::StaticClass(), tex2(1, 0, TTFF_DISABLE)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_Tex2CoordIndex0::StaticClass(), tex2(0, 0, TTFF_DISABLE)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_SphericalEnvironment_Diffuse::StaticClass(),
         tex2(TCI_CAMERASPACENORMAL | 1, 1, TTFF_COUNT2)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_SphericalEnvironment_Specular::StaticClass(),
         tex2(TCI_CAMERASPACEREFLECTIONVECTOR | 1, 1, TTFF_COUNT2)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_ProjectionOnTex::StaticClass(),
         tex2(TCI_CAMERASPACEPOSITION | 1, 2, TTFF_COUNT3 | TTFF_PROJECTED)},
        {TFamily::Tex2Transform, TTex2TransformSubMode_ProjectionOnTexForTerrainShading::StaticClass(),
         tex2(TCI_CAMERASPACEPOSITION, 2, TTFF_COUNT2)},
    };
    // Apply resets the handler for each row, so no row depends on the one before it.
    for (const TRow& r : rows) {
        // A copy that may be altered: a transform is swapped for the placeholder only at the very
        // position where the row expects it. One sent too early or too late keeps its real text
        // and fails, and the double bound keeps the loop inside the shorter list.
        TCalls sent = Apply(r.Family, r.Class);
        // A texture transform's matrix is not this table's business: only that it is sent there.
        for (size_t i = 0; i < sent.size() && i < r.Calls.size(); ++i)
            if (r.Calls[i] == matrix && sent[i].rfind("SetTransform", 0) == 0) sent[i] = matrix;
        // Also catches missing or extra calls, which the loop above leaves alone.
        EXPECT_EQ(sent, r.Calls) << r.Class->ClassName();
    }
}

// The Default filter has no fixed states; its handler turns it into another filter according to
// its switches.
TEST_F(CatalogueTest, FilterDefaultFollowsTheMipMapSwitches) {
    using namespace d3d;
    auto* h = static_cast<ZIDRenderStateSubModeHandler_TextureFilter*>(H(TFamily::Texture1Filter));
    h->MipMap = false;
    // Without mip maps the result equals the Linear row of the table: three calls, and no bias.
    EXPECT_EQ(Apply(TFamily::Texture1Filter, TTextureFilterSubMode_Default::StaticClass()),
              (TCalls{TSS(0, TSS_MINFILTER, TEXF_LINEAR), TSS(0, TSS_MAGFILTER, TEXF_LINEAR),
                      TSS(0, TSS_MIPFILTER, TEXF_NONE)}));
    // Both switches on gives the calls of Linear_MipLinear. The switches are plain fields, and the
    // reset in Apply makes the handler choose afresh.
    h->MipMap = h->Trilinear = true;
    // Sent ahead of the filters as the bits of the float, like in the filter rows of the table.
    h->MipMapBias = -0.5f;
    EXPECT_EQ(Apply(TFamily::Texture1Filter, TTextureFilterSubMode_Default::StaticClass()),
              (TCalls{TSS(0, TSS_MIPMAPLODBIAS, Bits(-0.5f)), TSS(0, TSS_MINFILTER, TEXF_LINEAR),
                      TSS(0, TSS_MAGFILTER, TEXF_LINEAR), TSS(0, TSS_MIPFILTER, TEXF_LINEAR)}));
}

// One sub mode, TFogSubMode_Oui, sends three different lists depending on the mode set on its
// handler.
TEST_F(CatalogueTest, FogModes) {
    using namespace d3d;
    auto* h = static_cast<ZIDRenderStateSubModeHandler_Fog*>(H(TFamily::Fog));
    // These setters only store values. Had they sent anything, it would stand before RS_FOGENABLE
    // in the list that Apply returns.
    h->SetFogEnabled(true);
    h->SetFogColor(0xFF102030u);
    h->SetFogMode(FOG_LINEAR);
    // The part common to the linear and exponential modes; it goes between the parameters of the
    // mode and the table mode, which is sent last.
    const std::string tail[] = {RS(RS_FOGCOLOR, 0xFF102030u), RS(RS_RANGEFOGENABLE, 0)};
    // The start of 1 and the end of 10 are not set here; they are the values the handler starts
    // with.
    EXPECT_EQ(Apply(TFamily::Fog, TFogSubMode_Oui::StaticClass()),
              (TCalls{RS(RS_FOGENABLE, 1), RS(RS_FOGSTART, Bits(1.0f)), RS(RS_FOGEND, Bits(10.0f)), tail[0], tail[1],
                      RS(RS_FOGTABLEMODE, FOG_LINEAR)}));
    // The exponential mode sends a density instead of start and end, here the initial 0.
    h->SetFogMode(FOG_EXP);
    EXPECT_EQ(Apply(TFamily::Fog, TFogSubMode_Oui::StaticClass()),
              (TCalls{RS(RS_FOGENABLE, 1), RS(RS_FOGDENSITY, Bits(0.0f)), tail[0], tail[1],
                      RS(RS_FOGTABLEMODE, FOG_EXP)}));
    // Fog stays enabled, but without a mode neither the colour nor the range or table state is
    // sent.
    h->SetFogMode(FOG_NONE);
    EXPECT_EQ(Apply(TFamily::Fog, TFogSubMode_Oui::StaticClass()), (TCalls{RS(RS_FOGENABLE, 1)}));
}

// Fallbacks are provoked by invalidating a sub mode by hand and running the step after the
// capability test again.
TEST_F(CatalogueTest, FallbacksAndTheCapabilityLog) {
    // The Light log lists four sub modes; Ambient is referenced but never tested.
    const auto& log = H(TFamily::Light)->Log();
    EXPECT_EQ(log.size(), 2u + 4u + 1u);  // dashes, name, four lines, dashes
    // Not valid, yet the table test applies it and gets its full list of states: Apply does not
    // ask for validity.
    EXPECT_FALSE(H(TFamily::Light)->Get<TLightSubMode_Ambient>()->IsValid());

    auto* address = static_cast<ZIDRenderStateSubModeHandler_TextureAddress*>(H(TFamily::Texture1Address));
    // Fetched before the fallback, so the later comparisons are with the original Wrap object.
    ZIDRenderStateSubMode* wrap = address->Get<TTextureAddressSubMode_Wrap>();
    address->Get<TTextureAddressSubMode_Mirror>()->Invalidate();
    // This is where the replacement is made; Invalidate alone does not install it.
    address->AfterTestDeviceCaps(platform::TDeviceCaps{});
    // From now on a lookup by the Mirror class yields the Wrap object, and the default of the
    // family resolves to it too. Presets created later therefore get Wrap without knowing of the
    // change.
    EXPECT_EQ(address->Get<TTextureAddressSubMode_Mirror>(), wrap);
    EXPECT_EQ(address->DefaultSubMode(), wrap);
    EXPECT_EQ(address->Log().back(), " TextureAddressSubMode_Mirror <= TextureAddressSubMode_Wrap");
    address->ForceMirrorToWrap();  // already made: no second line
    EXPECT_EQ(address->Log().back(), " TextureAddressSubMode_Mirror <= TextureAddressSubMode_Wrap");
    // The last line alone could not reveal a repeated entry, as both would read the same;
    // comparing it with the line before does.
    EXPECT_NE(address->Log()[address->Log().size() - 2], address->Log().back());

    // Here the sub mode is reached by its index instead of its class; the check expects Linear to
    // be the one replaced, by Nearest.
    auto* filter = H(TFamily::Texture2Filter);
    filter->SubMode(0)->Invalidate();
    filter->AfterTestDeviceCaps(platform::TDeviceCaps{});
    EXPECT_EQ(filter->Get<TTextureFilterSubMode_Linear>(), filter->Get<TTextureFilterSubMode_Nearest>());

    // The replacement differs in the bias alone: 0 instead of 15, with the same comparison and
    // still no depth write.
    auto* z = H(TFamily::ZClipping);
    z->Get<TZClippingSubMode_LessEqual_NotWrite_Bias>()->Invalidate();
    z->AfterTestDeviceCaps(platform::TDeviceCaps{});
    EXPECT_EQ(z->Get<TZClippingSubMode_LessEqual_NotWrite_Bias>(), z->Get<TZClippingSubMode_LessEqual_NotWrite>());
}

// Both switches change what a handler sends for a sub mode without changing the choice of the
// caller.
TEST_F(CatalogueTest, WireFrameAndInactiveFamilies) {
    using namespace d3d;
    auto* other = static_cast<ZIDRenderStateSubModeHandler_Other*>(H(TFamily::Other));
    // Makes the solid sub mode current and empties the recorder, so that what follows comes from
    // the switch.
    Apply(TFamily::Other, TOtherRenderState_SubMode::StaticClass());
    other->SetWireFrame(true);
    // The same sub mode as before and no reset: SetWireFrame itself must make the handler send
    // again. The fill mode is the first call of the family, hence index 0.
    other->Apply(other->Get<TOtherRenderState_SubMode>());
    EXPECT_EQ(D.Take()[0], RS(RS_FILLMODE, FILL_WIREFRAME));

    auto* t1 = H(TFamily::Texture1);
    t1->Apply(t1->Get<TTexture1SubMode_Modulate>());
    t1->SetInactif(true);
    // Removes the calls of the active Modulate, and any made by SetInactif, from the count below.
    D.Take();
    t1->Apply(t1->Get<TTexture1SubMode_Modulate>());
    // While inactive, both choices come down to the same states, so the second one finds them
    // already current and sends nothing.
    t1->Apply(t1->Get<TTexture1SubMode_Add>());
    EXPECT_EQ(D.Take().size(), 4u);  // the inactive flat colour, once
    t1->SetInactif(false);
    // Modulate was also the last active choice before, but the flat colour has replaced its states
    // on the device, so its three calls must go out again.
    t1->Apply(t1->Get<TTexture1SubMode_Modulate>());
    EXPECT_EQ(D.Take().size(), 3u);
}

// Calls the handlers directly: the reset in the Apply helper would make the second Clamp go out in
// any case and prove nothing.
TEST_F(CatalogueTest, StageOneAddressingSurvivesTheTransformFamily) {
    using namespace d3d;
    auto* address = H(TFamily::Texture2Address);
    auto* transform = H(TFamily::Tex2Transform);
    address->Apply(address->Get<TTextureAddressSubMode_Clamp>());
    transform->Apply(transform->Get<TTex2TransformSubMode_ProjectionOnTex>());
    const TCalls sent = D.Take();
    // Two addressing calls, the index and the flags, the matrix, then two wrap calls: seven in
    // all. It has to be an ASSERT, as the lines below index into the list.
    ASSERT_EQ(sent.size(), 2u + 2u + 1u + 2u);
    EXPECT_EQ(sent[2], TSS(1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION | 1));
    EXPECT_EQ(sent[3], TSS(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED));
    // A search that may match only at position 0, so it tests for a prefix; the values of the
    // matrix do not matter here.
    EXPECT_EQ(sent[4].rfind("SetTransform", 0), 0u);
    // The transform has just replaced the clamp set at the start, behind the back of the
    // addressing handler.
    EXPECT_EQ(sent[6], TSS(1, TSS_ADDRESSU, TADDRESS_WRAP));
    // The same addressing choice next: it is sent again, since the transform overwrote it.
    address->Apply(address->Get<TTextureAddressSubMode_Clamp>());
    // If the addressing handler still took Clamp for current it would send nothing, and stage 1
    // would go on wrapping.
    EXPECT_EQ(D.Take(), (TCalls{TSS(1, TSS_ADDRESSV, TADDRESS_CLAMP), TSS(1, TSS_ADDRESSU, TADDRESS_CLAMP)}));
}

}  // namespace

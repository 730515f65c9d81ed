#include <gtest/gtest.h>

#include <bit>

#include "NullDeviceWrapper.h"
#include "render/core/renderstate/Catalogue.h"

namespace {

using TCalls = std::vector<std::string>;

std::string RS(uint32_t s, uint32_t v) { return "SetRenderState(" + std::to_string(s) + "," + std::to_string(v) + ")"; }
std::string TSS(uint32_t st, uint32_t s, uint32_t v) {
    return "SetTextureStageState(" + std::to_string(st) + "," + std::to_string(s) + "," + std::to_string(v) + ")";
}
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        G->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        D.Take();
    }
    void TearDown() override { XalFree(G); }
    TCatalogueHandler* H(TFamily f) { return static_cast<TCatalogueHandler*>(FamilyHandler(f)); }
    TCalls Apply(TFamily f, TXalClassRef cls) {
        TCatalogueHandler* h = H(f);
        h->Reset();
        h->Apply(h->Get(cls));
        return D.Take();
    }
    TNullDeviceWrapper D;
    TSubModeMegaGrouper* G = nullptr;
};

TEST_F(CatalogueTest, EachSubModeSendsItsStatesInOrder) {
    using namespace d3d;
    struct TRow {
        TFamily Family;
        TXalClassRef Class;
        TCalls Calls;
    };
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
    for (const TRow& r : rows) EXPECT_EQ(Apply(r.Family, r.Class), r.Calls) << r.Class->ClassName();
}

TEST_F(CatalogueTest, FilterDefaultFollowsTheMipMapSwitches) {
    using namespace d3d;
    auto* h = static_cast<ZIDRenderStateSubModeHandler_TextureFilter*>(H(TFamily::Texture1Filter));
    h->MipMap = false;
    EXPECT_EQ(Apply(TFamily::Texture1Filter, TTextureFilterSubMode_Default::StaticClass()),
              (TCalls{TSS(0, TSS_MINFILTER, TEXF_LINEAR), TSS(0, TSS_MAGFILTER, TEXF_LINEAR),
                      TSS(0, TSS_MIPFILTER, TEXF_NONE)}));
    h->MipMap = h->Trilinear = true;
    h->MipMapBias = -0.5f;
    EXPECT_EQ(Apply(TFamily::Texture1Filter, TTextureFilterSubMode_Default::StaticClass()),
              (TCalls{TSS(0, TSS_MIPMAPLODBIAS, Bits(-0.5f)), TSS(0, TSS_MINFILTER, TEXF_LINEAR),
                      TSS(0, TSS_MAGFILTER, TEXF_LINEAR), TSS(0, TSS_MIPFILTER, TEXF_LINEAR)}));
}

TEST_F(CatalogueTest, FogModes) {
    using namespace d3d;
    auto* h = static_cast<ZIDRenderStateSubModeHandler_Fog*>(H(TFamily::Fog));
    h->SetFogEnabled(true);
    h->SetFogColor(0xFF102030u);
    h->SetFogMode(FOG_LINEAR);
    const std::string tail[] = {RS(RS_FOGCOLOR, 0xFF102030u), RS(RS_RANGEFOGENABLE, 0)};
    EXPECT_EQ(Apply(TFamily::Fog, TFogSubMode_Oui::StaticClass()),
              (TCalls{RS(RS_FOGENABLE, 1), RS(RS_FOGSTART, Bits(1.0f)), RS(RS_FOGEND, Bits(10.0f)), tail[0], tail[1],
                      RS(RS_FOGTABLEMODE, FOG_LINEAR)}));
    h->SetFogMode(FOG_EXP);
    EXPECT_EQ(Apply(TFamily::Fog, TFogSubMode_Oui::StaticClass()),
              (TCalls{RS(RS_FOGENABLE, 1), RS(RS_FOGDENSITY, Bits(0.0f)), tail[0], tail[1],
                      RS(RS_FOGTABLEMODE, FOG_EXP)}));
    h->SetFogMode(FOG_NONE);
    EXPECT_EQ(Apply(TFamily::Fog, TFogSubMode_Oui::StaticClass()), (TCalls{RS(RS_FOGENABLE, 1)}));
}

TEST_F(CatalogueTest, FallbacksAndTheCapabilityLog) {
    // The Light log lists four sub modes; Ambient is referenced but never tested.
    const auto& log = H(TFamily::Light)->Log();
    EXPECT_EQ(log.size(), 2u + 4u + 1u);  // dashes, name, four lines, dashes
    EXPECT_FALSE(H(TFamily::Light)->Get<TLightSubMode_Ambient>()->IsValid());

    auto* address = static_cast<ZIDRenderStateSubModeHandler_TextureAddress*>(H(TFamily::Texture1Address));
    ZIDRenderStateSubMode* wrap = address->Get<TTextureAddressSubMode_Wrap>();
    address->Get<TTextureAddressSubMode_Mirror>()->Invalidate();
    address->AfterTestDeviceCaps(platform::TDeviceCaps{});
    EXPECT_EQ(address->Get<TTextureAddressSubMode_Mirror>(), wrap);
    EXPECT_EQ(address->DefaultSubMode(), wrap);
    EXPECT_EQ(address->Log().back(), " TextureAddressSubMode_Mirror <= TextureAddressSubMode_Wrap");
    address->ForceMirrorToWrap();  // already made: no second line
    EXPECT_EQ(address->Log().back(), " TextureAddressSubMode_Mirror <= TextureAddressSubMode_Wrap");
    EXPECT_NE(address->Log()[address->Log().size() - 2], address->Log().back());

    auto* filter = H(TFamily::Texture2Filter);
    filter->SubMode(0)->Invalidate();
    filter->AfterTestDeviceCaps(platform::TDeviceCaps{});
    EXPECT_EQ(filter->Get<TTextureFilterSubMode_Linear>(), filter->Get<TTextureFilterSubMode_Nearest>());

    auto* z = H(TFamily::ZClipping);
    z->Get<TZClippingSubMode_LessEqual_NotWrite_Bias>()->Invalidate();
    z->AfterTestDeviceCaps(platform::TDeviceCaps{});
    EXPECT_EQ(z->Get<TZClippingSubMode_LessEqual_NotWrite_Bias>(), z->Get<TZClippingSubMode_LessEqual_NotWrite>());
}

TEST_F(CatalogueTest, WireFrameAndInactiveFamilies) {
    using namespace d3d;
    auto* other = static_cast<ZIDRenderStateSubModeHandler_Other*>(H(TFamily::Other));
    Apply(TFamily::Other, TOtherRenderState_SubMode::StaticClass());
    other->SetWireFrame(true);
    other->Apply(other->Get<TOtherRenderState_SubMode>());
    EXPECT_EQ(D.Take()[0], RS(RS_FILLMODE, FILL_WIREFRAME));

    auto* t1 = H(TFamily::Texture1);
    t1->Apply(t1->Get<TTexture1SubMode_Modulate>());
    t1->SetInactif(true);
    D.Take();
    t1->Apply(t1->Get<TTexture1SubMode_Modulate>());
    t1->Apply(t1->Get<TTexture1SubMode_Add>());
    EXPECT_EQ(D.Take().size(), 4u);  // the inactive flat colour, once
    t1->SetInactif(false);
    t1->Apply(t1->Get<TTexture1SubMode_Modulate>());
    EXPECT_EQ(D.Take().size(), 3u);
}

TEST_F(CatalogueTest, StageOneAddressingSurvivesTheTransformFamily) {
    using namespace d3d;
    auto* address = H(TFamily::Texture2Address);
    auto* transform = H(TFamily::Tex2Transform);
    address->Apply(address->Get<TTextureAddressSubMode_Clamp>());
    transform->Apply(transform->Get<TTex2TransformSubMode_ProjectionOnTex>());
    const TCalls sent = D.Take();
    ASSERT_EQ(sent.size(), 2u + 2u + 1u + 2u);
    EXPECT_EQ(sent[2], TSS(1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION | 1));
    EXPECT_EQ(sent[3], TSS(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED));
    EXPECT_EQ(sent[4].rfind("SetTransform", 0), 0u);
    EXPECT_EQ(sent[6], TSS(1, TSS_ADDRESSU, TADDRESS_WRAP));
    // The same addressing choice next: it is sent again, since the transform overwrote it.
    address->Apply(address->Get<TTextureAddressSubMode_Clamp>());
    EXPECT_EQ(D.Take(), (TCalls{TSS(1, TSS_ADDRESSV, TADDRESS_CLAMP), TSS(1, TSS_ADDRESSU, TADDRESS_CLAMP)}));
}

}  // namespace

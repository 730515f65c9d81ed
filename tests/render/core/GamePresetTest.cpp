/*
 * Checks the game's render-state presets: how they are made and named, which sub-mode each holds
 * per family, and which device calls they send when applied. The fixture builds the preset
 * dictionary, the grouper and the catalogue over a recording null device. Sub-modes are compared
 * by address, since presets refer to the objects that the family handlers own. The last preset is
 * made on its first request, so several tests depend on whether it has been asked for yet.
 */
#include <gtest/gtest.h>

#include "NullDeviceWrapper.h"
#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"

namespace {

using TCalls = std::vector<std::string>;

// The start-up order: dictionary, grouper with its capability test, then the catalogue.
class GamePresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        G = XalNew<TSubModeMegaGrouper_Kardun>();
        G->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        CreateGamePresets();
        // The calls recorded during set-up are thrown away, so each test sees just what it sends
        // itself.
        D.Take();
    }
    // Release runs against the order of creation: presets first, then the grouper, then the
    // dictionary that they are registered in.
    void TearDown() override {
        ReleaseGamePresets();
        XalFree(G);
        XalFree(Dico);
    }
    // The cast is unchecked, so this may be asked only for families whose handler is a
    // TCatalogueHandler. The tests reach culling through CullingHandler instead.
    TCatalogueHandler* H(TFamily f) { return static_cast<TCatalogueHandler*>(FamilyHandler(f)); }
    ZIDRenderStateSubMode* Default(TFamily f) {
        return (f == TFamily::Culling ? CullingHandler() : FamilyHandler(f))->DefaultSubMode();
    }
    // As a member, the device wrapper is built before SetUp and destroyed after TearDown, so it is
    // there for the whole life of the presets.
    TNullDeviceWrapper D;
    TXalD3DRenderStateUseSubModeDico* Dico = nullptr;
    TSubModeMegaGrouper_Kardun* G = nullptr;
};

TEST_F(GamePresetTest, StartUpMakesSixtyEightNamedPresetsAndTheLastOnItsFirstRequest) {
    EXPECT_EQ(Dico->Count(), kGamePresetsAtStartUp);
    // Preset numbers start at 1, not 0, so the loop includes its upper bound.
    for (int32_t n = 1; n <= kGamePresetsAtStartUp; ++n) {
        TXalD3DRenderStateUseSubMode* p = GamePreset(n);
        ASSERT_NE(p, nullptr) << n;
        // The database name drops the first letter of the class name, whether T or Z:
        // TXalD3DRenderStateCiel is stored under XalD3DRenderStateCiel.
        EXPECT_EQ(p->DatabaseName(), "M3D/RENDERSTATE/" + p->ClassName().substr(1));
        EXPECT_EQ(Dico->Find(p->DatabaseName()), p);
        EXPECT_TRUE(p->Available) << p->ClassName();
    }
    EXPECT_EQ(TXalD3DRenderStateCiel::GetInstance()->DatabaseName(), "M3D/RENDERSTATE/XalD3DRenderStateCiel");
    EXPECT_EQ(ZIDGroupRenderState_LightMap_Pure::GetInstance()->DatabaseName(),
              "M3D/RENDERSTATE/IDGroupRenderState_LightMap_Pure");
    EXPECT_EQ(TXalD3DRenderState_SpecularClassique::GetInstance(), GamePreset(1));

    // Number 69 is a valid number, but looking it up does not make the preset. GetInstance does,
    // and a second request returns the same object.
    EXPECT_EQ(GamePreset(69), nullptr);
    auto* last = TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling_NoZBuffer::GetInstance();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling_NoZBuffer::GetInstance(), last);
    EXPECT_EQ(Dico->Find(last->DatabaseName()), last);
    EXPECT_TRUE(last->Available);
    // The late preset is registered like the others, which brings the dictionary from the start-up
    // count to the full count.
    EXPECT_EQ(Dico->Count(), kGamePresetCount);

    // Running the start-up again keeps the presets it made.
    TXalD3DRenderStateUseSubMode* ciel = TXalD3DRenderStateCiel::GetInstance();
    // A second run must not replace presets, because code that already holds a pointer to one
    // would be left with a stale object.
    CreateGamePresets();
    EXPECT_EQ(TXalD3DRenderStateCiel::GetInstance(), ciel);
    // Both ends of the range are checked: 0 lies below the first number and 70 above the last, and
    // each gives null.
    EXPECT_EQ(GamePreset(0), nullptr);
    EXPECT_EQ(GamePreset(70), nullptr);
}

TEST_F(GamePresetTest, RowsChooseTheirSubModesAndInheritTheRest) {
    struct TRow {
        TXalD3DRenderStateUseSubMode* Preset;
        TFamily Family;
        ZIDRenderStateSubMode* Expected;
    };
    // Each row names a preset, a family and the sub-mode expected there. Derived presets appear
    // with values of their own and with values taken from their parent, so a break in the
    // inheritance shows up as well as a wrong choice.
    const std::vector<TRow> rows = {
        {TXalD3DRenderState_SpecularWithSpecularMap::GetInstance(), TFamily::Texture1,
         H(TFamily::Texture1)->Get<TTexture1SubMode_ModulateSpecular>()},
        {TXalD3DRenderState_SphericalSpecularEnvironment::GetInstance(), TFamily::Tex2Transform,
         H(TFamily::Tex2Transform)->Get<TTex2TransformSubMode_SphericalEnvironment_Specular>()},
        // Derived rows start from their parent.
        {TXalD3DRenderStateBlend_NoBias_NoZClippingNoCulling::GetInstance(), TFamily::Blend,
         H(TFamily::Blend)->Get<TBlendSubMode_SrcAlpha_1>()},
        {TXalD3DRenderStateBlend_NoBias_NoZClippingNoCulling::GetInstance(), TFamily::ZClipping,
         H(TFamily::ZClipping)->Get<TZClippingSubMode_Always>()},
        {TXalD3DRenderStateOmbre_NoBias_NoZClippingNoCulling::GetInstance(), TFamily::Texture1Address,
         H(TFamily::Texture1Address)->Get<TTextureAddressSubMode_BorderColor>()},
        {TXalD3DRenderState_Test_ToujoursVisible_WireFrame::GetInstance(), TFamily::Other,
         H(TFamily::Other)->Get<TOtherRenderState_WireFrame_SubMode>()},
        {TXalD3DRenderState_Test_ToujoursVisible_WireFrame::GetInstance(), TFamily::Texture1,
         H(TFamily::Texture1)->Get<TTexture1SubMode_Diffuse>()},
        {TXalD3DRenderState_Test_ToujoursVisible_WireFrame::GetInstance(), TFamily::ZClipping,
         H(TFamily::ZClipping)->Get<TZClippingSubMode_Always>()},
        {ZIDGroupRenderState_LightMap_Pure_Transition::GetInstance(), TFamily::ZClipping,
         H(TFamily::ZClipping)->Get<TZClippingSubMode_Equal_NotWrite>()},
        {ZIDGroupRenderState_LightMap_Pure_Transition::GetInstance(), TFamily::Texture1Filter,
         H(TFamily::Texture1Filter)->Get<TTextureFilterSubMode_Linear>()},
        {TXalD3DRenderStateOmbreWithTerrainShadingCompensation_NoBias::GetInstance(), TFamily::Texture2Address,
         H(TFamily::Texture2Address)->Get<TTextureAddressSubMode_Clamp>()},
        {TXalD3DRenderState_BumpForReflet::GetInstance(), TFamily::Perspective,
         H(TFamily::Perspective)->Get<TTexturePerspectiveSubMode_Non>()},
        // NoFog_Culling has culling off despite its name; _Culling keeps the default.
        {TXalD3DRenderState_Alpha_LVertex_NoFog_Culling::GetInstance(), TFamily::Culling, CullingHandler()->Non()},
        {TXalD3DRenderState_Alpha_LVertex_Culling::GetInstance(), TFamily::Culling, CullingHandler()->Oui()},
        {TXalD3DRenderState_Blend_ForTerrainDebug::GetInstance(), TFamily::Culling, CullingHandler()->Oui()},
        // The lightmaps draw through the virtual perspective.
        {ZIDGroupRenderState_LightMap_AddSigned::GetInstance(), TFamily::Perspective, G->VirtualPerspective()},
        {ZIDGroupRenderState_LightMap_Pure_Transition::GetInstance(), TFamily::Perspective, G->VirtualPerspective()},
    };
    for (const TRow& r : rows) {
        // A sub-mode missing from its handler would be null and could match an empty slot in the
        // preset, so null is ruled out before the comparison.
        ASSERT_NE(r.Expected, nullptr);
        EXPECT_EQ(r.Preset->SubMode(r.Family), r.Expected) << r.Preset->ClassName() << " family " << int(r.Family);
    }

    TXalD3DRenderStateUseSubMode* withAlpha = TXalD3DRenderStateWithAlpha::GetInstance();
    // This preset chooses nothing of its own, so it must hold the default in every family, culling
    // included.
    for (int f = 0; f < int(TFamily::Count); ++f) EXPECT_EQ(withAlpha->SubMode(TFamily(f)), Default(TFamily(f))) << f;
}

TEST_F(GamePresetTest, WithAlphaSendsTheDefaults) {
    using namespace d3d;
    TXalD3DRenderStateWithAlpha::GetInstance()->Apply();
    const TCalls calls = D.Take();
    // Looks for the call anywhere in the list, so the order in which the states are sent is left
    // open.
    auto has = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); };
    // The text must match the recorder's format exactly, without spaces: rs(24, 128) gives
    // SetRenderState(24,128).
    auto rs = [](uint32_t s, uint32_t v) { return "SetRenderState(" + std::to_string(s) + "," + std::to_string(v) + ")"; };
    auto tss = [](uint32_t st, uint32_t s, uint32_t v) {
        return "SetTextureStageState(" + std::to_string(st) + "," + std::to_string(s) + "," + std::to_string(v) + ")";
    };
    EXPECT_TRUE(has(rs(15, 1)));                       // alpha test on
    EXPECT_TRUE(has(rs(24, 128)));                     // at 128
    EXPECT_TRUE(has(rs(25, CMP_GREATEREQUAL)));        // passing at or above
    EXPECT_TRUE(has(rs(9, SHADE_GOURAUD)));
    EXPECT_TRUE(has(rs(23, CMP_LESSEQUAL)));
    EXPECT_TRUE(has(rs(14, 1)));                       // depth written
    EXPECT_TRUE(has(rs(137, 1)));                      // lighting on
    EXPECT_TRUE(has(tss(0, TSS_ADDRESSU, TADDRESS_MIRROR)));
    EXPECT_TRUE(has(tss(1, TSS_ADDRESSU, TADDRESS_MIRROR)));
}

TEST_F(GamePresetTest, SwitchingToTheNoZClippingVariantSendsOnlyTheDepthAndStageOne) {
    // The first preset puts the device into a known state, and its calls are dropped. What the
    // second one sends is then the difference between the two.
    TXalD3DRenderState_Alpha_LVertex::GetInstance()->Apply();
    D.Take();
    TXalD3DRenderState_Alpha_LVertex_NoZClipping::GetInstance()->Apply();
    for (const std::string& c : D.Take()) {
        // Finding the text at position 0 makes this a prefix test. The comma after the number
        // keeps state 7 from also matching states such as 70.
        const bool stageOne = c.rfind("SetTextureStageState(1,", 0) == 0;
        const bool depth = c.rfind("SetRenderState(7,", 0) == 0 || c.rfind("SetRenderState(14,", 0) == 0 ||
                           c.rfind("SetRenderState(23,", 0) == 0 || c.rfind("SetRenderState(47,", 0) == 0;
        EXPECT_TRUE(stageOne || depth) << c;
    }

}

TEST_F(GamePresetTest, MirrorForcedToWrapReachesOnlyThePresetMadeOnRequest) {
    ZIDRenderStateSubMode* mirror = H(TFamily::Texture1Address)->Get<TTextureAddressSubMode_Mirror>();
    ZIDRenderStateSubMode* wrap = H(TFamily::Texture1Address)->Get<TTextureAddressSubMode_Wrap>();
    // The switch comes after the start-up, when the presets made there have already picked mirror
    // and keep it. The last preset picks its sub-modes on the request below and so gets wrap.
    // Asking for it before this line would give it mirror too.
    G->Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap();
    EXPECT_EQ(TXalD3DRenderStateWithAlpha::GetInstance()->SubMode(TFamily::Texture1Address), mirror);
    EXPECT_EQ(TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling_NoZBuffer::GetInstance()->SubMode(
                  TFamily::Texture1Address),
              wrap);
}

// The render states as the 3D base makes them (preset dictionary, the game's grouper and its
// presets, the caches of objects to render), and their release.
TEST(GamePresetSteps, TheRenderStatesAreMadeAndReleased) {
    TNullDeviceWrapper d;
    // The pointers are not kept: these objects are reached through global accessors such as
    // RenderStateDico and SubModeMegaGrouper, and the release call below finds them without being
    // given any.
    XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    XalNew<TSubModeMegaGrouper_Kardun>()->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
    CreateGamePresets();
    XalNew<TObjetARendreCacheDico>();
    ASSERT_NE(RenderStateDico(), nullptr);
    EXPECT_NE(dynamic_cast<TSubModeMegaGrouper_Kardun*>(SubModeMegaGrouper()), nullptr);
    EXPECT_EQ(RenderStateDico()->Count(), kGamePresetsAtStartUp);
    EXPECT_NE(ObjetARendreCacheDico(), nullptr);

    // One call has to take down the dictionary, the grouper, the presets and the object caches,
    // while the device wrapper d is still alive. Afterwards the accessors return null rather than
    // a stale pointer, and so does a preset lookup.
    ReleaseRenderStateServices();
    EXPECT_EQ(RenderStateDico(), nullptr);
    EXPECT_EQ(SubModeMegaGrouper(), nullptr);
    EXPECT_EQ(ObjetARendreCacheDico(), nullptr);
    EXPECT_EQ(GamePreset(1), nullptr);
}

}  // namespace

/*
 * Checks the graphic configuration and its parts: defaults, correction of loaded values, texture
 * format replacement, saving and loading, and filling from a video preset. Objects are made
 * directly with XalNew or loaded from text, and most are freed by the test itself. The pixel
 * formats are different: they are global entries shared by every configuration, so a switch set
 * through one object can be seen through the table. The device is simulated by the fixture's
 * capability maps, which tests change between queries.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/graphics/GraphicSettingsFixture.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/modules/QuitGame.h"
#include "foundation/containers/NewList.h"

namespace {

using OptionGraphicTest = GraphicSettingsFixture;

// A null chain gives an empty list, so a chain that was not made fails the comparison instead of
// crashing. The order is kept because it is the order in which replacements are tried.
std::vector<std::string> Names(TNewList* chain) {
    std::vector<std::string> r;
    for (int i = 0; chain && i < chain->GetCount(); ++i)
        r.push_back(static_cast<TD3DPixelFormatInfo*>(chain->GetItem(i))->DirectXName);
    return r;
}

TEST_F(OptionGraphicTest, NewConfigurationHoldsTheDefaultsAndBecomesCurrentDetail) {
    auto* g = XalNew<TOptionGraphic_General>();
    // Creating a configuration is enough to make its detail part the current one; no separate call
    // is needed.
    EXPECT_EQ(CurrentGraphicDetail(), g->OptionGraphic_Detail);
    EXPECT_EQ(g->GetResolution()->Width(), 1024);
    EXPECT_EQ(g->GetResolution()->BitDepth(), 32);
    EXPECT_FALSE(g->GetResolution()->Windowed());
    EXPECT_FLOAT_EQ(g->GammaValue, 0.5f);
    EXPECT_TRUE(g->OptionGraphic_Detail->UseMipMap);
    EXPECT_FLOAT_EQ(g->OptionGraphic_Detail->MipMapBias, -0.5f);
    EXPECT_EQ(g->OptionGraphic_Detail->LodASEMax, 2);
    // The texture share is what the two buffer shares leave over: 1 - 0.25 - 0.1 = 0.65.
    EXPECT_FLOAT_EQ(g->OptionGraphic_Divers->GetPropVideoMemoryForTextures(), 0.65f);
    EXPECT_EQ(Names(g->OptionGraphic_Compatibility->DXT1CompatibilityChain),
              (std::vector<std::string>{"A1R5G5B5", "A4R4G4B4", "A8R8G8B8"}));
    ASSERT_NE(g->OptionGraphic_Compatibility->DoNotUseTextureFormats, nullptr);
    // Every part goes with the tree, the compatibility rules and a replaced mode included.
    g->SetResolution(XalNew<TXalDirectXResolution>(800, 600, 16, true, false, 0));
    // The values are the device's largest texture width, its largest height and whether it can do
    // bump textures. The view is made here so that freeing the tree has one to release.
    g->OptionGraphic_Compatibility->CreateCompatibilityCaps({2048, 2048, true});
    XalFree(g);
    // Freeing the configuration must also clear the global pointer, or it would refer to a deleted
    // part.
    EXPECT_EQ(CurrentGraphicDetail(), nullptr);
}

TEST_F(OptionGraphicTest, MissingPartsAndPartialChainsGetTheirDefaults) {
    auto* g = Load<TOptionGraphic_General>(
        "object G : TOptionGraphic_General GammaValue = 0.7 "
        "  OptionGraphic_Detail = object : TOptionGraphic_Config UseMipMap = TRUE end end");
    ASSERT_NE(g, nullptr);
    // The text gives only the detail part, so these two have to be created after loading.
    ASSERT_NE(g->OptionGraphic_Divers, nullptr);
    ASSERT_NE(g->OptionGraphic_Compatibility, nullptr);
    EXPECT_EQ(g->OptionGraphic_Divers->DynamicLightMaxCount, 4);
    EXPECT_EQ(Names(g->OptionGraphic_Compatibility->A8R8G8B8CompatibilityChain),
              (std::vector<std::string>{"A4R4G4B4", "A1R5G5B5"}));
    // Filling in the missing parts must not reset a value the text did give.
    EXPECT_FLOAT_EQ(g->GammaValue, 0.7f);
    XalFree(g);

    auto* c = Load<TOptionGraphic_Compatibility>(
        "object C : TOptionGraphic_Compatibility "
        "  DXT1CompatibilityChain = [XalD3DFormat/XalD3DFMT_A8R8G8B8] "
        "  DXT3CompatibilityChain = [XalD3DFormat/XalD3DFMT_A8R8G8B8] "
        "  DoNotUseTextureFormats = [XalD3DFormat/XalD3DFMT_R5G6B5] end");
    ASSERT_NE(c, nullptr);
    // The text named only A8R8G8B8 for this chain. The other two defaults are added in front of
    // it, so the result has the default order and holds no format twice.
    EXPECT_EQ(Names(c->DXT1CompatibilityChain), (std::vector<std::string>{"A1R5G5B5", "A4R4G4B4", "A8R8G8B8"}));
    EXPECT_EQ(Names(c->DXT3CompatibilityChain), (std::vector<std::string>{"A4R4G4B4", "A8R8G8B8"}));
    // This chain and the next are absent from the text and get their defaults. The second one
    // holds its own format, A1R5G5B5.
    EXPECT_EQ(Names(c->A4RAG4B4CompatibilityChain), (std::vector<std::string>{"A8R8G8B8"}));
    EXPECT_EQ(Names(c->A1R5GB5CompatibilityChain), (std::vector<std::string>{"A1R5G5B5"}));
    // Listing a format as not to be used sets the switch on the global format entry, not on this
    // object.
    EXPECT_TRUE(D3DFMT_R5G6B5()->FormatDisabledByUser);
    XalFree(c);
    // Missing or partial data is completed silently; no dialog is due for it.
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

// Each field gets a value below what it accepts and must come back with a usable one.
TEST_F(OptionGraphicTest, OutOfRangeValuesAreCorrectedAfterLoading) {
    auto* g = Load<TOptionGraphic_General>(
        "object G : TOptionGraphic_General "
        "  OptionGraphic_Detail = object : TOptionGraphic_Config RenderTargetRefletPrecision = 0 end "
        "  OptionGraphic_Divers = object : TOptionGraphic_Divers OmbreRenderTargetWidth = 16 OmbreRenderTargetBitDepth = 8 "
        "    DynamicLightMaxCount = 0 OmbreRenderTargetCount = 0 TerrainGenShadowResolution = 0 "
        "    NBTentativeChangementResolution = -2 SizeCacheVertexAndIndex = 100 end "
        "  OptionGraphic_Compatibility = object : TOptionGraphic_Compatibility ForceMaxTextureWidth = 2 "
        "    ForceMaxTextureHeight = 3 ForceMaxVideoMemory = 1000 end end");
    ASSERT_NE(g, nullptr);
    const TOptionGraphic_Divers* d = g->OptionGraphic_Divers;
    const TOptionGraphic_Compatibility* c = g->OptionGraphic_Compatibility;
    // One row per field, with its name as the failure message. Got is read after loading, so
    // correction is part of the load. For example a shadow width of 16 becomes 512, and a light
    // count of 0 becomes 4, the same number a missing part gets.
    const struct {
        const char* Field;
        // A 64-bit type holds every field of the table, whatever its own integer type.
        int64_t Got, Want;
    } cases[] = {
        {"ForceMaxTextureWidth", c->ForceMaxTextureWidth, 16777216},
        {"ForceMaxTextureHeight", c->ForceMaxTextureHeight, 16777216},
        {"ForceMaxVideoMemory", c->ForceMaxVideoMemory, 1000000000},
        {"OmbreRenderTargetWidth", d->OmbreRenderTargetWidth, 512},
        {"OmbreRenderTargetBitDepth", d->OmbreRenderTargetBitDepth, 32},
        {"DynamicLightMaxCount", d->DynamicLightMaxCount, 4},
        {"OmbreRenderTargetCount", d->OmbreRenderTargetCount, 4},
        {"TerrainGenShadowResolution", d->TerrainGenShadowResolution, 512},
        {"NBTentativeChangementResolution", d->NBTentativeChangementResolution, 1},
        {"SizeCacheVertexAndIndex", d->SizeCacheVertexAndIndex, 4194304},
        {"RenderTargetRefletPrecision", g->OptionGraphic_Detail->RenderTargetRefletPrecision, 512},
    };
    for (const auto& k : cases) EXPECT_EQ(k.Got, k.Want) << k.Field;
    XalFree(g);
}

TEST_F(OptionGraphicTest, MemorySharesAlwaysLeaveTexturesAPositiveShare) {
    // The two shares are judged together. 0.9 + 0.5 is over 1, and 0.5 + 0.5 leaves nothing for
    // textures, so both return to 0.25 and 0.1. In the third row the good 0.2 is given up along
    // with the bad -0.5. Only 0.3 + 0.2 is kept, leaving 0.5.
    const struct {
        const char* Shares;
        float VB, IB, Textures;
    } cases[] = {
        {"PropVideoMemoryForVB = 0 PropVideoMemoryForIB = 0", 0.25f, 0.1f, 0.65f},
        {"PropVideoMemoryForVB = 0.9 PropVideoMemoryForIB = 0.5", 0.25f, 0.1f, 0.65f},
        {"PropVideoMemoryForVB = -0.5 PropVideoMemoryForIB = 0.2", 0.25f, 0.1f, 0.65f},
        {"PropVideoMemoryForVB = 0.5 PropVideoMemoryForIB = 0.5", 0.25f, 0.1f, 0.65f},
        {"PropVideoMemoryForVB = 0.3 PropVideoMemoryForIB = 0.2", 0.3f, 0.2f, 0.5f},
    };
    for (const auto& k : cases) {
        // The rows share the same checks, so the trace tells which one failed.
        SCOPED_TRACE(k.Shares);
        auto* d = Load<TOptionGraphic_Divers>(std::string("object D : TOptionGraphic_Divers ") + k.Shares + " end");
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->PropVideoMemoryForVB, k.VB);
        EXPECT_FLOAT_EQ(d->PropVideoMemoryForIB, k.IB);
        // The share comes from float subtraction, so it is compared within a small tolerance.
        EXPECT_NEAR(d->GetPropVideoMemoryForTextures(), k.Textures, 1e-6);
        XalFree(d);
    }
}

TEST_F(OptionGraphicTest, BadModeFieldsShowOneBoxEachAndTakeTheirDefaults) {
    // Only the depth is bad: 24 is neither 16 nor 32. It becomes 32 with one message, and the
    // valid size of 800 is kept.
    auto* r = Load<TXalDirectXResolution>("object R : TXalDirectXResolution Width = 800 Height = 600 BitDepth = 24 end");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(DialogTexts(), (std::vector<std::string>{"[R][TXalDirectXResolution]BitDepth doit etre egale a 16 ou 32"}));
    EXPECT_EQ(r->BitDepth(), 32);
    EXPECT_EQ(r->Width(), 800);
    XalFree(r);

    // Without this the first message would still be in the list compared below.
    FDialogs.Headless.ClearShown();
    // Zero is refused just like a negative number. Both sizes are replaced, with one message each
    // in the order width, height, while the valid depth of 16 stays.
    r = Load<TXalDirectXResolution>("object R : TXalDirectXResolution Width = 0 Height = -5 BitDepth = 16 end");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(DialogTexts(), (std::vector<std::string>{
                                 "[R][TXalDirectXResolution] Width [0] doit etre superieur ou egale a 0",
                                 "[R][TXalDirectXResolution] Height [-5] doit etre superieur ou egale a 0"}));
    EXPECT_EQ(r->Width(), 1024);
    EXPECT_EQ(r->Height(), 768);
    EXPECT_EQ(r->BitDepth(), 16);
    XalFree(r);
}

TEST_F(OptionGraphicTest, MissingTextureFormatsMapToTheFirstSupportedOfTheirChain) {
    auto* c = XalNew<TOptionGraphic_Compatibility>();
    // A card without DXT1 but with A1R5G5B5, A8R8G8B8 and DXT3; nothing of A4R4G4B4's chain.
    FCaps.Textures = {{25, true}, {MakeFourCC("DXT3"), true}};
    // Making the view also fills in ReplacementFormatForTexture on the global format entries,
    // which is what the next checks read.
    c->CreateCompatibilityCaps({4096, 1024, false});
    // The chain of DXT1 starts with A1R5G5B5, and the device accepts that, so the search ends at
    // once.
    EXPECT_EQ(D3DFMT_DXT1()->ReplacementFormatForTexture, D3DFMT_A1R5G5B5());
    // A supported format is its own replacement, so users of the table need no separate case for
    // it.
    EXPECT_EQ(D3DFMT_DXT3()->ReplacementFormatForTexture, D3DFMT_DXT3());
    // The chain is A4R4G4B4, then A1R5G5B5. The device does not accept the first, so the second is
    // taken.
    EXPECT_EQ(D3DFMT_A8R8G8B8()->ReplacementFormatForTexture, D3DFMT_A1R5G5B5());
    // Its chain holds only A8R8G8B8, which the device lacks too. The result is null, which code
    // reading this field has to expect.
    EXPECT_EQ(D3DFMT_A4R4G4B4()->ReplacementFormatForTexture, nullptr);
    EXPECT_EQ(std::count(FDebug.begin(), FDebug.end(), "Compatibility texture : DXT1 mapped to A1R5G5B5"), 1);
    // Only a change to another format is logged: not DXT3, which stays itself, nor A4R4G4B4, which
    // found nothing.
    EXPECT_EQ(FDebug.size(), 2u);  // DXT1 and A8R8G8B8

    // The view: the smaller of the device's and the forced limits; bump and render targets.
    c->ForceMaxTextureWidth = 2048;
    // The forced width was set after the view was made and still counts: the smaller of 4096 and
    // 2048 is 2048. The height stays at the device's 1024.
    TCompatibilityCaps* caps = c->GetCompatibilityCaps();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->GetInfoMaxTextureWidth(), 2048);
    EXPECT_EQ(caps->GetInfoMaxTextureHeight(), 1024);
    EXPECT_FALSE(caps->GetInfoIsBumpAllowed());
    // No render target format has been accepted so far. One accepted code, added below, is enough
    // to change the answer.
    EXPECT_FALSE(caps->GetInfoIsRenderTargetsAllowed());

    // A new device answers afresh; the previous view is replaced.
    FCaps.Textures[MakeFourCC("DXT1")] = true;
    FCaps.Targets[23] = true;
    // Calling it again must ask the device anew. An answer kept from the first call would still
    // map DXT1 to A1R5G5B5.
    c->CreateCompatibilityCaps({4096, 4096, true});
    EXPECT_EQ(D3DFMT_DXT1()->ReplacementFormatForTexture, D3DFMT_DXT1());
    EXPECT_TRUE(c->GetCompatibilityCaps()->GetInfoIsRenderTargetsAllowed());
    EXPECT_TRUE(c->GetCompatibilityCaps()->GetInfoIsBumpAllowed());
    // The user's switches override what the device can do, and they act on the existing view
    // without making it again.
    c->DoNotUseRenderTargets = c->DoNotUseBumpTextures = true;
    EXPECT_FALSE(c->GetCompatibilityCaps()->GetInfoIsRenderTargetsAllowed());
    EXPECT_FALSE(c->GetCompatibilityCaps()->GetInfoIsBumpAllowed());
    c->FreeCompatibilityCaps();
    // After the release the getter answers null and does not make a new view.
    EXPECT_EQ(c->GetCompatibilityCaps(), nullptr);
    XalFree(c);
}

TEST_F(OptionGraphicTest, SixteenBitSwitchDisablesAndRestoresTheThirtyTwoBitFormats) {
    auto* c = XalNew<TOptionGraphic_Compatibility>();
    // The device accepts both 32-bit formats throughout, so any change in the answers below comes
    // from the switch alone.
    FCaps.Textures = {{21, true}, {22, true}};
    c->SetForce16BitInsteadOf32Bit(true);
    EXPECT_FALSE(D3DFMT_A8R8G8B8()->IsSupportedAsTexture());
    EXPECT_FALSE(D3DFMT_X8R8G8B8()->IsSupportedAsTexture());
    // Switching back must also drop the answers remembered while the formats were disabled.
    c->SetForce16BitInsteadOf32Bit(false);
    EXPECT_TRUE(D3DFMT_A8R8G8B8()->IsSupportedAsTexture());
    EXPECT_TRUE(D3DFMT_X8R8G8B8()->IsSupportedAsTexture());
    XalFree(c);
}

TEST_F(OptionGraphicTest, SavedConfigurationLoadsBackAsTheCurrentOne) {
    auto* g = XalNew<TOptionGraphic_General>();
    // The values differ from the defaults, so finding them again proves that they went through the
    // file. The default light count, for instance, is 4.
    g->OptionGraphic_Divers->DynamicLightMaxCount = 7;
    g->OptionGraphic_Detail->LodASEMin = 3;
    g->OptionGraphic_Compatibility->ForceMaxTextureWidth = 512;
    // Adds to the list only. The matching switch on the format entry is checked after loading.
    g->OptionGraphic_Compatibility->DoNotUseTextureFormats->Add(D3DFMT_A4R4G4B4());
    g->SetResolution(XalNew<TXalDirectXResolution>(800, 600, 16, true, false, 0));
    ASSERT_TRUE(SaveGraphicConfig(g));
    // The first configuration is gone before the load, so nothing below can be read from it by
    // mistake.
    XalFree(g);
    // The switch sits on a global entry that survives the configuration. Clearing it here means
    // that the true value at the end can only come from loading.
    D3DFMT_A4R4G4B4()->FormatDisabledByUser = false;

    ASSERT_TRUE(LoadGraphicConfig());
    // The loaded configuration belongs to the global and is released by the fixture, so the test
    // must not free it.
    TOptionGraphic_General* l = CurrentGraphicConfig();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(CurrentGraphicDetail(), l->OptionGraphic_Detail);
    EXPECT_EQ(l->OptionGraphic_Divers->DynamicLightMaxCount, 7);
    EXPECT_EQ(l->OptionGraphic_Detail->LodASEMin, 3);
    EXPECT_EQ(l->OptionGraphic_Compatibility->ForceMaxTextureWidth, 512);
    EXPECT_EQ(l->GetResolution()->Width(), 800);
    EXPECT_TRUE(l->GetResolution()->Windowed());
    // The file already held the full chain; completing it with defaults on load must not add
    // entries twice.
    EXPECT_EQ(Names(l->OptionGraphic_Compatibility->DXT1CompatibilityChain),
              (std::vector<std::string>{"A1R5G5B5", "A4R4G4B4", "A8R8G8B8"}));
    EXPECT_TRUE(D3DFMT_A4R4G4B4()->FormatDisabledByUser);
}

// A preset whose levels are all own copies, so the test sets each topic directly.
TOptionGraphicForFormDetail* OwnPreset() {
    auto* p = XalNew<TOptionGraphicForFormDetail>();
    p->Name = "Mine";
    // This must be set before asking for the custom settings: while it is false the preset answers
    // with a shared level, and edits would land there.
    p->UseCustom = true;
    TOptionGraphicForFormCustom* c = p->GetOptionGraphicForFormCustom();
    // The same rule one level down: with these four set, each topic getter gives an object private
    // to this preset.
    c->TerrainAndWaterUseCustom = c->ModelsUseCustom = c->TextureUseCustom = c->LightingUseCustom = true;
    // The caller owns the preset and frees it.
    return p;
}

// Sets a few preset topics and checks the switches derived from them, including some that the
// preset does not name directly.
TEST_F(OptionGraphicTest, PresetFillsTheRenderingSwitches) {
    TOptionGraphicForFormDetail* p = OwnPreset();
    TOptionGraphicForFormCustom* c = p->GetOptionGraphicForFormCustom();
    c->TrilinearFiltering = true;
    c->GetTerrainAndWater()->TransparentWater = true;
    c->GetTerrainAndWater()->WaterReflections = true;
    c->GetModels()->ModelQualityDegrade = 2;
    c->GetTexture()->TextureDegrade = 1;
    c->GetLighting()->UseSpecular = true;
    auto* cfg = XalNew<TOptionGraphic_Config>();
    // Reads the preset through its getters, so the levels must be complete before this call; later
    // changes to the preset would need another call.
    cfg->FillFromVideoPreset(p);
    EXPECT_TRUE(cfg->UseTrilinear);
    EXPECT_TRUE(cfg->MerTransparente);
    EXPECT_FALSE(cfg->RefletMer);
    // Water reflections turn on this switch and leave RefletMer off, so the two are not
    // interchangeable.
    EXPECT_TRUE(cfg->Reflet3D);
    EXPECT_FALSE(cfg->Parquet);
    EXPECT_EQ(cfg->ParquetLodMin, 4);
    // A model degrade of 2 moves the range of model detail levels to 2 through 5. A new
    // configuration has a maximum of 2.
    EXPECT_EQ(cfg->LodASEMin, 2);
    EXPECT_EQ(cfg->LodASEMax, 5);
    EXPECT_EQ(cfg->LightMapIndex, 1);
    EXPECT_EQ(cfg->NbMipMapToDelete, 1);
    // Replaces the -0.5 that a new configuration starts with.
    EXPECT_FLOAT_EQ(cfg->MipMapBias, -0.2f);
    EXPECT_FLOAT_EQ(cfg->LodFactor, 0.0f);
    EXPECT_TRUE(cfg->UseSpecularMap);
    EXPECT_EQ(cfg->RenderTargetRefletPrecision, 512);
    XalFree(cfg);
    XalFree(p);
}

TEST_F(OptionGraphicTest, ShadowQualitySetsTheShadowMapSizeAndCount) {
    const struct {
        // Q is a degrade, so 0 is the best quality: one map of 1024. Step 1 halves the size but
        // uses two maps, and step 2 keeps 512 with a single map. The count therefore does not
        // simply fall with quality.
        int Q, Width, Count;
    } cases[] = {{0, 1024, 1}, {1, 512, 2}, {2, 512, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Q);
        TOptionGraphicForFormDetail* p = OwnPreset();
        TOptionGraphicForFormCustom* c = p->GetOptionGraphicForFormCustom();
        c->AnimatedMouseCursors = true;
        c->AllowBigMouseCursors = true;
        TOptionGraphicForFormLighting* l = c->GetLighting();
        l->ShadowQualityDegrade = k.Q;
        // Passed on unchanged as the largest number of dynamic lights, whatever the shadow
        // quality.
        l->DynamicLightCount = 6;
        l->TrueShadows = true;
        l->UseDynamicShadows = true;
        auto* d = XalNew<TOptionGraphic_Divers>();
        // A value other than the default 0.25, so that the last check can tell an untouched field
        // from one that was reset.
        d->PropVideoMemoryForVB = 0.3f;
        d->FillFromVideoPreset(p);
        EXPECT_EQ(d->OmbreRenderTargetWidth, k.Width);
        EXPECT_EQ(d->OmbreRenderTargetCount, k.Count);
        EXPECT_EQ(d->DynamicLightMaxCount, 6);
        // The meaning is turned round: the preset allows animated cursors, while the configuration
        // stores that they are not to be used.
        EXPECT_FALSE(d->DoNotUseMouseCursorAnimation);
        EXPECT_TRUE(d->Cursors64x64Allowed);
        EXPECT_TRUE(d->UseInShadowAttenuation);
        EXPECT_FALSE(d->OmbreFade);
        EXPECT_TRUE(d->OmbresPerso && d->OmbresBatimentsUseDynamic);
        EXPECT_EQ(d->TerrainGenShadowResolution, 128);
        EXPECT_FLOAT_EQ(d->PropVideoMemoryForVB, 0.3f);  // not a preset's to decide
        XalFree(d);
        XalFree(p);
    }
}

TEST_F(OptionGraphicTest, PixelFormatTableAnswersByCodeAndName) {
    TD3DPixelFormatDico* dico = D3DPixelFormatDico();
    // An unknown code gives a placeholder entry and not null, so callers can read the result
    // without a check.
    EXPECT_EQ(dico->GetByCode(999)->DirectXName, "UNKNOWN");
    EXPECT_EQ(dico->GetByCode(999)->BitCount, 0);
    // The code is the four letters stored as bytes, lowest first: 0x44 is D, 0x58 is X, 0x54 is T
    // and 0x31 is the digit 1.
    EXPECT_EQ(dico->GetByName("DXT1")->DirectXCode, 0x31545844u);
    // For this compressed format the count is for a block of 4 by 4 pixels, not for one pixel.
    EXPECT_EQ(dico->GetByName("DXT3")->BitCount, 128);
    EXPECT_TRUE(dico->GetByCode(77)->IsZStencil);
    EXPECT_EQ(dico->All().size(), 36u);
    // The database and the table give the same object, so a format named by its path in a settings
    // text is the very entry the table holds.
    EXPECT_EQ(FDb->FindObject("XalD3DFormat/XalD3DFMT_V8U8"), dico->GetByName("V8U8"));
    // The user's switch hides a texture format, never a render target.
    FCaps.Textures[21] = FCaps.Targets[21] = true;
    // The device accepts this format for both uses, so the two different answers below come from
    // the user's switch.
    D3DFMT_A8R8G8B8()->FormatDisabledByUser = true;
    EXPECT_FALSE(D3DFMT_A8R8G8B8()->IsSupportedAsTexture());
    EXPECT_TRUE(D3DFMT_A8R8G8B8()->IsSupportedAsRenderTarget());
    // Answers are kept until invalidated.
    FCaps.Targets.clear();
    // The device has just lost all its render targets, yet the earlier answer is repeated because
    // it was remembered.
    EXPECT_TRUE(D3DFMT_A8R8G8B8()->IsSupportedAsRenderTarget());
    // Needed after any change of device; only then is the new, negative answer seen.
    dico->InvalidateAll();
    EXPECT_FALSE(D3DFMT_A8R8G8B8()->IsSupportedAsRenderTarget());
}

}  // namespace

namespace {

// A user file whose format chain holds a number, as a hand edit makes it: the chain only refers
// to the named formats, so the value is refused (it has no owner) and the defaults stand. The
// configuration then maps its formats and goes through the option window's save and the quit
// path's save after the load that read it is over.
TEST_F(OptionGraphicTest, AValueInAFormatChainIsRefusedAndTheConfigurationStillMapsAndSaves) {
    // Written straight into the user file, so it is read through the same path as a real one. The
    // other four chains are given as well, which leaves the first as the only one in question.
    FStore.User[kGraphicConfigFile] =
        "object G : TOptionGraphic_General OptionGraphic_Compatibility = object : TOptionGraphic_Compatibility "
        "DXT1CompatibilityChain = [5] DXT3CompatibilityChain = [XalD3DFormat/XalD3DFMT_A8R8G8B8] "
        "A8R8G8B8CompatibilityChain = [XalD3DFormat/XalD3DFMT_A4R4G4B4] "
        "A4RAG4B4CompatibilityChain = [XalD3DFormat/XalD3DFMT_A8R8G8B8] "
        "A1R5GB5CompatibilityChain = [XalD3DFormat/XalD3DFMT_A1R5G5B5] end end";
    // One bad value does not make the load fail; the rest of the configuration is still used.
    ASSERT_TRUE(LoadGraphicConfig());
    TOptionGraphic_General* g = CurrentGraphicConfig();
    ASSERT_TRUE(g && g->OptionGraphic_Compatibility);
    EXPECT_EQ(Names(g->OptionGraphic_Compatibility->DXT1CompatibilityChain),
              (std::vector<std::string>{"A1R5G5B5", "A4R4G4B4", "A8R8G8B8"}));
    const std::vector<std::string> shown = DialogTexts();
    // One message for one bad value. It must name both the value and the chain, so that the user
    // can find the place in the file.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("[5]"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("DXT1CompatibilityChain"), std::string::npos) << shown[0];

    // Walks all the chains, so an entry left over from the refused number would be met here.
    g->OptionGraphic_Compatibility->CreateCompatibilityCaps({2048, 2048, true});
    ASSERT_TRUE(SaveGraphicConfig(g));
    // The saved text must hold formats by name. This one also belongs to the default chain that
    // took the place of the number.
    EXPECT_NE(FStore.User[kGraphicConfigFile].find("XalD3DFMT_A4R4G4B4"), std::string::npos)
        << FStore.User[kGraphicConfigFile];

    // The quit path stores the video settings too, so they have to be loaded before the hook is
    // called.
    TMainOptionGraphicStaticInformation::LoadVideoSettings();
    InstallGraphicSettingsQuitHook();
    // Taken after the save above, so the final comparison counts only what the quit hook writes.
    const int writes = FStore.Writes;
    QuitHooks().StoreGraphicSettings(true);
    // The hook is global and the fixture does not reset it, so it is cleared here to keep it out
    // of later tests.
    QuitHooks().StoreGraphicSettings = nullptr;
    // Exactly one more user file is written; debug copies are not part of this count.
    EXPECT_EQ(FStore.Writes, writes + 1);
}

}  // namespace

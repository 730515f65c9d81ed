/*
 * Keeps settings for shadows, dynamic lights, cursors and the split of video memory, and makes
 * loaded values usable. The constructor and XalLoaded both end in NormaliseMemoryShares, which
 * derives the texture share from the two buffer shares. FillFromVideoPreset then sets the shadow,
 * light and cursor fields from a preset and leaves the memory shares alone.
 */
#include "app/graphics/OptionGraphic_Divers.h"

#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphic_Divers)
void TOptionGraphic_Divers::BindProperties(TPropertyBinder<TOptionGraphic_Divers>& b) {
    using C = TOptionGraphic_Divers;
    b.prop("DoNotUseMouseCursorAnimation", &C::DoNotUseMouseCursorAnimation);
    b.prop("NoClippingOmbre", &C::NoClippingOmbre);
    b.prop("OmbresPerso", &C::OmbresPerso);
    b.prop("OmbresBatiments", &C::OmbresBatiments);
    b.prop("OmbresPersoUseDynamic", &C::OmbresPersoUseDynamic);
    b.prop("OmbresBatimentsUseDynamic", &C::OmbresBatimentsUseDynamic);
    b.prop("OmbreRenderTargetCount", &C::OmbreRenderTargetCount);
    b.prop("OmbreRenderTargetWidth", &C::OmbreRenderTargetWidth);
    b.prop("OmbreRenderTargetBitDepth", &C::OmbreRenderTargetBitDepth);
    b.prop("OmbreFade", &C::OmbreFade);
    b.prop("ForceOmbreRecompute", &C::ForceOmbreRecompute);
    b.prop("ForceOmbreNoCulling", &C::ForceOmbreNoCulling);
    b.prop("DynamicLighting", &C::DynamicLighting);
    b.prop("DynamicLightMaxCount", &C::DynamicLightMaxCount);
    b.prop("DebugDisableSun", &C::DebugDisableSun);
    b.prop("TerrainGenShadowResolution", &C::TerrainGenShadowResolution);
    b.prop("Cursors64x64Allowed", &C::Cursors64x64Allowed);
    b.prop("UseInShadowAttenuation", &C::UseInShadowAttenuation);
    b.prop("NBTentativeChangementResolution", &C::NBTentativeChangementResolution);
    b.prop("PropVideoMemoryForVB", &C::PropVideoMemoryForVB);
    b.prop("PropVideoMemoryForIB", &C::PropVideoMemoryForIB);
    // Read-only because it is derived; storing it would allow three shares that do not add up to
    // 1.
    b.readonly("PropVideoMemoryForTextures", &C::GetPropVideoMemoryForTextures);
    b.prop("SizeCacheVertexAndIndex", &C::SizeCacheVertexAndIndex);
}

TOptionGraphic_Divers::TOptionGraphic_Divers() { NormaliseMemoryShares(); }

// Each share must lie in 0 to 1 and their sum strictly between 0 and 1, so textures always keep a
// part. Shares of 0.25 and 0.25 leave 0.5; 0.5 and 0.5 are refused, and both go back to their
// defaults even if only one was wrong. Call it again after changing either share, or the texture
// share goes stale.
void TOptionGraphic_Divers::NormaliseMemoryShares() {
    const float vb = PropVideoMemoryForVB, ib = PropVideoMemoryForIB;
    const bool sound = vb >= 0 && vb <= 1 && ib >= 0 && ib <= 1 && vb + ib > 0 && vb + ib < 1;
    if (!sound) {
        PropVideoMemoryForVB = kDefaultVBShare;
        PropVideoMemoryForIB = kDefaultIBShare;
    }
    FPropVideoMemoryForTextures = 1 - (PropVideoMemoryForVB + PropVideoMemoryForIB);
}

void TOptionGraphic_Divers::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (OmbreRenderTargetCount <= 0) OmbreRenderTargetCount = 4;
    // A value below the minimum jumps to a default rather than to the minimum: a width of 16
    // becomes 512, while 32 is kept. The cache size below differs, as its minimum is also its
    // replacement.
    if (OmbreRenderTargetWidth < 32) OmbreRenderTargetWidth = 512;
    if (OmbreRenderTargetBitDepth < 16) OmbreRenderTargetBitDepth = 32;
    if (DynamicLightMaxCount < 1) DynamicLightMaxCount = 4;
    if (TerrainGenShadowResolution == 0) TerrainGenShadowResolution = 512;
    if (NBTentativeChangementResolution <= 0) NBTentativeChangementResolution = 1;
    if (SizeCacheVertexAndIndex < 4194304) SizeCacheVertexAndIndex = 4194304;
    NormaliseMemoryShares();
}

void TOptionGraphic_Divers::FillFromVideoPreset(TOptionGraphicForFormDetail* preset) {
    TOptionGraphicForFormCustom* c = preset->GetOptionGraphicForFormCustom();
    TOptionGraphicForFormLighting* l = c->GetLighting();
    const int q = l->ShadowQualityDegrade;
    DoNotUseMouseCursorAnimation = !c->AnimatedMouseCursors;
    NoClippingOmbre = false;
    OmbresPerso = OmbresBatiments = l->UseDynamicShadows;
    OmbresPersoUseDynamic = OmbresBatimentsUseDynamic = true;
    // Width and count step down in turn: degrade 0 gives one target of 1024, 1 gives two of 512, 2
    // gives one of 512 and 3 gives two of 256. The formula expects a degrade that is not negative.
    OmbreRenderTargetWidth = 1024 >> ((q + 1) / 2);
    OmbreRenderTargetCount = (q + 1) % 2 == 1 ? 1 : 2;
    OmbreRenderTargetBitDepth = 16;
    ForceOmbreRecompute = false;
    ForceOmbreNoCulling = true;
    DynamicLighting = true;
    DynamicLightMaxCount = l->DynamicLightCount;
    DebugDisableSun = false;
    TerrainGenShadowResolution = 128;
    Cursors64x64Allowed = c->AllowBigMouseCursors;
    // TrueShadows sets this and OmbreFade to opposite values, so exactly one of them is on after a
    // fill.
    UseInShadowAttenuation = l->TrueShadows;
    OmbreFade = !l->TrueShadows;
}

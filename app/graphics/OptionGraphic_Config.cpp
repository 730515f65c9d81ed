/*
 * Stores the rendering switches and fills them from one of two sources. SetDefaults writes fixed
 * values, while FillFromVideoPreset writes the same set of fields from a preset's effective levels
 * mixed with constants, so whichever runs last decides them all. XalLoaded corrects a single field
 * after loading. The second class is plain storage for coarse quality levels and has no logic.
 */
#include "app/graphics/OptionGraphic_Config.h"

#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphic_Config)
void TOptionGraphic_Config::BindProperties(TPropertyBinder<TOptionGraphic_Config>& b) {
    using C = TOptionGraphic_Config;
    b.prop("StickerOmbre", &C::StickerOmbre);
    b.prop("StickerDetail", &C::StickerDetail);
    b.prop("StickerAlphaDetail", &C::StickerAlphaDetail);
    b.prop("StickerBlend", &C::StickerBlend);
    b.prop("UseDiffuseSphericalEnvironment", &C::UseDiffuseSphericalEnvironment);
    b.prop("UseSpecular", &C::UseSpecular);
    b.prop("UseSpecularMap", &C::UseSpecularMap);
    b.prop("UseSpecularSphericalEnvironment", &C::UseSpecularSphericalEnvironment);
    b.prop("MerTransparente", &C::MerTransparente);
    b.prop("RefletMer", &C::RefletMer);
    b.prop("LightMapIndex", &C::LightMapIndex);
    b.prop("DistanceVision", &C::DistanceVision);
    b.prop("LodFactor", &C::LodFactor);
    b.prop("LodASEMin", &C::LodASEMin);
    b.prop("LodASEMax", &C::LodASEMax);
    b.prop("Parquet", &C::Parquet);
    b.prop("ParquetLodMin", &C::ParquetLodMin);
    b.prop("ShowArene", &C::ShowArene);
    b.prop("Reflet3D", &C::Reflet3D);
    b.prop("RenderTargetRefletPrecision", &C::RenderTargetRefletPrecision);
    b.prop("NbMipMapToDelete", &C::NbMipMapToDelete);
    b.prop("UseTrilinear", &C::UseTrilinear);
    b.prop("UseMipMap", &C::UseMipMap);
    b.prop("MipMapBias", &C::MipMapBias);
    b.prop("RenderMoreInReflection", &C::RenderMoreInReflection);
}

// Only an exact zero is replaced, which covers settings that never stored a size as well as those
// saved straight after SetDefaults.
void TOptionGraphic_Config::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (RenderTargetRefletPrecision == 0) RenderTargetRefletPrecision = 512;
}

void TOptionGraphic_Config::SetDefaults() {
    StickerOmbre = StickerDetail = StickerAlphaDetail = StickerBlend = true;
    UseDiffuseSphericalEnvironment = false;
    UseSpecular = UseSpecularMap = UseSpecularSphericalEnvironment = true;
    MerTransparente = true;
    RefletMer = true;
    LightMapIndex = 0;
    DistanceVision = 200000.0f;
    LodFactor = 1.0f;
    LodASEMin = 0;
    LodASEMax = 2;
    Parquet = true;
    ParquetLodMin = 0;
    ShowArene = true;
    Reflet3D = true;
    // Zero stands for "not chosen" here: XalLoaded turns it into 512 when the object is loaded,
    // but outside loading it stays zero.
    RenderTargetRefletPrecision = 0;
    NbMipMapToDelete = 0;
    UseTrilinear = true;
    UseMipMap = true;
    MipMapBias = -0.5f;
    RenderMoreInReflection = false;
}

// Takes a snapshot: later changes to the preset do not reach these fields until this is called
// again. The preset must not be null. Each accessor resolves its own topic, so shared levels and
// own copies can be mixed within one preset.
void TOptionGraphic_Config::FillFromVideoPreset(TOptionGraphicForFormDetail* preset) {
    TOptionGraphicForFormCustom* c = preset->GetOptionGraphicForFormCustom();
    TOptionGraphicForFormTerrainAndWater* t = c->GetTerrainAndWater();
    TOptionGraphicForFormModels* m = c->GetModels();
    TOptionGraphicForFormTexture* x = c->GetTexture();
    TOptionGraphicForFormLighting* l = c->GetLighting();
    StickerOmbre = StickerDetail = StickerAlphaDetail = StickerBlend = true;
    UseDiffuseSphericalEnvironment = false;
    // One preset switch drives all three specular fields, so they cannot differ after this call.
    UseSpecular = UseSpecularMap = UseSpecularSphericalEnvironment = l->UseSpecular;
    MerTransparente = t->TransparentWater;
    RefletMer = t->WaterWaveDetail;
    // TextureDegrade is used twice: a value of 2 sets both LightMapIndex and NbMipMapToDelete to
    // 2.
    LightMapIndex = x->TextureDegrade;
    Parquet = t->GroundDetailTextures;
    ParquetLodMin = 4;
    DistanceVision = 200000.0f;
    MipMapBias = -0.2f;
    NbMipMapToDelete = x->TextureDegrade;
    // The preset moves only the lower end; LodASEMax is fixed at 5 below, so a degrade of 1 gives
    // the pair 1 and 5. SetDefaults uses 0 and 2, with a LodFactor of 1 instead of 0.
    LodASEMin = m->ModelQualityDegrade;
    LodFactor = 0.0f;
    LodASEMax = 5;
    ShowArene = true;
    Reflet3D = t->WaterReflections;
    RenderMoreInReflection = t->TrueReflections;
    RenderTargetRefletPrecision = 512;
    UseTrilinear = c->TrilinearFiltering;
    UseMipMap = true;
}

// Values are kept exactly as loaded, without any range check, and start at zero.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphic_NiveauDeDetail)
void TOptionGraphic_NiveauDeDetail::BindProperties(TPropertyBinder<TOptionGraphic_NiveauDeDetail>& b) {
    using C = TOptionGraphic_NiveauDeDetail;
    b.prop("DetailQuality", &C::DetailQuality);
    b.prop("ModelQuality", &C::ModelQuality);
    b.prop("TextureQuality", &C::TextureQuality);
    b.prop("AnimationQuality", &C::AnimationQuality);
    b.prop("FXQuality", &C::FXQuality);
}

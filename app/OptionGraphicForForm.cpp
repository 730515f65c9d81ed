/*
 * Base of the graphics options and its four groups: terrain and water, models, textures, lighting.
 * Each class publishes its fields as named properties for the settings text, and the groups with
 * graded values clamp them in XalLoaded. The settings store runs those hooks after a load, so a
 * hand-edited file cannot bring in a level out of range. The property names stand in saved files,
 * so renaming one cuts it off from the values stored there.
 */
#include "app/OptionGraphicForForm.h"

#include <algorithm>

#include "app/GraphicSettingsStore.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForForm)
void TOptionGraphicForForm::BindProperties(TPropertyBinder<TOptionGraphicForForm>& b) {
    b.prop("IsAPreset", &TOptionGraphicForForm::IsAPreset);
}

// The lock is inherited: a writable texture group under a read-only preset is locked, because the
// question climbs the Parent chain. The settings mod lifts the lock at all levels.
bool TOptionGraphicForForm::IsLocked() const {
    if (VideoSettingsModOn()) return false;
    if (Parent) return Parent->IsLocked() || IsReadOnly();
    return IsReadOnly();
}

// A held level may be a shared preset, which belongs to the settings' lists; only a private copy
// is freed. The holder must drop or replace its pointer afterwards.
void ReleaseHeldLevel(TOptionGraphicForForm* o) {
    if (o && !o->IsAPreset) XalFree(o);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormTerrainAndWater)
void TOptionGraphicForFormTerrainAndWater::BindProperties(TPropertyBinder<TOptionGraphicForFormTerrainAndWater>& b) {
    using C = TOptionGraphicForFormTerrainAndWater;
    b.prop("GroundDetailTextures", &C::GroundDetailTextures);
    b.prop("WaterReflections", &C::WaterReflections);
    b.prop("WaterWaveDetail", &C::WaterWaveDetail);
    b.prop("TransparentWater", &C::TransparentWater);
    b.prop("TrueReflections", &C::TrueReflections);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormModels)
void TOptionGraphicForFormModels::BindProperties(TPropertyBinder<TOptionGraphicForFormModels>& b) {
    b.prop("ModelQualityDegrade", &TOptionGraphicForFormModels::ModelQualityDegrade);
    b.prop("AnimationQualityDegrade", &TOptionGraphicForFormModels::AnimationQualityDegrade);
}
void TOptionGraphicForFormModels::XalLoaded() {
    TOptionGraphicForForm::XalLoaded();
    // Out-of-range values go to the nearest end: 5 becomes 2, and -1 becomes 0.
    ModelQualityDegrade = std::clamp(ModelQualityDegrade, 0, 2);
    // Only two steps here, so a 2, valid for the models above, becomes 1.
    AnimationQualityDegrade = std::clamp(AnimationQualityDegrade, 0, 1);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormTexture)
void TOptionGraphicForFormTexture::BindProperties(TPropertyBinder<TOptionGraphicForFormTexture>& b) {
    b.prop("TextureDegrade", &TOptionGraphicForFormTexture::TextureDegrade);
    b.prop("Force16BitTextures", &TOptionGraphicForFormTexture::Force16BitTextures);
}
void TOptionGraphicForFormTexture::XalLoaded() {
    TOptionGraphicForForm::XalLoaded();
    TextureDegrade = std::clamp(TextureDegrade, 0, 2);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormLighting)
void TOptionGraphicForFormLighting::BindProperties(TPropertyBinder<TOptionGraphicForFormLighting>& b) {
    using C = TOptionGraphicForFormLighting;
    b.prop("DynamicLightCount", &C::DynamicLightCount);
    b.prop("UseDynamicShadows", &C::UseDynamicShadows);
    b.prop("ShadowQualityDegrade", &C::ShadowQualityDegrade);
    b.prop("TrueShadows", &C::TrueShadows);
    b.prop("UseSpecular", &C::UseSpecular);
}
void TOptionGraphicForFormLighting::XalLoaded() {
    TOptionGraphicForForm::XalLoaded();
    // At least one light stays: 0 becomes 1, and 12 becomes 8.
    DynamicLightCount = std::clamp(DynamicLightCount, 1, 8);
    ShadowQualityDegrade = std::clamp(ShadowQualityDegrade, 0, 2);
}

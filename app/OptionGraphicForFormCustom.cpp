/*
 * Resolves the four option groups of a custom level. A group has a preset name, a UseCustom flag
 * and a held object; EffectiveLevel gets these together with the settings' list of presets and
 * gives back the object in force. Code asks the plain getters and data the read-only properties,
 * while the ForSave properties carry a group into the file only when it is the user's own. A held
 * object can be a shared preset or a private copy, and its IsAPreset flag decides whether it may
 * be freed.
 */
#include "app/OptionGraphicForFormCustom.h"

#include "app/MainOptionGraphicStaticInformation.h"

namespace {

// The list is named by member pointer, so the four groups share one test for missing settings; the
// result is then null.
TNewList* ListOf(TNewList* TMainOptionGraphicStaticInformation::*list) {
    TMainOptionGraphicStaticInformation* vs = TMainOptionGraphicStaticInformation::Current();
    return vs ? vs->*list : nullptr;
}

// The file's own copy replaces what was held; it is the holder's from now on.
template <class T> void TakeOwn(T*& held, T* o) {
    // Setting the object already held must do nothing: the release below would free it and leave
    // the holder with a dead pointer.
    if (o == held) return;
    ReleaseHeldLevel(held);
    held = o;
    // IsAPreset is itself a published property, so the text may have set it. Left on, it would
    // make ReleaseHeldLevel take this copy for a shared preset and never free it.
    if (held) held->IsAPreset = false;
}

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormCustom)
void TOptionGraphicForFormCustom::BindProperties(TPropertyBinder<TOptionGraphicForFormCustom>& b) {
    using C = TOptionGraphicForFormCustom;
    b.prop("TrilinearFiltering", &C::TrilinearFiltering);
    b.prop("AllowBigMouseCursors", &C::AllowBigMouseCursors);
    b.prop("AnimatedMouseCursors", &C::AnimatedMouseCursors);
    // Only the name of the chosen preset is stored; the object is looked up when a getter is
    // called.
    b.prop("OptionGraphicForFormTerrainAndWaterPreset", &C::TerrainAndWaterPreset);
    b.prop("OptionGraphicForFormModelsPreset", &C::ModelsPreset);
    b.prop("OptionGraphicForFormTexturePreset", &C::TexturePreset);
    b.prop("OptionGraphicForFormLightingPreset", &C::LightingPreset);
    b.prop("OptionGraphicForFormTerrainAndWater_UseCustom", &C::TerrainAndWaterUseCustom);
    b.prop("OptionGraphicForFormModels_UseCustom", &C::ModelsUseCustom);
    b.prop("OptionGraphicForFormTexture_UseCustom", &C::TextureUseCustom);
    b.prop("OptionGraphicForFormLighting_UseCustom", &C::LightingUseCustom);
    // Owned, so the settings store's loaded-hook pass walks into these objects and corrects their
    // values.
    b.prop("OptionGraphicForFormTerrainAndWater_ForSave", &C::GetTerrainAndWaterForSave, &C::SetTerrainAndWaterForSave).owned(true);
    b.prop("OptionGraphicForFormModels_ForSave", &C::GetModelsForSave, &C::SetModelsForSave).owned(true);
    b.prop("OptionGraphicForFormTexture_ForSave", &C::GetTextureForSave, &C::SetTextureForSave).owned(true);
    b.prop("OptionGraphicForFormLighting_ForSave", &C::GetLightingForSave, &C::SetLightingForSave).owned(true);
    // Computed on reading, and perhaps a shared preset, so these are marked special and the
    // loaded-hook pass leaves them out. A custom group is reached through its ForSave property.
    b.readonly("OptionGraphicForFormTerrainAndWater", &C::GetTerrainAndWaterEffective).special();
    b.readonly("OptionGraphicForFormModels", &C::GetModelsEffective).special();
    b.readonly("OptionGraphicForFormTexture", &C::GetTextureEffective).special();
    b.readonly("OptionGraphicForFormLighting", &C::GetLightingEffective).special();
}

void TOptionGraphicForFormCustom::ReleaseResources() {
    ReleaseHeldLevel(FTerrainAndWater);
    ReleaseHeldLevel(FModels);
    ReleaseHeldLevel(FTexture);
    ReleaseHeldLevel(FLighting);
    // Cleared at once, so that a second release finds nothing to free.
    FTerrainAndWater = nullptr;
    FModels = nullptr;
    FTexture = nullptr;
    FLighting = nullptr;
    TOptionGraphicForForm::ReleaseResources();
}

using S = TMainOptionGraphicStaticInformation;

// The held pointer is handed over to be changed if need be, so do not keep an earlier result after
// the flag or the preset name has changed.
TOptionGraphicForFormTerrainAndWater* TOptionGraphicForFormCustom::GetTerrainAndWater() {
    return EffectiveLevel(TerrainAndWaterUseCustom, TerrainAndWaterPreset, FTerrainAndWater, ListOf(&S::TerrainAndWaterPresets));
}
TOptionGraphicForFormModels* TOptionGraphicForFormCustom::GetModels() {
    return EffectiveLevel(ModelsUseCustom, ModelsPreset, FModels, ListOf(&S::ModelsPresets));
}
TOptionGraphicForFormTexture* TOptionGraphicForFormCustom::GetTexture() {
    return EffectiveLevel(TextureUseCustom, TexturePreset, FTexture, ListOf(&S::TexturePresets));
}
TOptionGraphicForFormLighting* TOptionGraphicForFormCustom::GetLighting() {
    return EffectiveLevel(LightingUseCustom, LightingPreset, FLighting, ListOf(&S::LightingPresets));
}

// The property layer reads through const getters; the effective level may change what is held.
TOptionGraphicForFormTerrainAndWater* TOptionGraphicForFormCustom::GetTerrainAndWaterEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetTerrainAndWater();
}
TOptionGraphicForFormModels* TOptionGraphicForFormCustom::GetModelsEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetModels();
}
TOptionGraphicForFormTexture* TOptionGraphicForFormCustom::GetTextureEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetTexture();
}
TOptionGraphicForFormLighting* TOptionGraphicForFormCustom::GetLightingEffective() const {
    return const_cast<TOptionGraphicForFormCustom*>(this)->GetLighting();
}

TOptionGraphicForFormTerrainAndWater* TOptionGraphicForFormCustom::GetTerrainAndWaterForSave() const {
    // Null while the group follows a preset: the file then holds the preset's name and no copy of
    // its values, and later changes to the preset still reach this level.
    return TerrainAndWaterUseCustom ? GetTerrainAndWaterEffective() : nullptr;
}
TOptionGraphicForFormModels* TOptionGraphicForFormCustom::GetModelsForSave() const {
    return ModelsUseCustom ? GetModelsEffective() : nullptr;
}
TOptionGraphicForFormTexture* TOptionGraphicForFormCustom::GetTextureForSave() const {
    return TextureUseCustom ? GetTextureEffective() : nullptr;
}
TOptionGraphicForFormLighting* TOptionGraphicForFormCustom::GetLightingForSave() const {
    return LightingUseCustom ? GetLightingEffective() : nullptr;
}
// The object passes into this level's ownership. Null is allowed: it releases a private copy and
// leaves nothing held.
void TOptionGraphicForFormCustom::SetTerrainAndWaterForSave(TOptionGraphicForFormTerrainAndWater* o) { TakeOwn(FTerrainAndWater, o); }
void TOptionGraphicForFormCustom::SetModelsForSave(TOptionGraphicForFormModels* o) { TakeOwn(FModels, o); }
void TOptionGraphicForFormCustom::SetTextureForSave(TOptionGraphicForFormTexture* o) { TakeOwn(FTexture, o); }
void TOptionGraphicForFormCustom::SetLightingForSave(TOptionGraphicForFormLighting* o) { TakeOwn(FLighting, o); }

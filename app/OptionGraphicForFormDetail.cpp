/*
 * The outer level of a preset: a name, hardware data and one custom level, which in turn holds the
 * four option groups. It resolves that level as the groups are resolved one step below, from
 * UseCustom, CustomPreset, the held FCustom and the settings' CustomPresets, and writes it out
 * only when it is the user's own.
 */
#include "app/OptionGraphicForFormDetail.h"

#include "app/MainOptionGraphicStaticInformation.h"
#include "app/OptionGraphicForFormCustom.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormDetail)
void TOptionGraphicForFormDetail::BindProperties(TPropertyBinder<TOptionGraphicForFormDetail>& b) {
    using C = TOptionGraphicForFormDetail;
    b.prop("Name", &C::Name);
    b.prop("HardwareString", &C::HardwareString);
    b.prop("ClockFrequency", &C::ClockFrequency);
    b.prop("IsABuiltInPreset", &C::IsABuiltInPreset);
    b.prop("OptionGraphicForFormCustom_UseCustom", &C::UseCustom);
    b.prop("OptionGraphicForFormCustomPreset", &C::CustomPreset);
    b.prop("OptionGraphicForFormCustom_ForSave", &C::GetCustomForSave, &C::SetCustomForSave).owned(true);
    b.readonly("OptionGraphicForFormCustom", &C::GetCustomEffective).special();
}

void TOptionGraphicForFormDetail::ReleaseResources() {
    // A shared preset survives this; only a private copy is freed.
    ReleaseHeldLevel(FCustom);
    FCustom = nullptr;
    TOptionGraphicForForm::ReleaseResources();
}

TOptionGraphicForFormCustom* TOptionGraphicForFormDetail::GetOptionGraphicForFormCustom() {
    TMainOptionGraphicStaticInformation* vs = TMainOptionGraphicStaticInformation::Current();
    // Before the settings exist there is no list to search, and null goes in its place.
    return EffectiveLevel(UseCustom, CustomPreset, FCustom, vs ? vs->CustomPresets : nullptr);
}

TOptionGraphicForFormCustom* TOptionGraphicForFormDetail::GetCustomEffective() const {
    return const_cast<TOptionGraphicForFormDetail*>(this)->GetOptionGraphicForFormCustom();
}

TOptionGraphicForFormCustom* TOptionGraphicForFormDetail::GetCustomForSave() const {
    return UseCustom ? GetCustomEffective() : nullptr;
}

void TOptionGraphicForFormDetail::SetCustomForSave(TOptionGraphicForFormCustom* o) {
    // The same object again must not be freed by the release below.
    if (o == FCustom) return;
    ReleaseHeldLevel(FCustom);
    FCustom = o;
    // Marks the level as private, so that it is freed with this holder.
    if (FCustom) FCustom->IsAPreset = false;
}

/*
 * Moves graphic settings between plain objects and the controls of the settings window. Binding an
 * object stores its window and parent and copies its fields into the controls; unbinding copies
 * the controls back, so edits made in between reach a topic's fields at that moment. Both
 * directions ask for the lock, which takes the parent into account, to decide whether controls are
 * enabled and whether values are taken back. The topic classes that hold numbers clamp them in
 * XalLoaded, so the slider arithmetic starts from valid values.
 */
#include "app/graphics/OptionGraphicForForm.h"

#include <algorithm>

#include "app/forms/fmOptionGraphic.h"
#include "app/settings/GraphicSettingsStore.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForForm)
void TOptionGraphicForForm::BindProperties(TPropertyBinder<TOptionGraphicForForm>& b) {
    // The flag is a property like the others, so an object can come in with it set; a holder that
    // takes such an object as its own copy has to clear it.
    b.prop("IsAPreset", &TOptionGraphicForForm::IsAPreset);
}

// A private copy is still locked when the object above it is: a topic with IsAPreset false under a
// shared parent gives true. The parent runs the same test, so the answer climbs the whole chain.
bool TOptionGraphicForForm::IsLocked() const {
    if (VideoSettingsModOn()) return false;
    if (Parent) return Parent->IsLocked() || IsReadOnly();
    return IsReadOnly();
}

void TOptionGraphicForForm::ReleaseResources() {
    // This comes before the base class releases anything, because reading back still writes into
    // the fields.
    if (FBound) Unbind();
    TSuperXalObject::ReleaseResources();
}

void TOptionGraphicForForm::UpdateLayout() {
    if (Parent) Parent->UpdateLayout();
}

void TOptionGraphicForForm::Refresh() {
    if (Parent) Parent->Refresh();
}

// Binding again first reads the old window back and clears both pointers, so the new ones are
// stored after that. With a null window the object stays unbound, though Parent is set.
void TOptionGraphicForForm::Bind(TfmOptionGraphic* window, TOptionGraphicForForm* parent) {
    if (FBound) Unbind();
    FWindow = window;
    Parent = parent;
    if (!FWindow) return;
    FBound = true;
    ShowInWindow();
}

void TOptionGraphicForForm::Unbind() {
    // Cleared first: reading back may refresh the window, which must not read this object twice.
    if (FBound && FWindow) {
        FBound = false;
        // FWindow and Parent must still be set here: the controls are reached through the one, and
        // IsLocked asks the other.
        ReadFromWindow();
    }
    FBound = false;
    FWindow = nullptr;
    Parent = nullptr;
}

// The caller's pointer is left as it was, so it has to be overwritten or cleared afterwards; null
// is accepted.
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
    // A value outside the range would put the slider position off its scale. A stored 5 becomes 2
    // and shows at position 0; a stored -1 becomes 0 and shows at position 2.
    ModelQualityDegrade = std::clamp(ModelQualityDegrade, 0, 2);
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
    // The lower limit is 1, as in the spin edit: a stored 0 becomes 1, and 12 becomes 8.
    DynamicLightCount = std::clamp(DynamicLightCount, 1, 8);
    ShadowQualityDegrade = std::clamp(ShadowQualityDegrade, 0, 2);
}

// ---- the topics in the window: sliders show quality (right is best), the objects hold degrade ----

void TOptionGraphicForFormTerrainAndWater::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    const bool on = !IsLocked();
    // The table holds copies of the field values, so it serves for showing; ReadFromWindow names
    // the fields one by one.
    const std::pair<platform::forms::TCheckBox*, bool> boxes[] = {
        {&w.GroundDetailTexturesCB, GroundDetailTextures}, {&w.WaterReflectionsCB, WaterReflections},
        {&w.WaterWaveDetailCB, WaterWaveDetail},           {&w.TransparentWaterCB, TransparentWater},
        {&w.TrueReflectionsCB, TrueReflections}};
    for (auto [box, value] : boxes) {
        box->Checked = value;
        box->Enabled = on;
    }
}

void TOptionGraphicForFormTerrainAndWater::ReadFromWindow() {
    // A locked level is a shared one shown for reading only.
    if (IsLocked()) return;
    TfmOptionGraphic& w = *FWindow;
    // With the settings mod on nothing is locked, so a shared level takes the values itself and
    // its other holders get them too.
    GroundDetailTextures = w.GroundDetailTexturesCB.Checked;
    WaterReflections = w.WaterReflectionsCB.Checked;
    WaterWaveDetail = w.WaterWaveDetailCB.Checked;
    TransparentWater = w.TransparentWaterCB.Checked;
    TrueReflections = w.TrueReflectionsCB.Checked;
}

void TOptionGraphicForFormModels::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    const bool on = !IsLocked();
    SetTrackRange(w.ModelQualityTB, 0, 2);
    // Degrade 0 stands at position 2 and degrade 2 at position 0. ReadFromWindow subtracts from
    // the same 2, so a change of the range has to be made in both methods and in the clamp of
    // XalLoaded.
    w.ModelQualityTB.SetPosition(2 - ModelQualityDegrade);
    w.ModelQualityTB.Enabled = on;
    SetTrackRange(w.AnimationQualityTB, 0, 1);
    w.AnimationQualityTB.SetPosition(1 - AnimationQualityDegrade);
    w.AnimationQualityTB.Enabled = on;
}

void TOptionGraphicForFormModels::ReadFromWindow() {
    if (IsLocked()) return;
    ModelQualityDegrade = 2 - FWindow->ModelQualityTB.Position();
    AnimationQualityDegrade = 1 - FWindow->AnimationQualityTB.Position();
}

void TOptionGraphicForFormTexture::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    const bool on = !IsLocked();
    SetTrackRange(w.TextureQualityTB, 0, 2);
    w.TextureQualityTB.SetPosition(2 - TextureDegrade);
    w.TextureQualityTB.Enabled = on;
    w.Force16BitTexturesCB.Checked = Force16BitTextures;
    w.Force16BitTexturesCB.Enabled = on;
}

void TOptionGraphicForFormTexture::ReadFromWindow() {
    if (IsLocked()) return;
    TextureDegrade = 2 - FWindow->TextureQualityTB.Position();
    Force16BitTextures = FWindow->Force16BitTexturesCB.Checked;
}

void TOptionGraphicForFormLighting::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    const bool on = !IsLocked();
    w.DynamicLightCountSpinEdit.Min = 1;
    w.DynamicLightCountSpinEdit.Max = 8;
    // The limits go in first, so the value is set against 1..8 and not against earlier limits.
    w.DynamicLightCountSpinEdit.SetValue(DynamicLightCount);
    w.DynamicLightCountSpinEdit.Enabled = on;
    w.UseDynamicShadowsCB.Checked = UseDynamicShadows;
    w.UseDynamicShadowsCB.Enabled = on;
    SetTrackRange(w.ShadowQualityTB, 0, 2);
    w.ShadowQualityTB.SetPosition(2 - ShadowQualityDegrade);
    w.ShadowQualityTB.Enabled = on;
    w.TrueShadowsCB.Checked = TrueShadows;
    w.TrueShadowsCB.Enabled = on;
    w.SpecularLightingCB.Checked = UseSpecular;
    w.SpecularLightingCB.Enabled = on;
}

void TOptionGraphicForFormLighting::ReadFromWindow() {
    if (IsLocked()) return;
    TfmOptionGraphic& w = *FWindow;
    // The count is not inverted like the sliders, and the clamp keeps the field within 1..8
    // whatever number the control gives.
    DynamicLightCount = std::clamp(int(w.DynamicLightCountSpinEdit.Value()), 1, 8);
    UseDynamicShadows = w.UseDynamicShadowsCB.Checked;
    ShadowQualityDegrade = 2 - w.ShadowQualityTB.Position();
    TrueShadows = w.TrueShadowsCB.Checked;
    UseSpecular = w.SpecularLightingCB.Checked;
}

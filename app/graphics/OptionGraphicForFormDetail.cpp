/*
 * Resolves which custom settings a preset uses and keeps that choice in step with the options
 * window. Loading, saving and drawing meet in GetOptionGraphicForFormCustom, which hands the flag,
 * the index and the held object to EffectiveLevel. ShowInWindow fills the controls and installs
 * handlers that call Apply; Apply copies the controls back into the fields and binds the settings
 * that are now effective. ReadFromWindow runs Apply a last time and removes the handlers, so it
 * belongs after ShowInWindow, while the window is still bound.
 */
#include "app/graphics/OptionGraphicForFormDetail.h"

#include "app/forms/fmOptionGraphic.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/settings/GraphicSettingsStore.h"
#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"

#include <charconv>

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptionGraphicForFormDetail)
void TOptionGraphicForFormDetail::BindProperties(TPropertyBinder<TOptionGraphicForFormDetail>& b) {
    using C = TOptionGraphicForFormDetail;
    b.prop("Name", &C::Name);
    b.prop("HardwareString", &C::HardwareString);
    b.prop("ClockFrequency", &C::ClockFrequency);
    b.prop("IsABuiltInPreset", &C::IsABuiltInPreset);
    b.prop("OptionGraphicForFormCustom_UseCustom", &C::UseCustom);
    b.prop("OptionGraphicForFormCustomPreset", &C::CustomPreset);
    // Written only for an own copy: GetCustomForSave gives null while UseCustom is off, and the
    // stored index alone then tells which shared level applies.
    b.prop("OptionGraphicForFormCustom_ForSave", &C::GetCustomForSave, &C::SetCustomForSave).owned(TXalOwnership::OwnsBySetter);
    b.readonly("OptionGraphicForFormCustom", &C::GetCustomEffective).special();
}

void TOptionGraphicForFormDetail::ReleaseResources() {
    // Read back while the custom settings it shows are still held.
    if (IsBound()) Unbind();
    ReleaseHeldLevel(FCustom);
    FCustom = nullptr;
    TOptionGraphicForForm::ReleaseResources();
}

// More than a plain getter: it can correct CustomPreset, and ShowInWindow calls it for that effect
// alone. Without the static information there is no list of shared levels, and null is passed in
// its place.
TOptionGraphicForFormCustom* TOptionGraphicForFormDetail::GetOptionGraphicForFormCustom() {
    TMainOptionGraphicStaticInformation* vs = TMainOptionGraphicStaticInformation::Current();
    return EffectiveLevel(UseCustom, CustomPreset, FCustom, vs ? vs->CustomPresets : nullptr);
}

// The cast lets a const property getter use the resolver, so merely reading the property can
// adjust the stored index.
TOptionGraphicForFormCustom* TOptionGraphicForFormDetail::GetCustomEffective() const {
    return const_cast<TOptionGraphicForFormDetail*>(this)->GetOptionGraphicForFormCustom();
}

TOptionGraphicForFormCustom* TOptionGraphicForFormDetail::GetCustomForSave() const {
    return UseCustom ? GetCustomEffective() : nullptr;
}

// Setting the object already held must return early, or ReleaseHeldLevel would let go of the very
// object being kept. UseCustom is not touched here; it is a property of its own.
void TOptionGraphicForFormDetail::SetCustomForSave(TOptionGraphicForFormCustom* o) {
    if (o == FCustom) return;
    ReleaseHeldLevel(FCustom);
    FCustom = o;
    if (FCustom) FCustom->IsAPreset = false;
}

// ---- the window side ----

namespace {

// Accepts a whole decimal number with optional spaces around it: " 800 " gives 800, while "800
// MHz", an empty text or a number too large for 32 bits gives false. On failure value keeps what
// it had, which Apply relies on for the clock.
bool ParseInt(const std::string& text, int32_t& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || end != e || b == e) return false;
    value = v;
    return true;
}

}  // namespace

inline constexpr const char* kRevertToBasicQuestion =
    "If you revert to basic settings, you will loose your detail settings.\r\nDo you wish to continue?";

void TOptionGraphicForFormDetail::ShowInWindow() {
    TfmOptionGraphic& w = *FWindow;
    const bool locked = IsLocked();
    const bool mod = VideoSettingsModOn();
    TMainOptionGraphicStaticInformation* vs = TMainOptionGraphicStaticInformation::Current();
    GetOptionGraphicForFormCustom();  // clamps a stored index to the list
    w.CustomSettingsCB.Checked = UseCustom;
    w.CustomSettingsCB.Enabled = !locked;
    // The range is set before the position: four shared levels give 0 to 3, and a missing list
    // gives 0 to 0.
    SetTrackRange(w.DetailTB, 0, vs && vs->CustomPresets ? vs->CustomPresets->GetCount() - 1 : 0);
    w.DetailTB.SetPosition(CustomPreset);
    w.DetailTB.Enabled = !UseCustom && !locked;
    w.OptimizeForLabel.Enabled = w.SpeedLabel.Enabled = w.DetailLabel.Enabled = !locked;
    w.BuiltInCB.Checked = IsABuiltInPreset;
    w.BuiltInCB.Enabled = mod;
    w.DeletePresetBtn.Enabled = !locked;
    w.HardwareEdit.Text = HardwareString;
    w.ClockEdit.Text = std::to_string(ClockFrequency);
    w.HardwareEdit.Visible = w.ClockEdit.Visible = mod;

    // Handlers come after the controls are filled, because Apply reads several controls at once
    // and an earlier event would copy half-filled ones into the preset.
    w.CustomSettingsCB.OnClick = [this](auto&) {
        TfmOptionGraphic& win = *FWindow;
        // UseCustom still holds the state from before the click, so this catches only the change
        // from own settings to a shared level. Any answer but Yes checks the box again and leaves
        // the fields as they were.
        if (UseCustom && !win.CustomSettingsCB.Checked &&
            platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo, platform::kProgramTitle,
                                 kRevertToBasicQuestion) != platform::TDialogAnswer::Yes) {
            win.CustomSettingsCB.Checked = true;
            return;
        }
        Apply();
    };
    w.DetailTB.OnChange = [this](auto&) { Apply(); };
    w.BuiltInCB.OnClick = [this](auto&) { Apply(); };
    w.ClockEdit.OnChange = [this](auto&) { Apply(); };

    GetOptionGraphicForFormCustom()->Bind(FWindow, this);
}

void TOptionGraphicForFormDetail::Apply() {
    if (!FWindow) return;
    TfmOptionGraphic& w = *FWindow;
    // Unbinding comes before the fields change, since FCustom is still the object shown; the
    // resolver called below may settle on another one.
    if (FCustom && FCustom->IsBound()) FCustom->Unbind();
    UseCustom = w.CustomSettingsCB.Checked;
    CustomPreset = w.DetailTB.Position();
    IsABuiltInPreset = w.BuiltInCB.Checked;
    GetOptionGraphicForFormCustom()->Bind(FWindow, this);
    // Text that is no number gives the stored clock back.
    if (!ParseInt(w.ClockEdit.Text, ClockFrequency)) w.ClockEdit.Text = std::to_string(ClockFrequency);
    w.DetailTB.Enabled = !UseCustom && !IsLocked();
    UpdateLayout();
}

// HardwareEdit has no handler, so its text reaches the preset only here. The handlers capture this
// object and are cleared so that later clicks in the window no longer reach it.
void TOptionGraphicForFormDetail::ReadFromWindow() {
    TfmOptionGraphic& w = *FWindow;
    Apply();
    HardwareString = w.HardwareEdit.Text;
    if (FCustom && FCustom->IsBound()) FCustom->Unbind();
    w.CustomSettingsCB.OnClick = nullptr;
    w.DetailTB.OnChange = nullptr;
    w.BuiltInCB.OnClick = nullptr;
    w.ClockEdit.OnChange = nullptr;
}

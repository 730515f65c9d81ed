#pragma once
// The "Video settings" window as a model: every control the controller and the presets fill
// and read back. The view draws it; the controller (TMainOptionGraphicForForm) decides.

#include "app/forms/SettingsControls.h"

// A slider's range; its position stays within it.
inline void SetTrackRange(settingsform::TTrackBar& t, int min, int max) {
    t.Min = min;
    t.Max = std::max(min, max);
    t.SetPosition(t.Position());
}

class TfmOptionGraphic {
public:
    enum class TResult { None, Ok, Cancel };
    static constexpr int kWidth = 592;
    static constexpr int kHeightPresetsOnly = 207, kHeightBasic = 308, kHeightDetailed = 624;

    TfmOptionGraphic();

    // The preset combo's items and the preset name each one stands for.
    void ClearPresetCombo() {
        PresetCombo.Items.clear();
        PresetCombo.SetItemIndex(-1);
        PresetNames.clear();
    }

    // Every handler dropped (the view stops forwarding into objects that are gone).
    void DisconnectAll();
    // The OK and Cancel buttons end the window with their result.
    void Close(TResult result) { Result = result; }

    std::string Caption = "Video settings";
    int ClientWidth = kWidth;
    int ClientHeight = kHeightPresetsOnly;
    TResult Result = TResult::None;

    using B = settingsform::TButton;
    using C = settingsform::TCheckBox;
    using L = settingsform::TLabel;
    using G = settingsform::TGroupBox;
    using T = settingsform::TTrackBar;

    // Presets and display.
    G PresetsGroup, DisplayGroup;
    settingsform::TComboBox PresetCombo;
    std::vector<std::string> PresetNames;
    B ModifySettingsBtn, NewPresetBtn, SavePresetBtn, DeletePresetBtn, AutoDetectBtn;
    T ResolutionTB;
    L ResolutionLabel;
    C FullScreenCB, ExpandAllCB;
    B OkBtn, CancelBtn;

    // The detail preset.
    G BasicSettingsGroup;
    C CustomSettingsCB, BuiltInCB;
    T DetailTB;
    L OptimizeForLabel, SpeedLabel, DetailLabel;
    settingsform::TEdit HardwareEdit, ClockEdit;

    // Its custom settings.
    G MiscGroup, TextureGroup, LightingGroup, TerrainAndWaterGroup, ModelsGroup;
    T TerrainAndWaterTB, ModelsTB, TextureTB, LightingTB;
    C TerrainAndWaterCustomCB, ModelsCustomCB, TextureCustomCB, LightingCustomCB;
    L TerrainAndWaterSpeedLabel, TerrainAndWaterDetailLabel, ModelsSpeedLabel, ModelsDetailLabel, TextureSpeedLabel,
        TextureDetailLabel, LightingSpeedLabel, LightingDetailLabel;
    C TrilinearFilteringCB, AnimatedMouseCursorsCB, AllowBigMouseCursorsCB;
    L MiscLabel;

    // The four topics.
    C GroundDetailTexturesCB, WaterReflectionsCB, WaterWaveDetailCB, TransparentWaterCB, TrueReflectionsCB;
    T ModelQualityTB, AnimationQualityTB;
    T TextureQualityTB;
    C Force16BitTexturesCB;
    settingsform::TNumberEdit DynamicLightCountSpinEdit;
    C UseDynamicShadowsCB, TrueShadowsCB, SpecularLightingCB;
    T ShadowQualityTB;
};

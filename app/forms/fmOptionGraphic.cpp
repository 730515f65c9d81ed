#include "app/forms/fmOptionGraphic.h"

TfmOptionGraphic::TfmOptionGraphic() {
    PresetsGroup.Caption = "Presets";
    DisplayGroup.Caption = "Display";
    ModifySettingsBtn.Caption = "Modify";
    NewPresetBtn.Caption = "New settings";
    SavePresetBtn.Caption = "Save as";
    DeletePresetBtn.Caption = "Delete";
    AutoDetectBtn.Caption = "Auto settings";
    FullScreenCB.Caption = "Full screen";
    ExpandAllCB.Caption = "ExpandAll";
    OkBtn.Caption = "OK";
    CancelBtn.Caption = "Cancel";
    OkBtn.OnClick = [this](auto&) { Close(TResult::Ok); };
    CancelBtn.OnClick = [this](auto&) { Close(TResult::Cancel); };

    BasicSettingsGroup.Caption = "Basic settings";
    CustomSettingsCB.Caption = "Use detailed settings";
    BuiltInCB.Caption = "Built-in";
    OptimizeForLabel.Caption = "Optimize for";
    SpeedLabel.Caption = "Speed";
    DetailLabel.Caption = "Detail";
    HardwareEdit.Caption = "Hardware";
    ClockEdit.Caption = "Clock (MHz)";

    MiscGroup.Caption = "Misc settings";
    TextureGroup.Caption = "Texture settings";
    LightingGroup.Caption = "Lighting settings";
    TerrainAndWaterGroup.Caption = "Terrain and water settings";
    ModelsGroup.Caption = "Models settings";
    for (C* c : {&TerrainAndWaterCustomCB, &ModelsCustomCB, &TextureCustomCB, &LightingCustomCB}) c->Caption = "Custom";
    for (L* l : {&TerrainAndWaterSpeedLabel, &ModelsSpeedLabel, &TextureSpeedLabel, &LightingSpeedLabel}) l->Caption = "Speed";
    for (L* l : {&TerrainAndWaterDetailLabel, &ModelsDetailLabel, &TextureDetailLabel, &LightingDetailLabel})
        l->Caption = "Detail";
    TrilinearFilteringCB.Caption = "Trilinear filtering";
    AnimatedMouseCursorsCB.Caption = "Animated mouse cursors";
    AllowBigMouseCursorsCB.Caption = "Allow big mouse cursors";
    MiscLabel.Caption = "Misc";

    GroundDetailTexturesCB.Caption = "Ground detail textures";
    WaterReflectionsCB.Caption = "Water reflections";
    WaterWaveDetailCB.Caption = "Water wave detail";
    TransparentWaterCB.Caption = "Transparent Water";
    TrueReflectionsCB.Caption = "True reflections";
    ModelQualityTB.Caption = "Model quality";
    SetTrackRange(ModelQualityTB, 0, 2);
    AnimationQualityTB.Caption = "Animation quality";
    SetTrackRange(AnimationQualityTB, 0, 1);
    TextureQualityTB.Caption = "Texture quality";
    SetTrackRange(TextureQualityTB, 0, 2);
    Force16BitTexturesCB.Caption = "Force 16 bit textures";
    DynamicLightCountSpinEdit.Caption = "Dynamic lights";
    DynamicLightCountSpinEdit.Min = 1;
    DynamicLightCountSpinEdit.Max = 8;
    DynamicLightCountSpinEdit.SetValue(1);
    UseDynamicShadowsCB.Caption = "Use dynamic shadows";
    ShadowQualityTB.Caption = "Shadow quality";
    SetTrackRange(ShadowQualityTB, 0, 2);
    TrueShadowsCB.Caption = "True shadows";
    SpecularLightingCB.Caption = "Specular lighting";
    ResolutionTB.Caption = "Resolution";
}

void TfmOptionGraphic::DisconnectAll() {
    for (B* b : {&ModifySettingsBtn, &NewPresetBtn, &SavePresetBtn, &DeletePresetBtn, &AutoDetectBtn}) b->OnClick = nullptr;
    for (C* c : {&FullScreenCB, &ExpandAllCB, &CustomSettingsCB, &BuiltInCB, &TerrainAndWaterCustomCB, &ModelsCustomCB,
                 &TextureCustomCB, &LightingCustomCB, &TrilinearFilteringCB, &AnimatedMouseCursorsCB,
                 &AllowBigMouseCursorsCB, &GroundDetailTexturesCB, &WaterReflectionsCB, &WaterWaveDetailCB,
                 &TransparentWaterCB, &TrueReflectionsCB, &Force16BitTexturesCB, &UseDynamicShadowsCB, &TrueShadowsCB,
                 &SpecularLightingCB})
        c->OnClick = nullptr;
    for (T* t : {&ResolutionTB, &DetailTB, &TerrainAndWaterTB, &ModelsTB, &TextureTB, &LightingTB, &ModelQualityTB,
                 &AnimationQualityTB, &TextureQualityTB, &ShadowQualityTB})
        t->OnChange = nullptr;
    PresetCombo.OnChange = nullptr;
    HardwareEdit.OnChange = nullptr;
    ClockEdit.OnChange = nullptr;
    DynamicLightCountSpinEdit.OnChange = nullptr;
}

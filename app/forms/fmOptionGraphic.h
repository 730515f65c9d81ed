/*
 * Builds the window's control tree through default member initialisers: a group box is added to
 * the form, its controls are added to the group, and public references give direct access to them.
 * The initialisers run in declaration order, so a group has to stand above the members that use
 * it, and moving a member also changes the order in which controls are added. Sliders whose steps
 * are known only at run time start with the range 0 to 0 and get their real one later, for which
 * SetTrackRange is the helper.
 */
#pragma once
// The "Video settings" window as a form model: every control the controller and the presets
// fill and read back. The controller (TMainOptionGraphicForForm) decides and opens it; the form
// service draws it. It knows nothing of the settings.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/Form.h"

// A slider's range; its position stays within it.
inline void SetTrackRange(platform::forms::TTrackBar& t, int min, int max) {
    t.Min = min;
    // A max below min is raised to min, so the range is never inverted: the limits 0 and -1, as an
    // empty list would give, become 0 to 0.
    t.Max = std::max(min, max);
    // Sets the slider's own position again once both limits are in place, so that it is fitted to
    // the new range; done earlier, it would be measured against the old limits.
    t.SetPosition(t.Position());
}

class TfmOptionGraphic : public platform::forms::TForm {
public:
    static constexpr int kWidth = 592;
    // The constructor starts with the smallest height; the other two are 101 and 417 units taller,
    // at the same width.
    static constexpr int kHeightPresetsOnly = 207, kHeightBasic = 308, kHeightDetailed = 624;

    // The member initialisers below have made the controls by the time the body runs, so it can
    // set OkBtn or PresetCombo directly.
    TfmOptionGraphic();

    // The preset combo's items and the preset name each one stands for.
    void ClearPresetCombo() {
        // Items and names are emptied together because only the index links them; the selection
        // goes to -1, no item, so that it does not point into the emptied list.
        PresetCombo.Items.clear();
        PresetCombo.SetItemIndex(-1);
        PresetNames.clear();
    }
    // Every handler of the controller and the presets dropped.
    void DisconnectAll();

    using B = platform::forms::TButton;
    using C = platform::forms::TCheckBox;
    using L = platform::forms::TLabel;
    using G = platform::forms::TGroupBox;
    using T = platform::forms::TTrackBar;
    using R = platform::forms::TModalResult;

    // Presets and display.
    G& PresetsGroup = Add<G>("PresetsGroup", "Presets");
    platform::forms::TComboBox& PresetCombo = PresetsGroup.Add<platform::forms::TComboBox>("PresetCombo", "Preset");
    B& ModifySettingsBtn = PresetsGroup.Add<B>("ModifySettingsBtn", "Modify");
    B& NewPresetBtn = PresetsGroup.Add<B>("NewPresetBtn", "New settings");
    B& SavePresetBtn = PresetsGroup.Add<B>("SavePresetBtn", "Save as");
    B& DeletePresetBtn = PresetsGroup.Add<B>("DeletePresetBtn", "Delete");
    B& AutoDetectBtn = PresetsGroup.Add<B>("AutoDetectBtn", "Auto settings");
    C& ExpandAllCB = PresetsGroup.Add<C>("ExpandAllCB", "ExpandAll");
    // Entry i belongs to item i of PresetCombo, so an insertion, removal or sort in one has to be
    // made in the other too.
    std::vector<std::string> PresetNames;

    G& DisplayGroup = Add<G>("DisplayGroup", "Display");
    // The three numbers are minimum, maximum and position; 0, 0, 0 is a slider with a single step
    // until its range is set.
    T& ResolutionTB = DisplayGroup.Add<T>("ResolutionTB", "Resolution", 0, 0, 0);
    L& ResolutionLabel = DisplayGroup.Add<L>("ResolutionLabel", "");
    C& FullScreenCB = DisplayGroup.Add<C>("FullScreenCB", "Full screen");

    // The detail preset.
    G& BasicSettingsGroup = Add<G>("BasicSettingsGroup", "Basic settings");
    // Added to the form and not to BasicSettingsGroup, so it is a sibling of that group, not one
    // of its children. BuiltInCB and the two edits below are placed the same way.
    C& CustomSettingsCB = Add<C>("CustomSettingsCB", "Use detailed settings");
    L& OptimizeForLabel = BasicSettingsGroup.Add<L>("OptimizeForLabel", "Optimize for");
    L& SpeedLabel = BasicSettingsGroup.Add<L>("SpeedLabel", "Speed");
    T& DetailTB = BasicSettingsGroup.Add<T>("DetailTB", "Detail level", 0, 0, 0);
    L& DetailLabel = BasicSettingsGroup.Add<L>("DetailLabel", "Detail");
    C& BuiltInCB = Add<C>("BuiltInCB", "Built-in");
    platform::forms::TEdit& HardwareEdit = Add<platform::forms::TEdit>("HardwareEdit", "Hardware");
    platform::forms::TEdit& ClockEdit = Add<platform::forms::TEdit>("ClockEdit", "Clock (MHz)");

    // Its custom settings and the four topics.
    G& MiscGroup = Add<G>("MiscGroup", "Misc settings");
    L& MiscLabel = MiscGroup.Add<L>("MiscLabel", "Misc");
    C& TrilinearFilteringCB = MiscGroup.Add<C>("TrilinearFilteringCB", "Trilinear filtering");
    C& AnimatedMouseCursorsCB = MiscGroup.Add<C>("AnimatedMouseCursorsCB", "Animated mouse cursors");
    C& AllowBigMouseCursorsCB = MiscGroup.Add<C>("AllowBigMouseCursorsCB", "Allow big mouse cursors");

    G& TextureGroup = Add<G>("TextureGroup", "Texture settings");
    // The four topic groups share one shape: a "Custom" box, a level slider between a "Speed" and
    // a "Detail" label, then the single settings of the topic. A change to the shape of one
    // usually concerns the others.
    C& TextureCustomCB = TextureGroup.Add<C>("TextureCustomCB", "Custom");
    L& TextureSpeedLabel = TextureGroup.Add<L>("TextureSpeedLabel", "Speed");
    T& TextureTB = TextureGroup.Add<T>("TextureTB", "Texture level", 0, 0, 0);
    L& TextureDetailLabel = TextureGroup.Add<L>("TextureDetailLabel", "Detail");
    // Three fixed steps, 0 to 2, unlike the level slider above, whose range is open until run
    // time.
    T& TextureQualityTB = TextureGroup.Add<T>("TextureQualityTB", "Texture quality", 0, 2, 0);
    C& Force16BitTexturesCB = TextureGroup.Add<C>("Force16BitTexturesCB", "Force 16 bit textures");

    G& LightingGroup = Add<G>("LightingGroup", "Lighting settings");
    C& LightingCustomCB = LightingGroup.Add<C>("LightingCustomCB", "Custom");
    L& LightingSpeedLabel = LightingGroup.Add<L>("LightingSpeedLabel", "Speed");
    T& LightingTB = LightingGroup.Add<T>("LightingTB", "Lighting level", 0, 0, 0);
    L& LightingDetailLabel = LightingGroup.Add<L>("LightingDetailLabel", "Detail");
    // The numbers here are value, minimum and maximum, a different order from the sliders: it
    // starts at 1 and runs from 1 to 8.
    platform::forms::TNumberEdit& DynamicLightCountSpinEdit =
        LightingGroup.Add<platform::forms::TNumberEdit>("DynamicLightCountSpinEdit", "Dynamic lights", 1, 1, 8);
    C& UseDynamicShadowsCB = LightingGroup.Add<C>("UseDynamicShadowsCB", "Use dynamic shadows");
    T& ShadowQualityTB = LightingGroup.Add<T>("ShadowQualityTB", "Shadow quality", 0, 2, 0);
    C& TrueShadowsCB = LightingGroup.Add<C>("TrueShadowsCB", "True shadows");
    C& SpecularLightingCB = LightingGroup.Add<C>("SpecularLightingCB", "Specular lighting");

    G& TerrainAndWaterGroup = Add<G>("TerrainAndWaterGroup", "Terrain and water settings");
    C& TerrainAndWaterCustomCB = TerrainAndWaterGroup.Add<C>("TerrainAndWaterCustomCB", "Custom");
    L& TerrainAndWaterSpeedLabel = TerrainAndWaterGroup.Add<L>("TerrainAndWaterSpeedLabel", "Speed");
    T& TerrainAndWaterTB = TerrainAndWaterGroup.Add<T>("TerrainAndWaterTB", "Terrain and water level", 0, 0, 0);
    L& TerrainAndWaterDetailLabel = TerrainAndWaterGroup.Add<L>("TerrainAndWaterDetailLabel", "Detail");
    C& GroundDetailTexturesCB = TerrainAndWaterGroup.Add<C>("GroundDetailTexturesCB", "Ground detail textures");
    C& WaterReflectionsCB = TerrainAndWaterGroup.Add<C>("WaterReflectionsCB", "Water reflections");
    C& WaterWaveDetailCB = TerrainAndWaterGroup.Add<C>("WaterWaveDetailCB", "Water wave detail");
    C& TransparentWaterCB = TerrainAndWaterGroup.Add<C>("TransparentWaterCB", "Transparent Water");
    C& TrueReflectionsCB = TerrainAndWaterGroup.Add<C>("TrueReflectionsCB", "True reflections");

    G& ModelsGroup = Add<G>("ModelsGroup", "Models settings");
    C& ModelsCustomCB = ModelsGroup.Add<C>("ModelsCustomCB", "Custom");
    L& ModelsSpeedLabel = ModelsGroup.Add<L>("ModelsSpeedLabel", "Speed");
    T& ModelsTB = ModelsGroup.Add<T>("ModelsTB", "Models level", 0, 0, 0);
    L& ModelsDetailLabel = ModelsGroup.Add<L>("ModelsDetailLabel", "Detail");
    T& ModelQualityTB = ModelsGroup.Add<T>("ModelQualityTB", "Model quality", 0, 2, 0);
    // Two steps only, 0 and 1, where the model quality above has three.
    T& AnimationQualityTB = ModelsGroup.Add<T>("AnimationQualityTB", "Animation quality", 0, 1, 0);

    // Added after the groups, and directly before CancelBtn: the constructor sets SameLine on
    // CancelBtn to put it in one row with this button.
    B& OkBtn = Add<B>("OkBtn", "OK", R::Ok);
    B& CancelBtn = Add<B>("CancelBtn", "Cancel", R::Cancel);
};

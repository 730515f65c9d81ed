#pragma once
// The older "Video settings" window: the engine's graphic configuration edited field by field
// on three tabs ("General", "Advanced", "Expert"), each driven by a page object.

#include "platform/forms/Form.h"

class TSkullRingOptionGraphique_General;
class TSkullRingOptionGraphique_Advanced;
class TSkullRingOptionGraphique_Expert;

class TfmSkullRingOption : public platform::forms::TForm {
public:
    // Makes the pages and fills them from the current configuration (loaded or made first).
    TfmSkullRingOption();
    // Releases the pages.
    ~TfmSkullRingOption() override;

    // Loads the configuration when none is current (a default one, without Cancel, when none
    // loads); with `refresh` the pages show it.
    void PrepareConfiguration(bool refresh);
    // The pages into the configuration, which is saved.
    void Ok();
    // Nothing written.
    void Cancel();

    using B = platform::forms::TButton;
    using C = platform::forms::TCheckBox;
    using Cb = platform::forms::TComboBox;
    using G = platform::forms::TGroupBox;
    using N = platform::forms::TNumberEdit;
    using R = platform::forms::TModalResult;

    // The "General" tab.
    G& GeneralTab = Add<G>("GeneralTab", "General");
    Cb& ResolutionCB = GeneralTab.Add<Cb>("ResolutionCB", "Resolution");
    C& FullScreenCB = GeneralTab.Add<C>("FullScreenCB", "Full screen");
    platform::forms::TTrackBar& GammaTB = GeneralTab.Add<platform::forms::TTrackBar>("GammaTB", "Brightness", 0, 100, 50);
    Cb& NiveauDetailCB = GeneralTab.Add<Cb>("NiveauDetailCB", "Level of detail");
    Cb& ModelQualityCB = GeneralTab.Add<Cb>("ModelQualityCB", "Models");
    Cb& TextureQualityCB = GeneralTab.Add<Cb>("TextureQualityCB", "Textures");
    Cb& AnimationQualityCB = GeneralTab.Add<Cb>("AnimationQualityCB", "Animation");
    Cb& FXQualityCB = GeneralTab.Add<Cb>("FXQualityCB", "Special effects");
    B& InfoConfigBtn = GeneralTab.Add<B>("InfoConfigBtn", "Info");
    B& Ok1_Btn = GeneralTab.Add<B>("Ok1_Btn", "Ok", R::Ok);
    B& Cancel1_Btn = GeneralTab.Add<B>("Cancel1_Btn", "Cancel", R::Cancel);

    // The "Advanced" tab.
    G& AdvancedTab = Add<G>("AdvancedTab", "Advanced");
    C& AnimatedMouseCursorCB = AdvancedTab.Add<C>("AnimatedMouseCursorCB", "Animated mouse cursor");
    C& TrilinearFilteringCB = AdvancedTab.Add<C>("TrilinearFilteringCB", "Trilinear filtering");
    B& Ok2_Btn = AdvancedTab.Add<B>("Ok2_Btn", "Ok", R::Ok);
    B& Cancel2_Btn = AdvancedTab.Add<B>("Cancel2_Btn", "Cancel", R::Cancel);

    // The "Expert" tab.
    G& ExpertTab = Add<G>("ExpertTab", "Expert");
    C& ShadowClippingCB = ExpertTab.Add<C>("ShadowClippingCB", "Shadow clipping");
    C& CharacterShadowsCB = ExpertTab.Add<C>("CharacterShadowsCB", "Character shadows");
    C& CharacterShadowsDynamicCB = ExpertTab.Add<C>("CharacterShadowsDynamicCB", "Dynamic");
    C& BuildingShadowsCB = ExpertTab.Add<C>("BuildingShadowsCB", "Building shadows");
    C& BuildingShadowsDynamicCB = ExpertTab.Add<C>("BuildingShadowsDynamicCB", "Dynamic");
    N& RenderTargetCountSE = ExpertTab.Add<N>("RenderTargetCountSE", "Render target count");
    N& RenderTargetWidthSE = ExpertTab.Add<N>("RenderTargetWidthSE", "Render target resolution");
    N& RenderTargetBitDepthSE = ExpertTab.Add<N>("RenderTargetBitDepthSE", "Render target bit depth");
    platform::forms::TLabel& MemoryLabel = ExpertTab.Add<platform::forms::TLabel>("MemoryLabel", "");
    C& ShadowFadingCB = ExpertTab.Add<C>("ShadowFadingCB", "Shadow fading");
    C& RefreshShadowsEveryFrameCB = ExpertTab.Add<C>("RefreshShadowsEveryFrameCB", "debug : refresh shadows every frame");
    C& NoShadowCullingCB = ExpertTab.Add<C>("NoShadowCullingCB", "debug : do not use shadow culling");
    C& DynamicLightingCB = ExpertTab.Add<C>("DynamicLightingCB", "Dynamic lighting");
    N& DynamicLightMaxCountSE = ExpertTab.Add<N>("DynamicLightMaxCountSE", "Maximum dynamic lights", 4, 0, 8);
    C& NoSunlightCB = ExpertTab.Add<C>("NoSunlightCB", "debug : do not use sunlight");
    C& Cursors64x64CB = ExpertTab.Add<C>("Cursors64x64CB", "64x64 Cursors enabled");
    C& InShadowAttenuationCB = ExpertTab.Add<C>("InShadowAttenuationCB", "In shadow attenuation");
    C& Prefer16BitTexturesCB = ExpertTab.Add<C>("Prefer16BitTexturesCB", "Prefer 16bit textures");
    B& SuperUserModeButton = ExpertTab.Add<B>("SuperUserModeButton", "Super user interface");
    B& Ok3_Btn = ExpertTab.Add<B>("Ok3_Btn", "Ok", R::Ok);
    B& Cancel3_Btn = ExpertTab.Add<B>("Cancel3_Btn", "Cancel", R::Cancel);

    TSkullRingOptionGraphique_General* General = nullptr;
    TSkullRingOptionGraphique_Advanced* Advanced = nullptr;
    TSkullRingOptionGraphique_Expert* Expert = nullptr;

private:
    void FillPages();
    void WritePages();
};

// Opens the window modally ("Old vidéo" of the developer launcher).
void ShowSkullRingOptionWindow();

#pragma once
// The older "Video settings" window: the engine's graphic configuration edited field by field
// on three tabs ("General", "Advanced", "Expert"), each driven by a page object.

#include "app/forms/SettingsControls.h"

class TSkullRingOptionGraphique_General;
class TSkullRingOptionGraphique_Advanced;
class TSkullRingOptionGraphique_Expert;

class TfmSkullRingOption {
public:
    enum class TResult { None, Ok, Cancel };
    // Makes the pages and fills them from the current configuration (loaded or made first).
    TfmSkullRingOption();
    // Releases the pages.
    ~TfmSkullRingOption();
    TfmSkullRingOption(const TfmSkullRingOption&) = delete;
    TfmSkullRingOption& operator=(const TfmSkullRingOption&) = delete;

    // Loads the configuration when none is current (a default one, without Cancel, when none
    // loads); with `refresh` the pages show it.
    void PrepareConfiguration(bool refresh);
    // The pages into the configuration, which is saved; the window closes.
    void Ok();
    // Nothing written; the window closes.
    void Cancel();

    std::string Caption = "Video settings";
    TResult Result = TResult::None;

    using B = settingsform::TButton;
    using C = settingsform::TCheckBox;
    using Cb = settingsform::TComboBox;
    using N = settingsform::TNumberEdit;

    B Ok1_Btn, Ok2_Btn, Ok3_Btn, Cancel1_Btn, Cancel2_Btn, Cancel3_Btn;

    // General.
    Cb ResolutionCB, NiveauDetailCB, ModelQualityCB, TextureQualityCB, AnimationQualityCB, FXQualityCB;
    C FullScreenCB;
    settingsform::TTrackBar GammaTB;
    B InfoConfigBtn;

    // Advanced.
    C AnimatedMouseCursorCB, TrilinearFilteringCB;

    // Expert.
    C ShadowClippingCB, CharacterShadowsCB, CharacterShadowsDynamicCB, BuildingShadowsCB, BuildingShadowsDynamicCB;
    N RenderTargetCountSE, RenderTargetWidthSE, RenderTargetBitDepthSE;
    C ShadowFadingCB, RefreshShadowsEveryFrameCB, NoShadowCullingCB, DynamicLightingCB;
    N DynamicLightMaxCountSE;
    C NoSunlightCB, Cursors64x64CB, InShadowAttenuationCB, Prefer16BitTexturesCB;
    settingsform::TLabel MemoryLabel;
    B SuperUserModeButton;

    TSkullRingOptionGraphique_General* General = nullptr;
    TSkullRingOptionGraphique_Advanced* Advanced = nullptr;
    TSkullRingOptionGraphique_Expert* Expert = nullptr;

private:
    void FillPages();
    void WritePages();
};

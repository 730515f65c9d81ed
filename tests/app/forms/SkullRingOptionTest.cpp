/*
 * Works the older options window through its controls and compares them with the current graphic
 * configuration and with the stored one. A test first makes a known configuration current with
 * Config, changes it where needed, and only then creates the window, which fills its controls from
 * it. An OK button writes the controls back to the configuration and stores it; Cancel leaves both
 * as they were. Quality levels, sizes and stored values out of range are checked for how they are
 * corrected on the way in and out.
 */
#include <gtest/gtest.h>

#include "app/graphics/GraphicSettingsFixture.h"
#include "app/forms/ShellWindowHooks.h"
#include "app/forms/SkullRingOptionGraphique_Expert.h"
#include "app/forms/SkullRingOptionGraphique_General.h"
#include "app/forms/fmSkullRingOption.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/XalDirectXResolution.h"
#include "platform/forms/FormService.h"

namespace {

// Sound settings that count their loads and saves.
class TCountingSound : public IISoundSettings {
public:
    void EnsureLoaded() override { ++Loads; }
    // Fixed values and empty setters, since the test looks at the two counts alone.
    double GetVolumeMaster() const override { return 1; }
    void SetVolumeMaster(double) override {}
    double GetVolumePCM() const override { return 1; }
    void SetVolumePCM(double) override {}
    double GetVolumeMusic() const override { return 1; }
    void SetVolumeMusic(double) override {}
    bool GetLod() const override { return false; }
    void SetLod(bool) override {}
    void Save() override { ++Saves; }
    int Loads = 0, Saves = 0;
};

class SkullRingOptionTest : public GraphicSettingsFixture {
protected:
    void TearDown() override {
        // The hook can still point at a sound object on the stack of the finished test, so it is
        // emptied before the base tears down.
        ShellWindowHooks() = TShellWindowHooks();
        GraphicSettingsFixture::TearDown();
    }
    // A current configuration with every switch the quality rules touch at its "best".
    TOptionGraphic_General& Config() {
        auto* g = XalNew<TOptionGraphic_General>();
        TOptionGraphic_Config& d = *g->OptionGraphic_Detail;
        // Best means no level of detail or mip map removed and every effect on, so that a rule
        // which lowers the quality shows as a change.
        d.LodASEMin = 0;
        d.UseSpecular = d.UseSpecularSphericalEnvironment = d.UseDiffuseSphericalEnvironment = true;
        d.LightMapIndex = d.NbMipMapToDelete = 0;
        auto* r = XalNew<TXalDirectXResolution>();
        // 800x600x32 in a window is an entry of the resolution list, which leaves the tests a
        // known place to move from.
        r->SetWidth(800);
        r->SetHeight(600);
        r->SetBitDepth(32);
        r->SetWindowed(true);
        g->SetResolution(r);
        // It replaces the one in use as loading a stored one does.
        ReleaseCurrentGraphicConfig();
        // The configuration stays in use after the return, and the reference is good until the
        // current configuration is released or replaced.
        SetCurrentGraphicConfig(g);
        return *g;
    }
};

TEST_F(SkullRingOptionTest, LowLocksTheQualitiesAndOkTurnsThemIntoSwitches) {
    TOptionGraphic_General& g = Config();
    TfmSkullRingOption w;
    EXPECT_EQ(w.ResolutionCB.Items[size_t(w.ResolutionCB.ItemIndex())], "800x600x32");
    EXPECT_FALSE(w.FullScreenCB.Checked);
    ASSERT_TRUE(w.NiveauDetailCB.InputIndex(TSkullRingOptionGraphique_General::Low));
    const platform::forms::TComboBox* combos[] = {&w.ModelQualityCB, &w.TextureQualityCB, &w.AnimationQualityCB, &w.FXQualityCB};
    // In the order of the combos: model, texture, animation and effects. "Low" sets all four and
    // locks them.
    const int want[] = {2, 1, 1, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(combos[i]->ItemIndex(), want[i]) << i;
        EXPECT_FALSE(combos[i]->Enabled) << i;
    }
    // The entry after 800x600x32 is the one 1024 wide, as the stored width shows below.
    ASSERT_TRUE(w.ResolutionCB.InputIndex(w.ResolutionCB.ItemIndex() + 1));
    ASSERT_TRUE(w.FullScreenCB.InputChecked(true));
    ASSERT_TRUE(w.Ok2_Btn.Click());
    EXPECT_EQ(w.ModalResult, platform::forms::TModalResult::Ok);
    const TOptionGraphic_Config& d = *g.OptionGraphic_Detail;
    // Each switch that Config had set to its best has moved: the two booleans of the environment
    // and the specular one are off, and the three numbers went from 0 to 1.
    EXPECT_EQ(d.LodASEMin, 1);
    EXPECT_FALSE(d.UseSpecular);
    EXPECT_FALSE(d.UseSpecularSphericalEnvironment);
    EXPECT_FALSE(d.UseDiffuseSphericalEnvironment);
    EXPECT_EQ(d.LightMapIndex, 1);
    EXPECT_EQ(d.NbMipMapToDelete, 1);
    EXPECT_EQ(g.NiveauDeDetail->DetailQuality, 3);
    EXPECT_EQ(g.GetResolution()->Width(), 1024);
    EXPECT_FALSE(g.GetResolution()->Windowed());
    EXPECT_EQ(FStore.User.count(kGraphicConfigFile), 1u);
}

TEST_F(SkullRingOptionTest, ExpertChangesNoSwitchAndWritesNoEmptyChoiceBack) {
    TOptionGraphic_General& g = Config();
    // Four stored qualities that "Expert" must neither show nor lose.
    g.NiveauDeDetail->DetailQuality = TSkullRingOptionGraphique_General::Custom;
    g.NiveauDeDetail->ModelQuality = 2;
    g.NiveauDeDetail->TextureQuality = 1;
    g.NiveauDeDetail->AnimationQuality = 1;
    g.NiveauDeDetail->FXQuality = 4;
    TfmSkullRingOption w;
    EXPECT_TRUE(w.ModelQualityCB.Enabled);
    ASSERT_TRUE(w.NiveauDetailCB.InputIndex(TSkullRingOptionGraphique_General::Expert));
    // -1 is the empty choice: under "Expert" the quality boxes show nothing and cannot be used.
    EXPECT_EQ(w.ModelQualityCB.ItemIndex(), -1);
    EXPECT_FALSE(w.ModelQualityCB.Enabled);
    // "Custom" again shows what was stored.
    ASSERT_TRUE(w.NiveauDetailCB.InputIndex(TSkullRingOptionGraphique_General::Custom));
    EXPECT_EQ(w.FXQualityCB.ItemIndex(), 4);
    ASSERT_TRUE(w.NiveauDetailCB.InputIndex(TSkullRingOptionGraphique_General::Expert));
    // OK is pressed while the boxes are empty. Writing them back would store -1 over 2, 1, 1 and
    // 4, and applying them would touch the switches; neither may happen.
    ASSERT_TRUE(w.Ok1_Btn.Click());
    const TOptionGraphic_Config& d = *g.OptionGraphic_Detail;
    EXPECT_EQ(d.LodASEMin, 0);
    EXPECT_TRUE(d.UseSpecular);
    EXPECT_EQ(d.LightMapIndex, 0);
    EXPECT_EQ(d.NbMipMapToDelete, 0);
    const TOptionGraphic_NiveauDeDetail& n = *g.NiveauDeDetail;
    EXPECT_EQ(n.DetailQuality, 6);
    EXPECT_EQ(n.ModelQuality, 2);
    EXPECT_EQ(n.TextureQuality, 1);
    EXPECT_EQ(n.AnimationQuality, 1);
    EXPECT_EQ(n.FXQuality, 4);
}

TEST_F(SkullRingOptionTest, RenderTargetSizesAreCorrectedAndTheMemoryShown) {
    // Results are powers of two from 64 to 4096. A size between two powers goes down, as 700 to
    // 512, but one just above a power goes up, as 513 to 1024. A single step from 512 thus reaches
    // the neighbouring size either way: 513 gives 1024 and 511 gives 256.
    const struct {
        int In, Out;
    } cases[] = {{513, 1024}, {511, 256}, {700, 512}, {3000, 2048}, {100, 64},  {5000, 4096},
                 {64, 64},    {65, 128},  {4096, 4096}, {4095, 2048}, {-7, 64}, {2147483647, 4096}};
    for (const auto& k : cases) EXPECT_EQ(CorrectRenderTargetWidth(k.In), k.Out) << k.In;

    Config();
    TfmSkullRingOption w;
    ASSERT_TRUE(w.RenderTargetWidthSE.InputValue(3000));
    EXPECT_EQ(w.RenderTargetWidthSE.Value(), 2048);
    // Far beyond the range of an int, so the value has to be limited before it is converted.
    ASSERT_TRUE(w.RenderTargetWidthSE.InputValue(1e300));
    EXPECT_EQ(w.RenderTargetWidthSE.Value(), 4096);
    ASSERT_TRUE(w.RenderTargetCountSE.InputValue(0));
    EXPECT_EQ(w.RenderTargetCountSE.Value(), 1);
    ASSERT_TRUE(w.RenderTargetBitDepthSE.InputValue(24));
    EXPECT_EQ(w.RenderTargetBitDepthSE.Value(), 32);
    // One target of 4096 by 4096 pixels at 32 bits: 16,777,216 pixels of 4 bytes are 67,108,864
    // bytes, or 65,536 KBytes.
    EXPECT_EQ(w.MemoryLabel.Caption, "65536 KBytes used");
    ASSERT_TRUE(w.CharacterShadowsCB.InputChecked(false));
    EXPECT_FALSE(w.CharacterShadowsDynamicCB.Enabled);
    ASSERT_TRUE(w.Ok3_Btn.Click());
    EXPECT_EQ(CurrentGraphicConfig()->OptionGraphic_Divers->OmbreRenderTargetWidth, 4096);
    EXPECT_EQ(CurrentGraphicConfig()->OptionGraphic_Divers->OmbreRenderTargetBitDepth, 32);
    EXPECT_FALSE(CurrentGraphicConfig()->OptionGraphic_Divers->OmbresPerso);
}

TEST_F(SkullRingOptionTest, StoredValuesOutsideTheControlsAreShownClamped) {
    TOptionGraphic_General& g = Config();
    // This and the values below lie outside what their controls can show. Opening the window must
    // bring each into range without failing.
    g.GammaValue = 3.5f;
    g.NiveauDeDetail->DetailQuality = 42;
    g.NiveauDeDetail->FXQuality = -3;
    g.GetResolution()->SetWidth(1111);
    g.OptionGraphic_Divers->OmbreRenderTargetWidth = 700;
    g.OptionGraphic_Divers->DynamicLightMaxCount = 50;
    TfmSkullRingOption w;
    EXPECT_EQ(w.GammaTB.Position(), w.GammaTB.Max);
    EXPECT_EQ(w.NiveauDetailCB.ItemIndex(), TSkullRingOptionGraphique_General::Expert);
    // Still empty, because 42 was clamped to "Expert"; the corrected effect quality shows once
    // "Custom" is chosen.
    EXPECT_EQ(w.FXQualityCB.ItemIndex(), -1);
    // A width of 1111 matches no entry, so the first one is selected, and OK then stores its width
    // of 640.
    EXPECT_EQ(w.ResolutionCB.ItemIndex(), 0);
    EXPECT_EQ(w.RenderTargetWidthSE.Value(), 512);
    EXPECT_EQ(w.DynamicLightMaxCountSE.Value(), 8);
    ASSERT_TRUE(w.NiveauDetailCB.InputIndex(TSkullRingOptionGraphique_General::Custom));
    EXPECT_EQ(w.FXQualityCB.ItemIndex(), 0);
    ASSERT_TRUE(w.Ok1_Btn.Click());
    // OK writes back what the controls show, so the clamped values replace the stored ones.
    EXPECT_FLOAT_EQ(g.GammaValue, 1.0f);
    EXPECT_EQ(g.NiveauDeDetail->FXQuality, 0);
    EXPECT_EQ(g.GetResolution()->Width(), 640);
}

TEST_F(SkullRingOptionTest, WithoutAnyConfigurationADefaultIsUsedAndCancelIsOff) {
    {
        // With no configuration in use or stored, making the window also makes one current. There
        // is nothing to go back to, so the Cancel buttons refuse the click.
        TfmSkullRingOption w;
        ASSERT_NE(CurrentGraphicConfig(), nullptr);
        EXPECT_FALSE(w.Cancel1_Btn.Enabled);
        EXPECT_FALSE(w.Cancel3_Btn.Click());
        EXPECT_FALSE(w.SuperUserModeButton.Enabled);
        ASSERT_TRUE(w.InfoConfigBtn.Click());
        EXPECT_EQ(DialogTexts().back(),
                  "CPU : 1425MHz\nDriver name : " + FFacts.DriverName + "\nDriver description : Test card\nDevice type : " +
                      FFacts.DeviceType);
    }
    // A stored configuration is loaded, and Cancel writes nothing.
    TOptionGraphic_General& g = Config();
    // The stored flag is a negative one: true here shows as an unchecked animated cursor box.
    g.OptionGraphic_Divers->DoNotUseMouseCursorAnimation = true;
    g.OptionGraphic_Detail->UseTrilinear = true;
    SaveGraphicConfig(&g);
    // Dropped after saving, so the window has to load the configuration from the store.
    ReleaseCurrentGraphicConfig();
    // Counted after the save above, so that a write by the window itself would show.
    const int writes = FStore.Writes;
    TfmSkullRingOption w;
    EXPECT_TRUE(w.Cancel2_Btn.Enabled);
    EXPECT_FALSE(w.AnimatedMouseCursorCB.Checked);
    EXPECT_TRUE(w.TrilinearFilteringCB.Checked);
    ASSERT_TRUE(w.TrilinearFilteringCB.InputChecked(false));
    ASSERT_TRUE(w.Cancel2_Btn.Click());
    EXPECT_EQ(w.ModalResult, platform::forms::TModalResult::Cancel);
    // The unchecked box reaches neither the store nor the current configuration.
    EXPECT_EQ(FStore.Writes, writes);
    EXPECT_TRUE(CurrentGraphicConfig()->OptionGraphic_Detail->UseTrilinear);
}

// Opened modally, the window saves the sound settings with the graphic ones on OK only.
TEST_F(SkullRingOptionTest, OpenedModallyItSavesSoundAndGraphicsOnOkOnly) {
    TCountingSound sound;
    ShellWindowHooks().SoundSettings = &sound;
    Config();
    platform::forms::TScopedForms forms;
    // Each opening uses up one scripted answer, so the second one is added just before the second
    // opening.
    forms.Headless.Script({"fmSkullRingOption", "Cancel2_Btn", platform::forms::TModalResult::None, {}});
    ShowSkullRingOptionWindow();
    EXPECT_EQ(sound.Saves, 0);
    // Config makes a configuration current without storing it, so an entry here could only come
    // from the window.
    EXPECT_EQ(FStore.User.count(kGraphicConfigFile), 0u);
    forms.Headless.Script({"fmSkullRingOption", "Ok3_Btn", platform::forms::TModalResult::None, {}});
    ShowSkullRingOptionWindow();
    EXPECT_EQ(sound.Loads, 3);  // at each opening, and again by Cancel
    EXPECT_EQ(sound.Saves, 1);
    EXPECT_EQ(FStore.User.count(kGraphicConfigFile), 1u);
}

}  // namespace

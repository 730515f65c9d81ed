/*
 * Drives the video settings window without a screen: simulated input goes to the controls, and the
 * checks read the controls, the controller and the loaded settings. Most tests call Open, which
 * loads the text below into the settings and binds a controller to a window held by the fixture;
 * Choose and Name then stand in for the user. The last two let the program open its own window and
 * script that through a headless form host. Controls, controller and settings share the same
 * preset objects, so the controller has to be closed before the settings are released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/graphics/GraphicSettingsFixture.h"
#include "app/forms/fmOptionGraphic.h"
#include "app/graphics/MainOptionGraphicForForm.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "foundation/containers/NewList.h"
#include "platform/forms/FormLayout.h"
#include "platform/forms/FormService.h"

namespace {

using S = TMainOptionGraphicStaticInformation;
using A = platform::TDialogAnswer;

// Two levels in every list; "Low" and "High" built in, "Mine" a user preset by index, "Own" a
// user preset with its own custom settings.
const char* const kSettings =
    "object VideoSettings : TMainOptionGraphicStaticInformation "
    "  VideoSettingsVersion = '12 peklo' CurrentSettingsName = 'Low' CurrentResolutionString = '800x600x32' "
    "  TerrainAndWaterPresets = [object : TOptionGraphicForFormTerrainAndWater end, "
    "                            object : TOptionGraphicForFormTerrainAndWater TransparentWater = TRUE end] "
    "  ModelsPresets = [object : TOptionGraphicForFormModels ModelQualityDegrade = 2 end, "
    "                   object : TOptionGraphicForFormModels end] "
    "  TexturePresets = [object : TOptionGraphicForFormTexture TextureDegrade = 2 end, "
    "                    object : TOptionGraphicForFormTexture end] "
    "  LightingPresets = [object : TOptionGraphicForFormLighting end, "
    "                     object : TOptionGraphicForFormLighting DynamicLightCount = 4 end] "
    "  CustomPresets = [object : TOptionGraphicForFormCustom end, "
    "                   object : TOptionGraphicForFormCustom OptionGraphicForFormModelsPreset = 1 end] "
    "  DetailPresets = [object : TOptionGraphicForFormDetail Name = 'Low' IsABuiltInPreset = TRUE end, "
    "                   object : TOptionGraphicForFormDetail Name = 'High' IsABuiltInPreset = TRUE "
    "                     OptionGraphicForFormCustomPreset = 1 end, "
    "                   object : TOptionGraphicForFormDetail Name = 'Mine' ClockFrequency = 1200 end, "
    "                   object : TOptionGraphicForFormDetail Name = 'Own' OptionGraphicForFormCustom_UseCustom = TRUE "
    "                     OptionGraphicForFormCustom_ForSave = object : TOptionGraphicForFormCustom "
    "                       OptionGraphicForFormModelsPreset = 1 end end] "
    "end";

// Adds to the base fixture one window, one controller and a default settings file. GoogleTest
// builds a new fixture object for each test, so neither the window nor the in-memory store carries
// anything over.
class VideoSettingsWindowTest : public GraphicSettingsFixture {
protected:
    // The text goes into Default and leaves User empty, so whatever a test later finds in the user
    // file was written during that test.
    void SetUp() override {
        GraphicSettingsFixture::SetUp();
        FStore.Default[kVideoSettingsFile] = kSettings;
    }
    // The controller works on presets that the base class releases, so it must be unbound and
    // freed first.
    void TearDown() override {
        Close();
        GraphicSettingsFixture::TearDown();
    }
    // The window with its controller, as "Video settings" opens it.
    TfmOptionGraphic& Open(bool settingsMod = false) {
        // The source is installed before Bind because the window's first layout already depends on
        // it. The lambda copies the flag, since it outlives this call; the base TearDown removes
        // it.
        SetVideoSettingsModSource([settingsMod] { return settingsMod; });
        S::LoadVideoSettings();
        FController = XalNew<TMainOptionGraphicForForm>();
        FController->Bind(&FWindow, nullptr);
        return FWindow;
    }
    // May be called twice: tests close early to look at what stayed in the settings, and TearDown
    // closes again. The null check makes the second call do nothing.
    void Close() {
        if (!FController) return;
        FController->Unbind();
        XalFreeAndNil(FController);
    }
    // Looks the item up by its text because its index moves as presets come and go. An ASSERT that
    // fails here leaves only this helper, so the test records the failure and carries on with the
    // old selection.
    void Choose(const std::string& item) {
        auto& items = FWindow.PresetCombo.Items;
        auto it = std::find(items.begin(), items.end(), item);
        ASSERT_NE(it, items.end()) << item;
        // In the freshly opened list "Custom : Own" is found at index 1, after "Custom : Mine".
        ASSERT_TRUE(FWindow.PresetCombo.InputIndex(int(it - items.begin())));
    }
    // The answer changes with each choice, save under a new name or deletion, so tests ask again
    // instead of keeping the pointer.
    TOptionGraphicForFormDetail* Selected() { return FController->GetSelectedPreset(); }
    // Reads the settings and not the combo box, in stored order and without the "Custom : " or
    // "Preset : " prefix, so it shows what really exists whatever the window lists.
    std::vector<std::string> PresetNames() {
        std::vector<std::string> r;
        for (int i = 0; i < S::Current()->DetailPresets->GetCount(); ++i)
            r.push_back(static_cast<TOptionGraphicForFormDetail*>(S::Current()->DetailPresets->GetItem(i))->Name);
        return r;
    }

    TfmOptionGraphic FWindow;
    // Null until Open. The fixture owns it until Close, except where a test commits it to the
    // settings and clears this pointer.
    TMainOptionGraphicForForm* FController = nullptr;
    // Prepares the answer to the next text prompt, so it must come before the click that raises
    // the prompt. An empty optional plays Cancel.
    void Name(std::optional<std::string> name) { FDialogs.Headless.ScriptInput({std::move(name)}); }
};

TEST_F(VideoSettingsWindowTest, OpensOnTheChosenPresetAndMode) {
    TfmOptionGraphic& w = Open();
    EXPECT_EQ(w.Caption, "Video settings");
    // The list is sorted by its shown text, not kept in file order: the file has Low, High, Mine,
    // Own. User presets get "Custom : " and so come before the built-in ones, which puts "Low" at
    // index 3.
    EXPECT_EQ(w.PresetCombo.Items, (std::vector<std::string>{"Custom : Mine", "Custom : Own", "Preset : High", "Preset : Low"}));
    EXPECT_EQ(w.PresetCombo.ItemIndex(), 3);
    EXPECT_EQ(w.ResolutionLabel.Caption, "800x600x32");
    // The right end of the slider must give the largest 32-bit mode, although the 16-bit 1024x768
    // mode comes last in the fixture's list.
    ASSERT_TRUE(w.ResolutionTB.InputPosition(w.ResolutionTB.Max));
    EXPECT_EQ(FController->SelectedModeText, "1280x1024x32");
    ASSERT_TRUE(w.FullScreenCB.InputChecked(false));
    EXPECT_FALSE(FController->FullScreen);
    // A built-in preset can be neither changed nor deleted.
    EXPECT_FALSE(w.DeletePresetBtn.Visible);
    EXPECT_FALSE(w.ModifySettingsBtn.Visible);
    EXPECT_FALSE(w.CustomSettingsCB.Enabled);
    EXPECT_FALSE(w.ModelQualityTB.Enabled);
    EXPECT_FALSE(w.ExpandAllCB.Visible);
    EXPECT_FALSE(w.ClockEdit.Visible);
}

TEST_F(VideoSettingsWindowTest, LayoutFollowsModifyAndDetailedSettings) {
    TfmOptionGraphic& w = Open();
    // True only when all five groups show, so a true result proves each of them, while a false one
    // says that at least one is hidden.
    auto detailGroups = [&w] {
        return w.MiscGroup.Visible && w.TextureGroup.Visible && w.LightingGroup.Visible && w.TerrainAndWaterGroup.Visible &&
               w.ModelsGroup.Visible;
    };
    // Three heights tell the layouts apart: 207 for presets and display, 308 with the basic group,
    // 624 with the detail groups.
    EXPECT_EQ(w.Width, 592);
    EXPECT_EQ(w.Height, 207);
    EXPECT_FALSE(w.BasicSettingsGroup.Visible);

    Choose("Custom : Mine");
    ASSERT_TRUE(w.ModifySettingsBtn.Click());
    EXPECT_EQ(w.Height, 308);
    EXPECT_TRUE(w.BasicSettingsGroup.Visible);
    EXPECT_FALSE(detailGroups());

    // Ticking custom settings swaps the basic group for the five detail groups; the two layouts do
    // not show together.
    ASSERT_TRUE(w.CustomSettingsCB.InputChecked(true));
    EXPECT_EQ(w.Height, 624);
    EXPECT_FALSE(w.BasicSettingsGroup.Visible);
    EXPECT_TRUE(detailGroups());
    // The preset now has its own copy of the shared level it used.
    TOptionGraphicForFormCustom* own = Selected()->GetOptionGraphicForFormCustom();
    // "Mine" came from the file with no custom settings of its own. IsAPreset being false shows
    // that it no longer points at an entry of the shared list, so later edits stay with it.
    EXPECT_FALSE(own->IsAPreset);
    EXPECT_TRUE(w.ModelsCustomCB.Enabled);

    // A built-in preset shows presets and display only.
    Choose("Preset : Low");
    // Modify was on for "Mine", yet choosing a built-in preset brings the window back to its
    // smallest height.
    EXPECT_EQ(w.Height, 207);
}

// Every layout of the window within the screen, OK and Cancel below what scrolls; on a
// common screen the presets alone and the basic slider show whole.
TEST_F(VideoSettingsWindowTest, EachLayoutFitsTheScreenWithOkAndCancelInView) {
    using platform::forms::TFormSize;
    TfmOptionGraphic& w = Open();
    // The footer must begin at the second control from the end, so that exactly two controls stay
    // outside the scrolling part. The next check pins Cancel as the very last one, which makes the
    // order of the window's controls matter.
    ASSERT_EQ(platform::forms::FooterStart(w), w.Controls().size() - 2);
    ASSERT_EQ(w.Controls().back().get(), &w.CancelBtn);
    // Lays the window out for three screen sizes. On each it must fit the available room, keep at
    // least its design width and have a footer. The flag adds the demand that nothing scrolls, and
    // only for the 1280x800 screen.
    auto check = [&w](const char* layout, bool wholeOnCommonScreen) {
        for (TFormSize screen : {TFormSize{1280, 800}, TFormSize{1024, 768}, TFormSize{800, 600}}) {
            const auto l = platform::forms::LayOutForm(w, screen);
            // The limit is the room the window may take on that screen, not the raw screen size.
            const TFormSize room = platform::forms::RoomOnScreen(w, screen);
            EXPECT_LE(l.Window.Height, room.Height) << layout << " on " << screen.Height;
            EXPECT_LE(l.Window.Width, room.Width) << layout << " on " << screen.Width;
            EXPECT_GE(l.Window.Width, TfmOptionGraphic::kWidth) << layout;
            EXPECT_GT(l.FooterHeight, 0) << layout;
            if (screen.Width == 1280 && wholeOnCommonScreen) {
                EXPECT_FALSE(l.Scrolls) << layout;
                EXPECT_GE(l.Window.Height, l.Content.Height) << layout;
            }
        }
    };
    check("presets and display", true);
    Choose("Custom : Mine");
    ASSERT_TRUE(w.ModifySettingsBtn.Click());
    check("basic settings", true);
    ASSERT_TRUE(w.CustomSettingsCB.InputChecked(true));
    // False drops only the demand that nothing scrolls; the size limits and the footer are still
    // checked for this tallest layout.
    check("detailed settings", false);
}

// "Own" starts with model level 1 of the shared list. The test switches its models to a private
// copy, moves the sliders to their low end, then compares the copy with the shared level.
TEST_F(VideoSettingsWindowTest, EditsReachTheUserPresetAndNeverTheSharedLevels) {
    TfmOptionGraphic& w = Open();
    Choose("Custom : Own");
    // The detail groups show only once asked for.
    EXPECT_FALSE(w.ModelsCustomCB.InputChecked(true));
    // Input to a control that is not showing is refused and returns false. After this click the
    // same tick is accepted, so the order of the two attempts is the point.
    ASSERT_TRUE(w.ModifySettingsBtn.Click());
    ASSERT_TRUE(w.ModelsCustomCB.InputChecked(true));
    // The slider runs against the stored value: position 0 is the lowest quality and is stored as
    // a degrade of 2. The animation slider has a shorter range, and its position 0 is stored as 1.
    ASSERT_TRUE(w.ModelQualityTB.InputPosition(0));
    ASSERT_TRUE(w.AnimationQualityTB.InputPosition(0));
    // This slider chooses a shared texture level by index, so it stores position 0 as it is; no
    // private copy is involved.
    ASSERT_TRUE(w.TextureTB.InputPosition(0));
    // Closing first means the values below are read from the settings alone, with no controller
    // left to supply them.
    Close();
    TOptionGraphicForFormCustom* own = S::Current()->FindPresetOnly("Own")->GetOptionGraphicForFormCustom();
    ASSERT_TRUE(own->ModelsUseCustom);
    EXPECT_EQ(own->GetModels()->ModelQualityDegrade, 2);
    EXPECT_EQ(own->GetModels()->AnimationQualityDegrade, 1);
    EXPECT_FALSE(own->GetModels()->IsAPreset);
    EXPECT_EQ(own->TexturePreset, 0);
    // Entry 1 is the level "Own" used before the edit. Had the window written through to it, its
    // degrades would now be 2 and 1 instead of 0.
    auto* shared = static_cast<TOptionGraphicForFormModels*>(S::Current()->ModelsPresets->GetItem(1));
    EXPECT_EQ(shared->ModelQualityDegrade, 0);
    EXPECT_EQ(shared->AnimationQualityDegrade, 0);
}

// Goes through the possible answers to the name prompt in turn: a reserved name, a new one, the
// preset's own, another user preset's with No and then Yes, and Cancel. The steps build on each
// other, since each starts from the preset the last one left selected.
TEST_F(VideoSettingsWindowTest, SaveAsRefusesBuiltInNamesAndCopiesWhatTheWindowShows) {
    TfmOptionGraphic& w = Open();
    const std::vector<std::string> before = PresetNames();
    // " LAST SETTINGS THAT WORKED" is rewritten at every clean quit: refused even when absent.
    for (const char* name : {"High", kLastGoodSettingsName}) {
        // Shown dialogs add up, so they are cleared on each pass to let the size check below mean
        // one message for this name.
        FDialogs.Headless.ClearShown();
        Name(name);
        ASSERT_TRUE(w.SavePresetBtn.Click());
        // An ASSERT, because the next line reads element 0 and must not run on an empty list.
        ASSERT_EQ(DialogTexts().size(), 1u) << name;
        EXPECT_EQ(DialogTexts()[0], "This name is already used by a built-in preset. Choose another one.");
        EXPECT_EQ(PresetNames(), before);
        // A refused name must leave the selection alone too, not only the list of presets.
        EXPECT_EQ(Selected()->Name, "Low");
    }

    // A built-in preset is copied as a user preset, which carries the edits shown.
    Name("Mine too");
    ASSERT_TRUE(w.SavePresetBtn.Click());
    TOptionGraphicForFormDetail* copy = Selected();
    EXPECT_EQ(copy->Name, "Mine too");
    EXPECT_FALSE(copy->IsABuiltInPreset);
    EXPECT_FALSE(copy->IsReadOnly());
    EXPECT_TRUE(w.CustomSettingsCB.Enabled);
    // The original must still be built in: saving made a second object and did not convert "Low"
    // itself.
    EXPECT_TRUE(S::Current()->FindPresetOnly("Low")->IsABuiltInPreset);

    // Its own name again: a warning, nothing else. Another user preset's: asked first.
    FDialogs.Headless.ClearShown();
    Name("Mine too");
    w.SavePresetBtn.Click();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"The preset is already saved under this name."});
    // The answer is scripted before the click because the dialog is answered while Click runs.
    // With No, "Mine" keeps its clock of 1200 and the selection stays on "Mine too".
    FDialogs.Headless.Script({A::No});
    Name("Mine");
    w.SavePresetBtn.Click();
    EXPECT_EQ(Selected()->Name, "Mine too");
    EXPECT_EQ(S::Current()->FindPresetOnly("Mine")->ClockFrequency, 1200);
    FDialogs.Headless.Script({A::Yes});
    Name("Mine");
    w.SavePresetBtn.Click();
    EXPECT_EQ(Selected()->Name, "Mine");
    // The old "Mine" had 1200. Zero shows that the content now comes from the copy of "Low", whose
    // text sets no clock.
    EXPECT_EQ(Selected()->ClockFrequency, 0);
    const std::vector<std::string> names = PresetNames();
    // Exactly one entry of that name: the old preset was replaced, and the new one was not added
    // beside it.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Mine"), 1);

    // Cancel changes nothing.
    const std::vector<std::string> now = PresetNames();
    // An empty optional differs from an empty string: no name was given at all.
    Name(std::nullopt);
    w.SavePresetBtn.Click();
    EXPECT_EQ(PresetNames(), now);
}

// Save As normally adds a preset, but one just made with the New button takes the typed name
// itself.
TEST_F(VideoSettingsWindowTest, NewPresetIsRenamedInPlaceBySaveAs) {
    TfmOptionGraphic& w = Open();
    ASSERT_TRUE(w.NewPresetBtn.Click());
    EXPECT_EQ(Selected()->Name, "New preset");
    // A new preset opens ready for editing, which is why the height is already 308 without a click
    // on Modify.
    EXPECT_TRUE(FController->Modify);
    EXPECT_EQ(w.Height, 308);
    ASSERT_TRUE(w.NewPresetBtn.Click());
    // Counted after the second new preset and before the save, so an equal count afterwards means
    // a rename and not an extra entry.
    const size_t count = PresetNames().size();
    Name("Evening");
    w.SavePresetBtn.Click();
    EXPECT_EQ(Selected()->Name, "Evening");
    EXPECT_EQ(PresetNames().size(), count);
}

TEST_F(VideoSettingsWindowTest, DeletingTheSelectedUserPresetSelectsANewAutomaticOne) {
    TfmOptionGraphic& w = Open();
    Choose("Custom : Own");
    ASSERT_TRUE(w.ModifySettingsBtn.Click());
    // Gives the preset its own model settings with their controls on show, so the deletion removes
    // objects the window was just displaying.
    ASSERT_TRUE(w.ModelsCustomCB.InputChecked(true));
    ASSERT_TRUE(w.DeletePresetBtn.Visible);

    // No must leave the preset both present and selected; the same button is then pressed again
    // with Yes.
    FDialogs.Headless.Script({A::No});
    ASSERT_TRUE(w.DeletePresetBtn.Click());
    EXPECT_EQ(Selected()->Name, "Own");

    FDialogs.Headless.Script({A::Yes});
    ASSERT_TRUE(w.DeletePresetBtn.Click());
    EXPECT_FALSE(S::Current()->PresetExists("Own"));
    TOptionGraphicForFormDetail* now = Selected();
    EXPECT_TRUE(now->IsAutomatic);
    // Built from the machine facts of the base fixture: a processor of 1425 MHz is written as
    // 1400MHz, followed by the adapter's description, "Test card".
    EXPECT_EQ(now->Name, "1400MHz -- Test card");
    // An automatic preset is listed with the "Preset : " prefix, like a built-in one, and the
    // combo box must point at it.
    EXPECT_EQ(w.PresetCombo.Items[size_t(w.PresetCombo.ItemIndex())], "Preset : 1400MHz -- Test card");
    EXPECT_EQ(std::count(w.PresetCombo.Items.begin(), w.PresetCombo.Items.end(), "Custom : Own"), 0);
    // The window works on: what it shows and reads belongs to live presets (ASan watches).
    ASSERT_TRUE(w.AutoDetectBtn.Click());
    // Switching presets and closing make the controller touch its presets once more after the
    // deletion, where a pointer to the deleted one would show up.
    Choose("Custom : Mine");
    Close();
}

// With the mod source answering true, even a built-in preset can be edited. Compare the first
// test, where the same preset leaves these controls hidden or disabled.
TEST_F(VideoSettingsWindowTest, SettingsModDisablesNothingAndShowsTheExtraControls) {
    TfmOptionGraphic& w = Open(true);
    // Built-in "Low" is selected.
    EXPECT_TRUE(FController->ExpandAll);
    EXPECT_TRUE(w.ExpandAllCB.Visible);
    EXPECT_EQ(w.Height, 308);
    // These must be usable, which asks more than Enabled: they have to be reachable in the layout
    // now showing.
    for (const platform::forms::TControl* c :
         std::initializer_list<const platform::forms::TControl*>{&w.BuiltInCB, &w.HardwareEdit, &w.ClockEdit, &w.DeletePresetBtn,
                                                              &w.ModifySettingsBtn})
        EXPECT_TRUE(c->IsUsable()) << c->Caption;
    // Only Enabled is asked here, because the list mixes basic and detail controls and the two
    // layouts do not show at the same time. At height 308 the basic one is up.
    for (const platform::forms::TControl* c : std::initializer_list<const platform::forms::TControl*>{
             &w.CustomSettingsCB, &w.DetailTB, &w.TerrainAndWaterTB, &w.ModelsTB, &w.TextureTB, &w.LightingTB,
             &w.ModelsCustomCB, &w.TrilinearFilteringCB, &w.GroundDetailTexturesCB, &w.ModelQualityTB,
             &w.TextureQualityTB, &w.Force16BitTexturesCB, &w.DynamicLightCountSpinEdit, &w.ShadowQualityTB,
             &w.SpecularLightingCB})
        EXPECT_TRUE(c->Enabled) << c->Caption;
    // Without the expansion the window falls back to the height a built-in preset has without the
    // mod.
    ASSERT_TRUE(w.ExpandAllCB.InputChecked(false));
    EXPECT_EQ(w.Height, 207);
}

// Unticking the box would throw away the preset's own settings, so the window asks first. The test
// answers No, then Yes.
TEST_F(VideoSettingsWindowTest, RevertingToBasicSettingsAnsweredNoKeepsTheBox) {
    TfmOptionGraphic& w = Open();
    Choose("Custom : Own");
    TOptionGraphicForFormCustom* own = Selected()->GetOptionGraphicForFormCustom();
    FDialogs.Headless.Script({A::No});
    // The input itself is accepted and returns true; it is the answer No that puts the tick back.
    ASSERT_TRUE(w.CustomSettingsCB.InputChecked(false));
    EXPECT_EQ(FDialogs.Headless.Shown().size(), 1u);
    EXPECT_TRUE(w.CustomSettingsCB.Checked);
    EXPECT_TRUE(Selected()->UseCustom);
    // Compares pointers: the very same object must remain, not a fresh copy with equal values.
    EXPECT_EQ(Selected()->GetOptionGraphicForFormCustom(), own);

    FDialogs.Headless.Script({A::Yes});
    ASSERT_TRUE(w.CustomSettingsCB.InputChecked(false));
    EXPECT_FALSE(Selected()->UseCustom);
    // After Yes the preset refers to a shared level again. The old pointer is not used from here
    // on, since its object belonged to the settings just given up.
    EXPECT_TRUE(Selected()->GetOptionGraphicForFormCustom()->IsAPreset);
    EXPECT_TRUE(w.DetailTB.Enabled);
}

TEST_F(VideoSettingsWindowTest, BadClockTextIsReplacedByTheStoredValue) {
    // The clock field shows only with the mod on, so the window is opened that way to let the
    // field take input.
    TfmOptionGraphic& w = Open(true);
    Choose("Custom : Mine");
    EXPECT_EQ(w.ClockEdit.Text, "1200");
    // Trailing letters, no text, no digits at all, and a number too large for a 32-bit integer,
    // whose maximum is 2147483647. Each is accepted as input but then replaced by the stored 1200.
    for (const char* bad : {"12x", "", "fast", "99999999999"}) {
        ASSERT_TRUE(w.ClockEdit.InputText(bad));
        EXPECT_EQ(w.ClockEdit.Text, "1200") << bad;
    }
    // Spaces around a number are no error: " 1500 " is stored as 1500.
    ASSERT_TRUE(w.ClockEdit.InputText(" 1500 "));
    EXPECT_EQ(Selected()->ClockFrequency, 1500);
    // Free text needs no check of its form. It is read back after Close to show that it reached
    // the preset and not just the control.
    ASSERT_TRUE(w.HardwareEdit.InputText("Quiet box"));
    Close();
    EXPECT_EQ(S::Current()->FindPresetOnly("Mine")->HardwareString, "Quiet box");
}

TEST_F(VideoSettingsWindowTest, CommitKeepsTheControllerThatCommitsTwice) {
    TfmOptionGraphic& w = Open();
    Choose("Custom : Mine");
    // Unbinding first shows that Commit works from the controller's own state and needs no window.
    FController->Unbind();
    FController->Commit();
    FController->Commit();
    // The second Commit hands over a controller the settings already hold. Releasing the old one
    // before taking the new one would destroy the object being stored.
    EXPECT_EQ(S::Current()->GetMainOptionGraphicForForm(), FController);
    EXPECT_EQ(S::Current()->CurrentSettingsName, "Mine");
    EXPECT_EQ(S::Current()->GetCurrentResolutionString(), "800x600x32");
    EXPECT_TRUE(S::Current()->NotFirstRun);
    (void)w;
    // With the pointer cleared, the Close in TearDown returns at once instead of freeing the
    // controller a second time.
    FController = nullptr;  // the settings own it now
}

// Opened from a button: OK commits and the configuration follows; Cancel drops the change.
TEST_F(VideoSettingsWindowTest, OpenedFromAButtonOkCommitsAndCancelDrops) {
    // Does not call Open: ShowVideoSettingsWindow makes its own window and controller, and this
    // scope answers the modal form in place of a user.
    platform::forms::TScopedForms forms;
    // Returns an action that runs on the form before the scripted button is pressed. It finds the
    // combo box by name, because the test has no pointer to this window.
    auto choose = [](const char* item) {
        return [item](platform::forms::TForm& f) {
            auto& combo = f.Get<platform::forms::TComboBox>("PresetCombo");
            ASSERT_TRUE(combo.InputItem(item));
        };
    };
    // One script entry serves one showing: the form expected, the button to press, a modal result
    // and the action. The choice of "High" is really made before Cancel, so there is a change to
    // drop.
    forms.Headless.Script({"fmOptionGraphic", "CancelBtn", platform::forms::TModalResult::None, choose("Preset : High")});
    ShowVideoSettingsWindow();
    EXPECT_EQ(S::Current()->CurrentSettingsName, "Low");
    EXPECT_FALSE(S::Current()->AskToReloadLastGoodSettings);
    EXPECT_EQ(FStore.User[kVideoSettingsFile].find("AskToReloadLastGoodSettings = True"), std::string::npos);

    forms.Headless.Script({"fmOptionGraphic", "OkBtn", platform::forms::TModalResult::None, choose("Preset : High")});
    ShowVideoSettingsWindow();
    EXPECT_EQ(S::Current()->CurrentSettingsName, "High");
    EXPECT_TRUE(S::Current()->NotFirstRun);
    EXPECT_FALSE(S::Current()->AskToReloadLastGoodSettings);
    // Looks in the saved text as well as in memory, since OK has to write the user file.
    EXPECT_NE(FStore.User[kVideoSettingsFile].find("CurrentSettingsName = 'High'"), std::string::npos);
    ASSERT_NE(CurrentGraphicConfig(), nullptr);
    // Both entries were used, so each call opened the window exactly once.
    EXPECT_EQ(forms.Headless.Answered().size(), 2u);
}

// A button asks the settings for their window: they raise the event, and only a listening
// window opens.
TEST_F(VideoSettingsWindowTest, FromAButtonTheSettingsRaiseAndTheWindowListens) {
    platform::forms::TScopedForms forms;
    // The listeners are global and may have been set earlier in the same process; the first half
    // of the test needs none.
    VideoSettingsEvents() = {};
    S::ShowVideoSettings(false);
    EXPECT_TRUE(forms.Headless.Shown().empty());
    ListenForVideoSettingsWindow();
    S::ShowVideoSettings(false);
    // The whole list is compared, so one request opens one window and nothing else.
    EXPECT_EQ(forms.Headless.Shown(), (std::vector<std::string>{"fmOptionGraphic"}));
    // The base TearDown does not clear these listeners, so the test does it itself.
    VideoSettingsEvents() = {};
}

}  // namespace

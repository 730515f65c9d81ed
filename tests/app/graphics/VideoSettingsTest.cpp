/*
 * Checks video settings from stored text through to the committed graphic configuration. Text
 * placed in FStore is loaded into one current settings object, whose named detail preset leads to
 * a custom level and from there to lighting, texture, model and terrain levels, each either shared
 * from a list or owned by the preset. Showing the settings commits the selected preset to the
 * current graphic config, and a quit hook or an explicit save writes the object back. Tests
 * simulate a new start by releasing the in-memory objects while FStore keeps its text, so the
 * order of save, restart and load decides what each run sees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/graphics/GraphicSettingsFixture.h"
#include "app/graphics/MainOptionGraphicForForm.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/modules/QuitGame.h"
#include "foundation/containers/NewList.h"

namespace {

using S = TMainOptionGraphicStaticInformation;

// Returns the whole file as text. A file that cannot be opened gives an empty string rather than
// an error, so the caller has to assert that the result is not empty.
std::string ShippedFile(const std::string& name) {
    // getenv returns null when the variable is unset, and building a std::string from null is
    // undefined, hence the fallback to the working directory.
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/Kardun/DataLight/GlobalParam/ConfigDefault/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two levels in every list; "Low" by index, "Own" with its own custom settings.
const char* const kSettings =
    "object VideoSettings : TMainOptionGraphicStaticInformation "
    "  VideoSettingsVersion = '12 peklo' CurrentSettingsName = 'Low' CurrentResolutionString = '800x600x32' "
    "  TerrainAndWaterPresets = [object : TOptionGraphicForFormTerrainAndWater end, "
    "                            object : TOptionGraphicForFormTerrainAndWater TransparentWater = TRUE end] "
    "  ModelsPresets = [object : TOptionGraphicForFormModels ModelQualityDegrade = 2 end, "
    "                   object : TOptionGraphicForFormModels end] "
    "  TexturePresets = [object : TOptionGraphicForFormTexture TextureDegrade = 2 Force16BitTextures = TRUE end, "
    "                    object : TOptionGraphicForFormTexture end] "
    "  LightingPresets = [object : TOptionGraphicForFormLighting ShadowQualityDegrade = 7 DynamicLightCount = 99 end, "
    "                     object : TOptionGraphicForFormLighting DynamicLightCount = 4 UseDynamicShadows = TRUE end] "
    "  CustomPresets = [object : TOptionGraphicForFormCustom end, "
    "                   object : TOptionGraphicForFormCustom OptionGraphicForFormTerrainAndWaterPreset = 1 "
    "                     OptionGraphicForFormModelsPreset = 1 OptionGraphicForFormTexturePreset = 1 "
    "                     OptionGraphicForFormLightingPreset = 1 end] "
    "  DetailPresets = [object : TOptionGraphicForFormDetail Name = 'Low' IsABuiltInPreset = TRUE end, "
    "                   object : TOptionGraphicForFormDetail Name = 'High' IsABuiltInPreset = TRUE "
    "                     OptionGraphicForFormCustomPreset = 1 end, "
    "                   object : TOptionGraphicForFormDetail Name = 'Wild' OptionGraphicForFormCustomPreset = 40 end, "
    "                   object : TOptionGraphicForFormDetail Name = 'Own' OptionGraphicForFormCustom_UseCustom = TRUE "
    "                     OptionGraphicForFormCustom_ForSave = object : TOptionGraphicForFormCustom "
    "                       OptionGraphicForFormLightingPreset = -3 OptionGraphicForFormLighting_UseCustom = TRUE "
    "                       OptionGraphicForFormLighting_ForSave = object : TOptionGraphicForFormLighting "
    "                         ShadowQualityDegrade = 5 DynamicLightCount = 0 end end end] "
    "end";

class VideoSettingsTest : public GraphicSettingsFixture {
protected:
    // The base set-up runs first, so that this default text is in place after anything the base
    // does to the store and before a test loads it.
    void SetUp() override {
        GraphicSettingsFixture::SetUp();
        FStore.Default[kVideoSettingsFile] = kSettings;
    }
    // Pointers from here end with the next Restart, so a test that restarts has to fetch the
    // settings again, as well as any preset it took from them.
    S* Settings() {
        S::LoadVideoSettings();
        return S::Current();
    }
    // The next start: what this run holds goes, what was stored stays.
    void Restart() {
        // Both the settings and the config committed from them must go, or the next start could
        // pass on values left over from this one. Clearing the shown dialogs makes later checks
        // count questions of the new start alone.
        S::ReleaseVideoSettings();
        ReleaseCurrentGraphicConfig();
        FDialogs.Headless.ClearShown();
    }
};

// A level getter returns the list element itself while UseCustom is false, and a private copy once
// it is true. Pointer comparisons tell the two apart, since a copy would have equal values.
TEST_F(VideoSettingsTest, LevelsComeFromTheListsUnlessOwn) {
    S* s = Settings();
    TOptionGraphicForFormDetail* high = s->FindPreset("High");
    ASSERT_NE(high, nullptr);
    TOptionGraphicForFormCustom* shared = high->GetOptionGraphicForFormCustom();
    EXPECT_EQ(shared, s->CustomPresets->GetItem(1));
    EXPECT_TRUE(shared->IsAPreset);
    EXPECT_EQ(shared->GetTerrainAndWater(), s->TerrainAndWaterPresets->GetItem(1));

    // Switching to custom clones the shared level once; the list element is left alone.
    high->UseCustom = true;
    // The clone is made from the level in use, so it keeps ModelsPreset 1 from list element 1 but
    // drops the IsAPreset mark. A second call has to return the same object, otherwise edits to
    // the copy would be lost.
    TOptionGraphicForFormCustom* own = high->GetOptionGraphicForFormCustom();
    EXPECT_NE(own, shared);
    EXPECT_FALSE(own->IsAPreset);
    EXPECT_EQ(own->ModelsPreset, 1);
    EXPECT_EQ(high->GetOptionGraphicForFormCustom(), own);
    EXPECT_EQ(high->GetCustomForSave(), own);

    // Back to the shared level: the copy is released (ASan sees a leak or a double release).
    high->UseCustom = false;
    // From here own points to a released object and must not be read. The null from
    // GetCustomForSave means a preset on a shared level has no private copy to store.
    EXPECT_EQ(high->GetOptionGraphicForFormCustom(), shared);
    EXPECT_EQ(high->GetCustomForSave(), nullptr);
    // The clone belongs to the preset and was not added to the shared list, which still has its
    // two elements.
    EXPECT_EQ(s->CustomPresets->GetCount(), 2);
}

// Covers numbers in the file that lie outside their lists or ranges, both in shared levels and in
// a preset's own copy.
TEST_F(VideoSettingsTest, IndexesAndLevelsFromTheFileAreClampedToTheirLists) {
    S* s = Settings();
    TOptionGraphicForFormDetail* wild = s->FindPreset("Wild");
    ASSERT_NE(wild, nullptr);
    EXPECT_EQ(wild->GetOptionGraphicForFormCustom(), s->CustomPresets->GetItem(1));
    // The index is corrected in the field too: 40 in a list of two becomes 1, the last valid
    // index, so a later save would not carry 40 on.
    EXPECT_EQ(wild->CustomPreset, 1);

    // "Own" nests two private copies, a custom level and a lighting level inside it. Clamping has
    // to reach the inner one: shadow 5 becomes 2, and 0 lights become 1.
    TOptionGraphicForFormCustom* own = s->FindPreset("Own")->GetOptionGraphicForFormCustom();
    EXPECT_FALSE(own->IsAPreset);
    TOptionGraphicForFormLighting* l = own->GetLighting();
    EXPECT_FALSE(l->IsAPreset);
    EXPECT_EQ(l->ShadowQualityDegrade, 2);
    EXPECT_EQ(l->DynamicLightCount, 1);
    // Dropping the own lighting falls back to the index beside it. The file gave -3, which clamps
    // to 0, the first list element.
    own->LightingUseCustom = false;
    EXPECT_EQ(own->GetLighting(), s->LightingPresets->GetItem(0));
    EXPECT_EQ(own->LightingPreset, 0);
    // Shared elements are clamped by the same limits: shadow 7 becomes 2 and 99 lights become 8.
    // With the own copy above, this shows both ends of the light range, 1 to 8.
    auto* shared = static_cast<TOptionGraphicForFormLighting*>(s->LightingPresets->GetItem(0));
    EXPECT_EQ(shared->ShadowQualityDegrade, 2);
    EXPECT_EQ(shared->DynamicLightCount, 8);

    // A clamped shadow level still gives a usable shadow map.
    s->CurrentSettingsName = "Low";
    // Committing "Low" carries lighting element 0 into the config: shadow degrade 2 gives a 512
    // wide map, and the clamped 8 arrives as the light limit.
    S::ShowVideoSettings(true);
    EXPECT_EQ(CurrentGraphicConfig()->OptionGraphic_Divers->OmbreRenderTargetWidth, 512);
    EXPECT_EQ(CurrentGraphicConfig()->OptionGraphic_Divers->DynamicLightMaxCount, 8);
}

// The getter reports the mode that was chosen, not the text that was set. Size and depth are both
// matched: 1000x700x32 moves to 1024x768x32, while 1280x1024x16 keeps its size and changes depth
// to 32. Text that is no mode at all gives 1024x768x32.
TEST_F(VideoSettingsTest, ModeTextThatNamesNoListedModeTakesTheNearest) {
    S* s = Settings();
    const struct {
        const char* Text;
        const char* Want;
    } cases[] = {
        {"1024x768x16", "1024x768x16"}, {"1000x700x32", "1024x768x32"}, {"garbage", "1024x768x32"},
        {"", "1024x768x32"},            {"1280x1024x16", "1280x1024x32"}, {"10x10x32", "640x480x32"},
    };
    for (const auto& k : cases) {
        s->SetCurrentResolutionString(k.Text);
        EXPECT_EQ(s->GetCurrentResolutionString(), k.Want) << k.Text;
    }
    s->SetCurrentResolutionString("800x600x32");
    EXPECT_EQ(s->ResolutionWidth(), 800);
    EXPECT_EQ(s->ResolutionHeight(), 600);
}

// Feeds machine facts straight into the level computation, without loading settings, so the
// expected levels depend on the card and the clock passed in.
TEST_F(VideoSettingsTest, DetectionLevelsFollowTheCard) {
    platform::TMachineFacts slow;
    slow.VideoMemoryBytes = int64_t(64) << 20;
    slow.DXT1 = slow.DXT3 = true;
    THardwareLevels h = ComputeHardwareLevels(slow, 1000);
    // The figure is not the raw card memory: 64 MB with both DXT formats present counts as 184.
    EXPECT_EQ(h.Megabytes, 184);
    EXPECT_DOUBLE_EQ(h.Texture, 1);
    EXPECT_DOUBLE_EQ(h.Models, 1.0 / 3);
    EXPECT_DOUBLE_EQ(h.Lighting, 0.25);
    // The value lies just above one half, which matters when it is rounded to an index: in a list
    // of two it selects the second level, where 0.25 and 1/3 select the first.
    EXPECT_DOUBLE_EQ(h.TerrainAndWater, 0.51);
    EXPECT_FALSE(h.AnimatedCursors || h.Trilinear);

    platform::TMachineFacts fast;
    fast.VideoMemoryBytes = int64_t(1024) << 20;
    fast.HardwareTransformAndLight = true;
    fast.VertexShaderVersion = 0x0101;
    fast.PixelShaderVersion = 0x0104;
    h = ComputeHardwareLevels(fast, 2500);
    EXPECT_DOUBLE_EQ(h.Models, 1);
    EXPECT_DOUBLE_EQ(h.Lighting, 1);
    EXPECT_DOUBLE_EQ(h.TerrainAndWater, 1);
    EXPECT_TRUE(h.AnimatedCursors && h.Trilinear);

    // Rounds to a multiple of 50, with ties going to the even multiple: 1425 / 50 is 28.5 and
    // becomes 28, giving 1400, while 1475 / 50 is 29.5 and becomes 30, giving 1500. 1437.4 is no
    // tie and goes to the nearest, 1450.
    EXPECT_EQ(RoundedClock(1425), 1400);
    EXPECT_EQ(RoundedClock(1475), 1500);
    EXPECT_EQ(RoundedClock(1437.4), 1450);
}

TEST_F(VideoSettingsTest, UnknownNameSelectsAFreshlyDetectedPresetThatIsNotRemembered) {
    // The same slow card as in the detection test, so its levels 1, 1/3, 0.25 and 0.51 can be
    // followed into the indexes below. The facts are set before the settings are loaded.
    FFacts.VideoMemoryBytes = int64_t(64) << 20;
    FFacts.DXT1 = FFacts.DXT3 = true;
    FFacts.HardwareTransformAndLight = false;
    FFacts.VertexShaderVersion = FFacts.PixelShaderVersion = 0;
    FFacts.ProcessorMHz = 1010;
    S* s = Settings();
    s->CurrentSettingsName = "";
    // No preset has the current name, so the lookup detects one, adds it and makes it current. The
    // name is built from the rounded clock, 1010 to 1000, and the card.
    TOptionGraphicForFormDetail* p = s->GetCurrentPreset();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name, "1000MHz -- Test card");
    EXPECT_EQ(s->CurrentSettingsName, p->Name);
    EXPECT_TRUE(p->IsABuiltInPreset && p->IsAutomatic);
    EXPECT_EQ(p->ClockFrequency, 1000);
    TOptionGraphicForFormCustom* c = p->GetOptionGraphicForFormCustom();
    // Two levels per list: round(level) picks the index.
    EXPECT_EQ(c->TexturePreset, 1);
    EXPECT_EQ(c->ModelsPreset, 0);
    EXPECT_EQ(c->LightingPreset, 0);
    EXPECT_EQ(c->TerrainAndWaterPreset, 1);
    // Detecting again replaces the preset of the same name.
    const int count = s->DetailPresets->GetCount();
    // A lookup that fails runs detection as a side effect. The facts are unchanged, so the name is
    // the same and the count must not grow. The earlier p and c may no longer be valid after this
    // call and are not used again.
    s->FindPreset("nothing of that name");
    EXPECT_EQ(s->DetailPresets->GetCount(), count);

    // Saved with an empty name, so the next start detects again; the name stays in memory.
    s->SaveWithoutQuestion();
    EXPECT_EQ(s->CurrentSettingsName, "1000MHz -- Test card");
    Restart();
    // Loading by itself does not detect anything; the name stays empty until a preset is asked
    // for.
    EXPECT_EQ(Settings()->CurrentSettingsName, "");
}

TEST_F(VideoSettingsTest, FirstStartCopiesTheDefaultsAndAnOldVersionIsReplaced) {
    S* s = Settings();
    // Loading has already written the user's copy, before any explicit save.
    ASSERT_EQ(FStore.User.count(kVideoSettingsFile), 1u);
    EXPECT_EQ(s->DetailPresets->GetCount(), 4);
    ASSERT_NE(CurrentGraphicConfig(), nullptr);

    Restart();
    // The text is put in after Restart and before the next load, so it is what the new start
    // finds. Its version differs, so "Mine" is discarded along with the rest of the file.
    FStore.User[kVideoSettingsFile] =
        "object V : TMainOptionGraphicStaticInformation VideoSettingsVersion = '11 old' CurrentSettingsName = 'Mine' end";
    s = Settings();
    EXPECT_EQ(s->VideoSettingsVersion, "12 peklo");
    EXPECT_EQ(s->CurrentSettingsName, "Low");
    // Equality with the full default text shows that the replacement is a plain copy, not the
    // settings object written out again.
    EXPECT_EQ(FStore.User[kVideoSettingsFile], kSettings);

    // A file without lists still gives one level of each.
    Restart();
    // The version is current here, so the file is kept and the defaults do not replace it. The
    // absent lists have to be filled in by the loader itself.
    FStore.User[kVideoSettingsFile] = "object V : TMainOptionGraphicStaticInformation VideoSettingsVersion = '12 peklo' end";
    s = Settings();
    for (TNewList* l : {s->DetailPresets, s->CustomPresets, s->TerrainAndWaterPresets, s->ModelsPresets,
                        s->TexturePresets, s->LightingPresets}) {
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->GetCount(), 1);
    }
    EXPECT_NE(s->GetCurrentPreset(), nullptr);
}

TEST_F(VideoSettingsTest, AnUncleanEndAsksOnceForTheLastSettingsThatWorked) {
    // The hook sits in QuitHooks(), outside the settings object, so it survives each Restart in
    // this test and is cleared by hand at the end.
    InstallGraphicSettingsQuitHook();
    // First run: start-up commits "High", the game runs (the mark says ask), then quits cleanly.
    Settings()->CurrentSettingsName = "High";
    S::ShowVideoSettings(true);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    // Stands for a clean quit: it stores the current choice, keeps a copy of it under the last
    // good name and takes back the mark that would ask at the next start.
    QuitHooks().StoreGraphicSettings(true);
    ASSERT_TRUE(S::Current()->PresetExists(kLastGoodSettingsName));

    // A clean quit asks nothing at the next start.
    Restart();
    // ShowVideoSettings loads the settings itself when none are held, which is why S::Current()
    // can be used right after it.
    S::ShowVideoSettings(true);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    EXPECT_EQ(S::Current()->CurrentSettingsName, "High");

    // This run picks "Low" and ends badly: the stored mark still says ask.
    S::Current()->CurrentSettingsName = "Low";
    // Storing the mark and then restarting without the quit hook is how a bad end looks to the
    // next start.
    S::Current()->SaveAskingAtNextStart();
    Restart();
    // The answer must be queued before the settings are shown, because the question is asked
    // during that call.
    FDialogs.Headless.Script({platform::TDialogAnswer::Yes});
    S::ShowVideoSettings(true);
    ASSERT_EQ(DialogTexts(), (std::vector<std::string>{kLastGoodSettingsQuestion}));
    EXPECT_EQ(FDialogs.Headless.Last().Buttons, platform::TDialogButtons::YesNo);
    EXPECT_EQ(S::Current()->CurrentSettingsName, kLastGoodSettingsName);
    EXPECT_TRUE(S::Current()->NotFirstRun);
    EXPECT_NE(S::Current()->GetMainOptionGraphicForForm(), nullptr);
    // The last good preset is "High"'s copy: one shared level of index 1.
    EXPECT_EQ(CurrentGraphicConfig()->OptionGraphic_Compatibility->GetForce16BitInsteadOf32Bit(), false);
    // Tells "High" from "Low" in the committed config: terrain element 1 has transparent water and
    // texture element 1 does not force 16 bits, while texture element 0, used by "Low", does.
    EXPECT_TRUE(CurrentGraphicConfig()->OptionGraphic_Detail->MerTransparente);

    // No keeps the last choice.
    S::Current()->CurrentSettingsName = "Low";
    S::Current()->SaveAskingAtNextStart();
    Restart();
    FDialogs.Headless.Script({platform::TDialogAnswer::No});
    S::ShowVideoSettings(true);
    EXPECT_EQ(FDialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(S::Current()->CurrentSettingsName, "Low");
    EXPECT_TRUE(CurrentGraphicConfig()->OptionGraphic_Compatibility->GetForce16BitInsteadOf32Bit());
    EXPECT_EQ(CurrentGraphicConfig()->GetResolution()->Width(), 800);
    QuitHooks().StoreGraphicSettings = nullptr;
}

TEST_F(VideoSettingsTest, CleanQuitsWithTheLastGoodPresetSelectedKeepOneCopy) {
    S* s = Settings();
    s->CurrentSettingsName = "Own";
    // The first quit makes the last good copy from "Own". The next two run with that copy
    // selected, so source and target have the same name; replacing it must neither lose its
    // content nor leave a second one.
    s->QuitCleanly();
    s->CurrentSettingsName = kLastGoodSettingsName;
    s->QuitCleanly();
    s->QuitCleanly();
    int copies = 0;
    for (const auto& [text, preset] : s->FillPresetList()) copies += preset->Name == kLastGoodSettingsName;
    EXPECT_EQ(copies, 1);
    TOptionGraphicForFormDetail* last = s->FindPreset(kLastGoodSettingsName);
    EXPECT_FALSE(last->IsABuiltInPreset);
    EXPECT_FALSE(s->AskToReloadLastGoodSettings);
    // The copy includes the nested own lighting, with the file's shadow 5 already clamped to 2.
    EXPECT_EQ(last->GetOptionGraphicForFormCustom()->GetLighting()->ShadowQualityDegrade, 2);

    // It survives the file.
    Restart();
    s = Settings();
    ASSERT_TRUE(s->PresetExists(kLastGoodSettingsName));
    EXPECT_TRUE(s->FindPreset(kLastGoodSettingsName)->UseCustom);
}

TEST_F(VideoSettingsTest, PresetListIsSortedAndPresetsComeAndGo) {
    S* s = Settings();
    std::vector<std::string> lines;
    for (const auto& [text, preset] : s->FillPresetList()) lines.push_back(text);
    // Lines are ordered by their full text, not by list position, so the "Custom" group precedes
    // "Preset". The prefix follows IsABuiltInPreset, which "Own" and "Wild" do not set.
    EXPECT_EQ(lines, (std::vector<std::string>{"Custom : Own", "Custom : Wild", "Preset : High", "Preset : Low"}));
    s->RemovePresetNamed("Wild");
    // PresetExists is used because FindPreset would answer an absent name with a detected preset.
    EXPECT_FALSE(s->PresetExists("Wild"));
    EXPECT_FALSE(s->PresetExists("low"));  // names compare exactly
}

TEST_F(VideoSettingsTest, SettingsModWritesADebugCopyAtEverySave) {
    // The source is installed before the load, since the flag is expected to be set as soon as the
    // settings exist.
    SetVideoSettingsModSource([] { return true; });
    S* s = Settings();
    EXPECT_TRUE(s->SettingsMod);
    s->SaveWithoutQuestion();
    EXPECT_EQ(FStore.Debug.count(kVideoSettingsDebugFile), 1u);
    EXPECT_EQ(FStore.Debug[kVideoSettingsDebugFile], FStore.User[kVideoSettingsFile]);
}

TEST_F(VideoSettingsTest, ShippedDefaultsLoadSound) {
    FStore.Default[kVideoSettingsFile] = ShippedFile(kVideoSettingsFile);
    FStore.Default[kGraphicConfigFile] = ShippedFile(kGraphicConfigFile);
    // Stops here if the source directory is wrong, since the loader can fill in absent lists and
    // would hide an empty file.
    ASSERT_FALSE(FStore.Default[kVideoSettingsFile].empty());
    ASSERT_FALSE(FStore.Default[kGraphicConfigFile].empty());
    S* s = Settings();
    EXPECT_EQ(s->VideoSettingsVersion, kVideoSettingsVersion);
    for (TNewList* l : {s->DetailPresets, s->CustomPresets, s->TerrainAndWaterPresets, s->ModelsPresets,
                        s->TexturePresets, s->LightingPresets})
        EXPECT_GE(l->GetCount(), 3);
    for (const auto& [text, preset] : s->FillPresetList()) {
        SCOPED_TRACE(text);
        TOptionGraphicForFormCustom* c = preset->GetOptionGraphicForFormCustom();
        // The shipped presets refer to shared levels throughout, with no private copies at either
        // depth.
        EXPECT_TRUE(c->IsAPreset);
        EXPECT_TRUE(c->GetLighting()->IsAPreset);
    }
    S::ShowVideoSettings(true);
    EXPECT_NE(S::Current()->GetCurrentPreset(), nullptr);

    ASSERT_TRUE(LoadGraphicConfig());
    // Taken after the load, so the checks read the config that is current then.
    TOptionGraphic_General* g = CurrentGraphicConfig();
    EXPECT_EQ(g->GetResolution()->BitDepth(), 32);
    EXPECT_NEAR(g->OptionGraphic_Divers->GetPropVideoMemoryForTextures(), 0.65, 1e-6);
    EXPECT_EQ(g->OptionGraphic_Compatibility->DXT3CompatibilityChain->GetCount(), 2);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

}  // namespace

#include "app/modules/XalCluster_ConfigForm.h"

namespace {

// Follows the module through a whole run: Run loads, commits and installs the quit hook, the hook
// stores a clean end, and AfterShutdown removes the hook and both current objects. The quit has to
// come before AfterShutdown, which empties the hook.
TEST_F(VideoSettingsTest, ConfigurationModuleCommitsAtStartUpAndHandsTheQuitItsHook) {
    auto* module = XalNew<TXalCluster_ConfigForm>();
    module->Run();
    ASSERT_NE(S::Current(), nullptr);
    ASSERT_NE(CurrentGraphicConfig(), nullptr);
    EXPECT_EQ(CurrentGraphicConfig()->GetResolution()->Width(), 800);
    // Running, the stored settings ask at the next start.
    EXPECT_NE(FStore.User[kVideoSettingsFile].find("AskToReloadLastGoodSettings = True"), std::string::npos);
    ASSERT_TRUE(QuitHooks().StoreGraphicSettings);
    QuitHooks().StoreGraphicSettings(true);
    // Passes whether the cleared mark is written as false or left out of the file.
    EXPECT_EQ(FStore.User[kVideoSettingsFile].find("AskToReloadLastGoodSettings = True"), std::string::npos);
    module->AfterShutdown();
    EXPECT_FALSE(QuitHooks().StoreGraphicSettings);
    EXPECT_EQ(S::Current(), nullptr);
    EXPECT_EQ(CurrentGraphicConfig(), nullptr);
    XalFree(module);
}

}  // namespace

namespace {

// Damaged user files: wrong classes and nils in the lists, an own copy that claims to be
// shared, text that does not parse. Each start still has a sound preset, and nothing leaks.
TEST_F(VideoSettingsTest, DamagedUserFilesStillGiveSoundPresets) {
    // In order: a detail list mixing a nil, a wrong class and a number with one usable preset; a
    // list that is not closed; a root object of another class; and one lighting object listed
    // twice, which must still be released once.
    const char* const files[] = {
        "object V : TMainOptionGraphicStaticInformation VideoSettingsVersion = '12 peklo' "
        "  DetailPresets = [nil, object : TOptionGraphicForFormModels end, 5, "
        "    object : TOptionGraphicForFormDetail Name = 'A' OptionGraphicForFormCustom_UseCustom = TRUE "
        "      OptionGraphicForFormCustom_ForSave = object : TOptionGraphicForFormCustom IsAPreset = TRUE end end] "
        "  LightingPresets = [object : TOptionGraphicForFormTexture end] CurrentSettingsName = 'A' end",
        "object V : TMainOptionGraphicStaticInformation VideoSettingsVersion = '12 peklo' DetailPresets = [ end",
        "object V : TOptionGraphicForFormDetail Name = 'not the settings' end",
        "object P : TOptionGraphicForFormLighting end "
        "object V : TMainOptionGraphicStaticInformation VideoSettingsVersion = '12 peklo' LightingPresets = [P, P] "
        "  DetailPresets = [object D : TOptionGraphicForFormDetail Name = 'D' end] CurrentSettingsName = 'D' end",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        Restart();
        FStore.User[kVideoSettingsFile] = text;
        S* s = Settings();
        // Asked for before the list is scanned, so a preset that the lookup adds is checked as
        // well.
        TOptionGraphicForFormDetail* p = s->GetCurrentPreset();
        ASSERT_NE(p, nullptr);
        TOptionGraphicForFormCustom* c = p->GetOptionGraphicForFormCustom();
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->GetLighting(), nullptr);
        // dynamic_cast gives null for a nil element and for one of another class, so this one
        // check covers both.
        for (int i = 0; i < s->DetailPresets->GetCount(); ++i)
            EXPECT_NE(dynamic_cast<TOptionGraphicForFormDetail*>(s->DetailPresets->GetItem(i)), nullptr);
        S::ShowVideoSettings(true);
        // 512 is the width given by the strongest shadow degrade, 2, so a smaller value would mean
        // a level outside the valid range reached the config.
        EXPECT_GE(CurrentGraphicConfig()->OptionGraphic_Divers->OmbreRenderTargetWidth, 512);
    }
}

}  // namespace

/*
 * Drives the shell windows and the start-window module without a display: forms are answered by a
 * script or by their default button, and dialogs are captured. The windows reach other subsystems
 * through the global ShellWindowHooks, which the fixture fills with its own sound settings and
 * identity choice. Choices are read back from the command-line options, from each window's Done or
 * ModalResult, and from the lists the headless forms keep. User settings go to a temporary home,
 * so a test begins as a first run unless it writes a setting itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/forms/ShellWindowHooks.h"
#include "app/forms/XalCluster_StartWindow.h"
#include "app/forms/fmDBConfigForm.h"
#include "app/forms/fmOptionSound.h"
#include "app/forms/fmReadMeFirst.h"
#include "app/forms/fmStartWindow.h"
#include "app/forms/fmVersionInfo.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/text/XalUtils.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/TempFolder.h"
#include "platform/forms/FormLayout.h"
#include "platform/forms/FormService.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"

using namespace platform::forms;

namespace {

// Sound settings held in memory.
class TFixtureSound : public IISoundSettings {
public:
    void EnsureLoaded() override { ++Loads; }
    double GetVolumeMaster() const override { return Master; }
    void SetVolumeMaster(double v) override { Master = v; }
    double GetVolumePCM() const override { return PCM; }
    void SetVolumePCM(double v) override { PCM = v; }
    double GetVolumeMusic() const override { return Music; }
    void SetVolumeMusic(double v) override { Music = v; }
    bool GetLod() const override { return Lod; }
    void SetLod(bool lod) override { Lod = lod; }
    void Save() override { ++Saves; }
    // 0.333 lies between two whole percents, so a pass through the dialog can be seen: it shows 33
    // and stores 0.33.
    double Master = 0.333, PCM = 1.0, Music = 0.0;
    bool Lod = true;
    int Loads = 0, Saves = 0;
};

// Gives a test reset application state, declared options and a home folder of its own. Hooks start
// empty; a test that needs them calls FillHooks.
class ShellWindows : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Application().Reset();
        Options = XalNew<TXalLigneCommande>();
        DeclareCommandLineOptions(*Options);
        Options->SetValue("-map", "15");
        Options->SetValue(kStartWindowOption, "1");
    }
    void TearDown() override {
        // The hooks are global and point into this fixture, so they are emptied before it goes.
        // The sound dialog and the splash also outlive a single call and are released here, so
        // that the next test makes its own.
        ShellWindowHooks() = TShellWindowHooks();
        ReleaseSoundDialog();
        ReleaseSplash();
        XalFree(Options);
        platform::Application().Reset();
    }
    std::string Map() const {
        std::string v;
        Options->GetValue("-map", v);
        return v;
    }
    // Every hook filled, so every button can be used.
    void FillHooks(bool identityAnswer, std::string map = "Archipel_Magic") {
        ShellWindowHooks().SoundSettings = &Sound;
        // The map is captured by value because the hook runs after FillHooks has returned. A
        // refusal leaves "chosen" untouched, as a cancelled dialog would.
        ShellWindowHooks().ChooseIdentity = [this, identityAnswer, map](const std::string& login, std::string& chosen) {
            Logins.push_back(login);
            ShownDuringChoice = Watched && Watched->Visible();
            if (identityAnswer) chosen = map;
            return identityAnswer;
        };
    }
    // The names come in the order of this list, which the expected vectors have to follow.
    static std::vector<std::string> Enabled(const TfmStartWindow& w) {
        std::vector<std::string> names;
        for (const TButton* b : {&w.ReadMeButton, &w.SoloButton, &w.MultiButton, &w.VideoButton, &w.SoundButton})
            if (b->Enabled) names.push_back(b->Name());
        return names;
    }

    // Declared before the two environment variables because their values are built from it.
    // Members are destroyed in reverse order, so the variables go before the folder does.
    TTempFolder Home;
    TScopedEnv Config{"XDG_CONFIG_HOME", Home / "config"};
    TScopedEnv Data{"XDG_DATA_HOME", Home / "data"};
    TScopedForms Forms;
    platform::TScopedDialogs Dialogs;
    TXalLigneCommande* Options = nullptr;
    TFixtureSound Sound;
    std::vector<std::string> Logins;
    TForm* Watched = nullptr;
    // Starts true, so a false value proves that the identity hook ran.
    bool ShownDuringChoice = true;
};

TEST_F(ShellWindows, FirstRunEnablesOnlyTheReadMeUntilItHasBeenSeen) {
    FillHooks(false);
    {
        TfmStartWindow first;
        first.ReadMeFolder = Home / "";
        EXPECT_EQ(Enabled(first), (std::vector<std::string>{"Read Me First"}));
        // A disabled button refuses the click, and the list of shown forms below confirms that
        // nothing opened for it.
        EXPECT_FALSE(first.Click("Solo game"));
        EXPECT_TRUE(first.Click("Read Me First"));
        EXPECT_EQ(Enabled(first).size(), 5u);
        EXPECT_EQ(Forms.Headless.Shown(), (std::vector<std::string>{"ReadMeFirst"}));
    }
    // A new window over the same home, so its enabled buttons can come only from what the first
    // one stored.
    TfmStartWindow second;
    EXPECT_EQ(Enabled(second).size(), 5u) << "\"ReadMe\" was stored by the first run";
    // Without the hooks of later subsystems their buttons stay off.
    ShellWindowHooks() = TShellWindowHooks();
    TfmStartWindow third;
    EXPECT_EQ(Enabled(third), (std::vector<std::string>{"Read Me First", "Solo game", "Video settings"}));
}

TEST_F(ShellWindows, ReadMeShowsTheFileAsTextOrNothing) {
    // A folder without the file gives an empty text and no error.
    TfmReadMeFirst none(Home / "");
    EXPECT_EQ(none.Text(), "");
    EXPECT_EQ(none.Caption, "Vargants Arena: Read Me First");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next window reads it.
    std::ofstream(Home / "ReadMe.rtf") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Bienvenue \\'e0 {\\b Vargants}\\par Fin}";
    TfmReadMeFirst read(Home / "");
    EXPECT_EQ(read.Text(), "Bienvenue \xC3\xA0 Vargants\nFin");
}

// Each window whole on a common screen: nothing scrolls, no caption is cut, the buttons that
// end it stand below the rest; on a small screen what does not fit scrolls above those buttons.
// Return and Escape press its default and cancel buttons.
TEST_F(ShellWindows, EachWindowFitsTheScreenWithItsButtonsInView) {
    FillHooks(false);
    TfmStartWindow start;
    TfmReadMeFirst readMe(Home / "");
    TfmVersionInfo version;
    TfmDBConfigForm launcher;
    TfmOptionSound sound;
    // One row per window: the names of its footer buttons and what Return and Escape do to it.
    struct TCase {
        TForm* form;
        std::vector<std::string> footer;
        // Whether the key presses a button, and the form's result then.
        bool enterPresses;
        TModalResult enter;
        bool escapePresses;
        TModalResult escape;
    };
    using R = TModalResult;
    const TCase cases[] = {
        {&start, {}, false, R::None, false, R::None},
        {&readMe, {"OK"}, true, R::Ok, true, R::Ok},
        {&version, {"OK"}, true, R::Ok, true, R::Ok},
        {&launcher, {}, true, R::None, false, R::None},  // Return: "Go"
        {&sound, {"OK", "Cancel"}, true, R::Ok, true, R::Cancel},
    };
    for (const TCase& c : cases) {
        TForm& f = *c.form;
        std::vector<std::string> footer;
        // FooterStart is an index into Controls, and the footer runs from there to the end. For a
        // window without a footer the loop adds nothing, which matches the empty list in its row.
        for (size_t i = FooterStart(f); i < f.Controls().size(); ++i) footer.push_back(f.Controls()[i]->Name());
        EXPECT_EQ(footer, c.footer) << f.Name();

        const TFormLayout common = LayOutForm(f, {1280, 800});
        EXPECT_FALSE(common.Scrolls) << f.Name();
        EXPECT_GE(common.Window.Width, common.Content.Width) << f.Name();
        EXPECT_GE(common.Window.Height, common.Content.Height) << f.Name();
        // The small screen may make the content scroll, but the window has to stay within the room
        // the screen leaves and the footer must keep its full height.
        const TFormLayout small = LayOutForm(f, {640, 480});
        const TFormSize room = RoomOnScreen(f, {640, 480});
        EXPECT_LE(small.Window.Width, room.Width) << f.Name();
        EXPECT_LE(small.Window.Height, room.Height) << f.Name();
        if (!c.footer.empty()) {
            EXPECT_EQ(small.FooterHeight, common.FooterHeight) << f.Name();
        }

        // Cleared before each key, so that a result left by the previous press cannot pass for the
        // answer of this one.
        f.ModalResult = TModalResult::None;
        EXPECT_EQ(f.PressEnter(), c.enterPresses) << f.Name();
        EXPECT_EQ(f.ModalResult, c.enter) << f.Name();
        f.ModalResult = TModalResult::None;
        EXPECT_EQ(f.PressEscape(), c.escapePresses) << f.Name();
        EXPECT_EQ(f.ModalResult, c.escape) << f.Name();
    }
    // "Go" leaves ModalResult at None, so the table cannot tell its effect; Done shows that it was
    // pressed.
    EXPECT_TRUE(launcher.Done()) << "Return pressed \"Go\"";
}

TEST_F(ShellWindows, CancelledIdentityShowsTheWindowAgainAndKeepsTheMap) {
    FillHooks(false);
    // Written before the window is made, as the game buttons are off until the Read Me has been
    // seen.
    WriteUserSetting("Vargants Arena", "ReadMe", "1");
    TfmStartWindow w;
    w.Show();
    Watched = &w;
    // The click counts as made even though the identity is refused; the refusal shows in Done and
    // in the unchanged map.
    EXPECT_TRUE(w.Click("Multi-player game"));
    EXPECT_FALSE(ShownDuringChoice) << "the start window is hidden while the identity is chosen";
    EXPECT_TRUE(w.Visible());
    EXPECT_FALSE(w.Done());
    EXPECT_EQ(Map(), "15");
    ASSERT_EQ(Logins.size(), 1u);
    EXPECT_FALSE(Logins[0].empty());

    // Replaces the hook with one that accepts, and the same window can then finish with the map
    // the hook chose.
    FillHooks(true, "Dovdov");
    EXPECT_TRUE(w.Click("Multi-player game"));
    EXPECT_TRUE(w.Done());
    EXPECT_EQ(Map(), "Dovdov");
}

TEST_F(ShellWindows, SoundDialogShowsPercentsAndStoresHundredths) {
    // Nothing is scripted, so the default button answers. OK alone rewrites the master volume:
    // 0.333 is shown as position 33 and stored as 33 / 100 = 0.33.
    ShowSoundDialog(&Sound);  // OK untouched
    ASSERT_NE(SoundDialogWindow(), nullptr);
    EXPECT_EQ(SoundDialogWindow()->TrackBarMaster.Position(), 33);
    EXPECT_FALSE(SoundDialogWindow()->HQSoundCB.Checked) << "low quality shows as no high quality";
    EXPECT_DOUBLE_EQ(Sound.Master, 0.33);
    EXPECT_DOUBLE_EQ(Sound.PCM, 1.0);
    EXPECT_TRUE(Sound.Lod);
    EXPECT_EQ(Sound.Saves, 1);

    TfmOptionSound* kept = SoundDialogWindow();
    // The function moves the controls first and the named button is pressed after it, so Cancel
    // here has real changes to drop.
    Forms.Headless.Script({"OptionSound", "Cancel", TModalResult::None, [](TForm& f) {
                               f.Get<TTrackBar>("TrackBarMusic").InputPosition(80);
                               f.Get<TCheckBox>("HQSoundCB").Click();
                           }});
    ShowSoundDialog(&Sound);
    EXPECT_EQ(SoundDialogWindow(), kept) << "made once and kept";
    EXPECT_DOUBLE_EQ(Sound.Music, 0.0);
    EXPECT_EQ(Sound.Saves, 1);

    // The same changes as before, now ended by OK: position 80 becomes 0.8, and checking high
    // quality clears the low-quality flag.
    Forms.Headless.Script({"OptionSound", "OK", TModalResult::None, [](TForm& f) {
                               f.Get<TTrackBar>("TrackBarMusic").InputPosition(80);
                               f.Get<TCheckBox>("HQSoundCB").Click();
                           }});
    ShowSoundDialog(&Sound);
    EXPECT_DOUBLE_EQ(Sound.Music, 0.8);
    EXPECT_FALSE(Sound.Lod);
    // One load for each of the three openings, the cancelled one included.
    EXPECT_EQ(Sound.Loads, 3);
}

TEST_F(ShellWindows, LauncherGoSetsTheMapOfTheChoice) {
    // The maps are those the data holds: a map folder with its map file, in any case.
    TTempFolder data;
    // Two of the five count. MapArene holds a file of another name, MapX lies one folder too deep
    // and MapY is outside Data/Cartes. The "Map" prefix is dropped from the names offered.
    for (const char* file : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/Map15/map.qdl",
                             "Data/Cartes/MapArene/MapGameWorld.qdl", "Data/Cartes/Deep/MapX/Map.QDL",
                             "Data/Units/MapY/Map.QDL"}) {
        const std::string path = data.Path + "/Kardun/" + file;
        platform::CreateFolders(path.substr(0, path.rfind('/')));
        std::ofstream(path) << "\n";
    }
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(data.Path + "/Kardun/");
    EXPECT_EQ(TfmDBConfigForm::InstalledMaps(), (std::vector<std::string>{"15", "Duel"}));
    // Lower case on purpose: the launcher still finds "Duel".
    Options->SetValue("-map", "duel");
    TfmDBConfigForm launcher;
    EXPECT_EQ(launcher.Maps.Selected(), "Duel") << "the map the options name is chosen";
    // This test fills no hooks, and these three buttons are off.
    EXPECT_FALSE(launcher.SoundButton.Enabled);
    EXPECT_FALSE(launcher.NetworkButton.Enabled);
    EXPECT_FALSE(launcher.OldVideoButton.Enabled);
    ASSERT_TRUE(launcher.Maps.InputItem("15"));
    EXPECT_TRUE(launcher.Click("Go"));
    EXPECT_EQ(Map(), "15");
    EXPECT_TRUE(launcher.Done());
    XalFree(dm);

    TfmDBConfigForm none;
    // With nothing selected, "Go" must leave the option as it is and not write an empty map.
    none.Maps.SetItemIndex(-1);
    Options->SetValue("-map", "15");
    none.Click("Go");
    EXPECT_EQ(Map(), "15") << "no choice leaves the map";

    Options->SetValue(kStartWindowOption, "0");
    TfmDBConfigForm start;
    // This button turns the option from "0" to true and finishes the launcher, as "Go" does.
    start.Click("Vargants Start Window");
    EXPECT_TRUE(Options->GetBool(kStartWindowOption));
    EXPECT_TRUE(start.Done());
}

TEST_F(ShellWindows, VersionInfoIsDisplayOnly) {
    // Written in lower case, while the window shows its own spelling, "GCLite".
    Options->SetValue("-ModeDesalloc", "gclite");
    Options->SetValue("-ChoixForKVO", "7");
    TfmVersionInfo info;
    auto& modes = info.Get<TRadioGroup>("ModeDesalloc");
    EXPECT_EQ(modes.Selected(), "GCLite");
    // The control accepts the input, yet the window puts the option's value back. The check box
    // below behaves alike: the click is taken and the box stays checked.
    EXPECT_TRUE(modes.InputIndex(4));
    EXPECT_EQ(modes.Selected(), "GCLite") << "a click shows the option again";
    EXPECT_TRUE(info.Get<TCheckBox>("Optimisation").Checked);
    EXPECT_TRUE(info.Click("Optimisation"));
    EXPECT_TRUE(info.Get<TCheckBox>("Optimisation").Checked);
    EXPECT_FALSE(info.Get<TCheckBox>("NewMalloc").Checked);
    EXPECT_EQ(info.Get<TEdit>("ChoixForKVO").Text, "7");
    EXPECT_EQ(TfmVersionInfo::ModeDesallocIndex("NEVERCLEANGC"), 4);
    // A name that is not in the list falls back to the first entry.
    EXPECT_EQ(TfmVersionInfo::ModeDesallocIndex("other"), 0);
}

TEST_F(ShellWindows, SplashDropsItsPictureWhenHidden) {
    int reads = 0;
    // Stands in for the picture reader: a picture of 2 by 1 pixels at four bytes each, hence the 8
    // bytes.
    ShellWindowHooks().ReadTarga = [&](const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
        ++reads;
        EXPECT_EQ(path, "Data\\Forms\\Splash.TGA");
        w = 2;
        h = 1;
        rgba.assign(8, 255);
        return true;
    };
    ShowSplash();
    ASSERT_NE(Splash(), nullptr);
    EXPECT_TRUE(Splash()->PictureLoaded());
    EXPECT_EQ(Splash()->Picture().PixelWidth, 2);
    // Hiding frees the pixels and not just the window, so a later ShowSplash has to ask the reader
    // again.
    HideSplash();
    EXPECT_FALSE(Splash()->PictureLoaded());
    EXPECT_TRUE(Splash()->Picture().Pixels.empty());
    // Without a reader, or with a picture it cannot read, the caption shows alone.
    ShellWindowHooks().ReadTarga = [&](const std::string&, int&, int&, std::vector<uint8_t>&) { return false; };
    ShowSplash();
    EXPECT_FALSE(Splash()->PictureLoaded());
    EXPECT_TRUE(Splash()->Get<TLabel>("Caption").Visible);
    // The counter belongs to the first reader, which was called for the first showing and not
    // again.
    EXPECT_EQ(reads, 1);
}

// ---- the start-window module ----

class StartWindowModule : public ShellWindows {
protected:
    // The base comes first, so the options are in place when the module is created; TearDown goes
    // the other way round.
    void SetUp() override {
        ShellWindows::SetUp();
        Module = XalNew<TXalCluster_StartWindow>();
        Module->ReadMeFolder = Home / "";
    }
    void TearDown() override {
        XalFree(Module);
        ShellWindows::TearDown();
    }
    TXalCluster_StartWindow* Module = nullptr;
};

TEST_F(StartWindowModule, HeadlessFirstRunSeesTheReadMeThenGoesOnSolo) {
    // Shown before Run so that the test can see the module hide it.
    ShowSplash();
    Module->Run();
    EXPECT_TRUE(Module->Done);
    EXPECT_FALSE(Splash()->Visible());
    // The default button moves with the state: on a first run it is "Read Me First", and once that
    // window has been closed the start window comes back with "Solo game" as its default.
    EXPECT_EQ(Forms.Headless.Answered(),
              (std::vector<std::string>{"StartWindow: \"Read Me First\" (default)", "ReadMeFirst: \"OK\" (default)",
                                        "StartWindow: \"Solo game\" (default)"}));
}

TEST_F(StartWindowModule, SwitchOffShowsNothingAndClosingEndsTheProcess) {
    Options->SetValue(kStartWindowOption, "0");
    Module->Run();
    EXPECT_TRUE(Forms.Headless.Shown().empty());

    // A module of its own for the second run. TearDown frees Module alone, so this one is freed at
    // the end of the test.
    auto* again = XalNew<TXalCluster_StartWindow>();
    Options->SetValue(kStartWindowOption, "1");
    Forms.Headless.Script({"StartWindow", "", TModalResult::None, nullptr});  // the close box
    try {
        again->Run();
        ADD_FAILURE() << "closing the start window must end the process";
    } catch (const platform::TProcessHalt& h) {
        EXPECT_EQ(h.Code, 0);
    }
    // Closing leaves the application marked as terminated, besides throwing the halt.
    EXPECT_TRUE(platform::Application().Terminated());
    XalFree(again);
}

}  // namespace

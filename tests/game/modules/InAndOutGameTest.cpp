// The game's loop with recording phase modules: requests fired at set steps, and how the
// program ends after a quit, a termination outside a step and a critical failure.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/forms/fmVeryFirstWindow.h"
#include "app/modules/ProgramRun.h"
#include "app/modules/QuitGame.h"
#include "app/modules/XalCluster_Application.h"
#include "app/modules/XalCluster_RealTime.h"
#include "app/modules/XalCluster_XalvorBase.h"
#include "app/settings/XalAssertHandler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalProfile.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "tests/game/ProgramRunCleanup.h"

namespace {

using TPhase = TXalCluster_InAndOutGame::TPhase;

std::vector<std::string> gLog;
// Runs when a phase runs, with the phase's name.
std::function<void(const std::string&)> gOnRun;
// Whether someone watches the recording game (a display); unless a test says otherwise.
bool gWatched = true;

class TRecordingPhase : public TXalCluster {
    XAL_CLASS(TRecordingPhase, TXalCluster)
public:
    TRecordingPhase() = default;
    explicit TRecordingPhase(std::string name) : Name(std::move(name)) {}
    void Initialise() override {
        inherited::Initialise();
        std::string line = "run " + Name;
        if (Name == "map") line += " " + TXalCluster_InAndOutGame::Global()->GetMapPlaying();
        gLog.push_back(line);
        if (gOnRun) gOnRun(Name);
    }
    void AfterShutdown() override {
        gLog.push_back("shut " + Name);
        inherited::AfterShutdown();
    }
    std::string Name;
};
XAL_IMPLEMENT_CLASS(TRecordingPhase)

class TRecordingInAndOutGame : public TXalCluster_InAndOutGame {
    XAL_CLASS(TRecordingInAndOutGame, TXalCluster_InAndOutGame)
protected:
    TXalCluster* CreatePhase(TPhase phase) override {
        static const std::map<TPhase, const char*> kNames = {
            {TPhase::Mouse, "mouse"},     {TPhase::Intro, "intro"},         {TPhase::MenuInterface, "menu interface"},
            {TPhase::OutGame, "menus"},   {TPhase::InitInGame, "init"},     {TPhase::MapAndUnit, "map"},
            {TPhase::Objets3D, "objects"}, {TPhase::FirstLoading, "first loading"}, {TPhase::Loading, "loading"}};
        return XalNew<TRecordingPhase>(kNames.at(phase));
    }
    bool Watched() const override { return gWatched; }
};
XAL_IMPLEMENT_CLASS(TRecordingInAndOutGame)

// The engine base and the real-time module (options, data root, task controller), then the loop.
class TLoopRoot : public TXalCluster_Application {
    XAL_CLASS(TLoopRoot, TXalCluster_Application)
public:
    TLoopRoot() : TXalCluster_Application("Vargants Arena", true) {}
    void DeclareSubClusters() override {
        inherited::DeclareSubClusters();
        // As the game's root does: the libraries' steps, and the splash while the tree comes up.
        RegisterLibrarySteps(Steps());
        ShowSplash();
        AddSubCluster(XalNew<TXalCluster_XalvorBase_SkullRing>());
        AddSubCluster(XalNew<TXalCluster_RealTime_SkullRing>());
        AddSubCluster(XalNew<TRecordingInAndOutGame>());
    }
};
XAL_IMPLEMENT_CLASS(TLoopRoot)

class InAndOutGame : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gOnRun = nullptr;
        gWatched = true;
        Steps = 0;
        Messages.clear();
        platform::SetClock(&Clock);
        platform::Application().Reset();
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<InAndOutGame*>(ctx)->Messages.emplace_back(text);
            },
            this);
        Flags = XalNew<TCFFlags>();
    }
    void TearDown() override {
        gOnRun = nullptr;
        TXalCluster_InAndOutGame::SaveIndex() = nullptr;
        FreeWhatAProgramRunLeaves(TXalCluster_Application::Global());
        ReleaseSplash();
        XalFreeAndNil(Flags);
        ResetPlatformAfterAProgramRun();
    }

    // Runs the program with the options; `actions` run at the start of the numbered steps.
    int Run(const std::vector<std::string>& options, std::map<int, std::function<void()>> actions) {
        Args = {"vargants", "-directx=1", "-noxaldebug=0"};
        Args.insert(Args.end(), options.begin(), options.end());
        Argv.clear();
        for (auto& a : Args) Argv.push_back(a.data());
        Argv.push_back(nullptr);
        platform::SetProcessArguments(int(Args.size()), Argv.data());
        StepHooks().SwapInput = [this, actions = std::move(actions)] {
            const auto it = actions.find(++Steps);
            if (it != actions.end()) it->second();
        };
        return RunProgramInOrder([] { return XalNew<TLoopRoot>(); });
    }
    static TXalCluster_InAndOutGame& Game() { return *TXalCluster_InAndOutGame::Global(); }
    static void Close() { platform::Application().PostWindowClose(); }
    bool HasMessage(const std::string& text) const {
        for (const auto& m : Messages)
            if (m == text) return true;
        return false;
    }
    bool HasMessageStarting(const std::string& text) const {
        for (const auto& m : Messages)
            if (m.rfind(text, 0) == 0) return true;
        return false;
    }

    TTempFolder Home;
    TScopedEnv Config{"XDG_CONFIG_HOME", Home / "config"};
    TScopedEnv Data{"XDG_DATA_HOME", Home / "data"};
    std::vector<std::string> Args;
    std::vector<char*> Argv;
    platform::TManualClock Clock;
    TCFFlags* Flags = nullptr;
    std::vector<std::string> Messages;
    int Steps = 0;
};

using TLog = std::vector<std::string>;
const TLog kStart = {"run mouse", "run intro", "run first loading", "shut first loading", "run menu interface"};
TLog Then(TLog a, const TLog& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(InAndOutGame, StartWindowOptionZeroSkipsTheMenusAndTheWindowClosedInAMatchQuitsWithZero) {
    // No start window takes the splash's place: the game closes it before its first phase.
    bool splashInMatch = true;
    EXPECT_EQ(Run({"-StartWindow=0", "-map=Duel"}, {{2, [&] { splashInMatch = Splash() != nullptr; }}, {3, Close}}), 0);
    EXPECT_FALSE(splashInMatch);
    EXPECT_EQ(gLog, Then(kStart, {"run loading", "shut loading", "run init", "run map Duel", "run objects"}));
    EXPECT_TRUE(HasMessage("Quit : Application.Terminated in UserInputEvent_Prepare (code 1)"));
    EXPECT_FALSE(HasMessage("Pending step : TRecordingInAndOutGame : close and free the splash window "
                            "(subsystem 3, application framework and game shell)"));
    // The world library fills the engine base's row on mobiles.
    EXPECT_FALSE(HasMessage("Pending step : TXalCluster_XalvorBase_SkullRing : TMobile among the classes the "
                            "object-dependency analyser skips (subsystem 7, game world, movement and path finding)"));
    // So does what the libraries' import tables lack: this loop's root fills none of them.
    EXPECT_TRUE(HasMessage("Import missing : TEffectsImports.Sound"));
}

TEST_F(InAndOutGame, RequestsInAMatchAndInTheMenus) {
    const TLog inMatch = Then(kStart, {"run loading", "shut loading", "run init", "run map Duel", "run objects"});
    const TLog leaveMap = {"shut objects", "run loading", "shut loading", "shut map"};
    struct TCase {
        const char* What;
        const char* StartWindow;
        std::function<void()> Request;
        TLog Expected;
    };
    const TCase cases[] = {
        {"QuitToMenu", "0", [] { Game().QuitToMenu(); }, Then(Then(inMatch, leaveMap), {"shut init", "run menus"})},
        // Same map in another case: reloaded, no map change, no menus.
        {"PlayMap same name", "0", [] { EXPECT_TRUE(Game().PlayMap("DUEL")); EXPECT_FALSE(Game().IsMapChange()); },
         Then(Then(inMatch, leaveMap), {"run map DUEL", "run objects"})},
        {"PlayMap other name", "0", [] { EXPECT_TRUE(Game().PlayMap("15")); EXPECT_TRUE(Game().IsMapChange()); },
         Then(Then(inMatch, leaveMap), {"run map 15", "run objects"})},
        // A name that is no installed map changes nothing: the match goes on.
        {"PlayMap refused", "0", [] { EXPECT_FALSE(Game().PlayMap("..\\Duel")); }, inMatch},
        {"EndMatch", "0", [] { Game().EndMatch(); }, Then(Then(inMatch, leaveMap), {"run map Duel", "run objects"})},
        // Saves only through the save index: none refuses, a known save switches to its map.
        {"LoadSavedGame without index", "0", [] { EXPECT_FALSE(Game().LoadSavedGame("Save1")); }, inMatch},
        {"LoadSavedGame", "0",
         [] {
             TXalCluster_InAndOutGame::SaveIndex() = [](const std::string& name, TXalCluster_InAndOutGame::TSaveEntry& e) {
                 e = {name, name + ".dat", "15"};
                 return name == "Save1";
             };
             EXPECT_FALSE(Game().LoadSavedGame("Save2"));
             EXPECT_TRUE(Game().LoadSavedGame("Save1"));
         },
         Then(Then(inMatch, leaveMap), {"run map 15", "run objects"})},
        {"PlayMap in the menus", "1", [] { EXPECT_TRUE(Game().PlayMap("15")); },
         Then(kStart, {"run menus", "shut menus", "run loading", "shut loading", "run init", "run map 15", "run objects"})},
        // Only a map to play ends the menus: a request to leave a match does not.
        {"QuitToMenu in the menus", "1", [] { Game().QuitToMenu(); }, Then(kStart, {"run menus"})},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Run({std::string("-StartWindow=") + c.StartWindow, "-map=Duel"}, {{2, c.Request}, {4, Close}}), 0) << c.What;
        EXPECT_EQ(gLog, c.Expected) << c.What;
        TearDown();
        SetUp();
    }
}

TEST_F(InAndOutGame, WithoutAMapTheMenusComeFirstAndTheSendersNameIsTheMapPlayed) {
    // The main menu's button sends an object named after the map, as its data does.
    TXALBString* duel = TXALBString::CreateValue("Duel");
    const auto click = [duel] {
        TQDLDatabase::Global()->AddObject("M3D/OUTGAME/Duel", duel);
        Game().GetPlayMapInSender()->Notify(duel, 0);
        TQDLDatabase::Global()->ForgetObject(duel);
    };
    EXPECT_EQ(Run({"-StartWindow=0"}, {{2, click}, {4, Close}}), 0);
    XalFree(duel);
    EXPECT_EQ(gLog, Then(kStart, {"run menus", "shut menus", "run loading", "shut loading", "run init", "run map Duel",
                                  "run objects"}));
    EXPECT_FALSE(HasMessageStarting("No installed map to play"));
}

// Nobody to choose in the menus or to see a match again: a map asked for is played at once,
// a match nobody chooses needs one, and a match its script ends ends the run with its digest.
TEST_F(InAndOutGame, HeadlessAMapAskedForIsPlayedOnceWithoutTheMenus) {
    gWatched = false;
    const TLog withoutIntro = {"run mouse", "run first loading", "shut first loading", "run menu interface"};
    const std::string digest = Home / "digest.txt";
    // The script ends the match at its third step; a replay would be closed at the sixth.
    EXPECT_EQ(Run({"-map=Duel", "-Digest=" + digest}, {{3, [] { Game().EndMatch(); }}, {6, Close}}), 0);
    EXPECT_EQ(gLog, Then(withoutIntro, {"run loading", "shut loading", "run init", "run map Duel", "run objects"}));
    EXPECT_TRUE(HasMessageStarting("Quit : Match of ")) << "the run ended by the match's script";
    EXPECT_TRUE(HasMessage("Digest : 0 unit(s) written to " + digest));
    EXPECT_TRUE(platform::FileExists(digest));
    TearDown();
    SetUp();

    gWatched = false;
    EXPECT_EQ(Run({"-IAContreIA=1"}, {{2, Close}}), 1);
    EXPECT_TRUE(gLog.empty());
    EXPECT_TRUE(HasMessageStarting("Quit : -IAContreIA=1 plays the map that -map names, and none was given"));
}

// A match its script ends is played again, and the run's turn limits count across the matches.
TEST_F(InAndOutGame, TurnLimitsCountAcrossTheMatchesOfARun) {
    Clock.SleepsMoveTime = true;
    const TLog inMatch = Then(kStart, {"run loading", "shut loading", "run init", "run map Duel", "run objects"});
    const TLog replay = {"shut objects", "run loading", "shut loading", "shut map", "run map Duel", "run objects"};
    for (const std::string limit : {"-QuitAfterTurns=6", "-MatchTurns=6"}) {
        // The twentieth step closes the window if the limit is never reached.
        EXPECT_EQ(Run({"-StartWindow=0", "-map=Duel", limit}, {{3, [] { Game().EndMatch(); }}, {20, Close}}), 0) << limit;
        EXPECT_EQ(gLog, Then(inMatch, replay)) << limit;
        EXPECT_TRUE(HasMessageStarting("Quit : Match of 6 turns played")) << limit;
        // Six steps in all: the first match's three and three of the replay.
        EXPECT_EQ(Steps, 6) << limit;
        TearDown();
        SetUp();
        Clock.SleepsMoveTime = true;
    }
}

TEST_F(InAndOutGame, TheMenusQuitSignalIsTheUsersQuit) {
    // "Exit to windows" as the menus' data fires it: code 1, the settings in use worked.
    int stored = -1;
    QuitHooks().StoreGraphicSettings = [&stored](bool worked) {
        stored = worked;
        return true;
    };
    EXPECT_EQ(Run({}, {{2, [] { throw EQuitGame("Exit to windows", 1); }}}), 0);
    QuitHooks().StoreGraphicSettings = nullptr;
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(HasMessage("Quit : graphic settings recorded as working"));
}

TEST_F(InAndOutGame, TerminationWhileLoadingEndsInOrderAndLoadsTheMapOnce) {
    gOnRun = [](const std::string& phase) {
        if (phase != "map") return;
        platform::Application().PostWindowClose();
        platform::Application().ProcessMessages();
    };
    EXPECT_EQ(Run({"-StartWindow=0", "-map=Duel"}, {}), 0);
    EXPECT_EQ(gLog, Then(kStart, {"run loading", "shut loading", "run init", "run map Duel"}));
    EXPECT_TRUE(HasMessage("Quit : Application terminated outside a step (code 1)"));
    EXPECT_EQ(Steps, 0);
}

TEST_F(InAndOutGame, CriticalFailureQuitsInOrderAfterTheOfferOfAPanicSaveInAMatch) {
    // The save index answers the panic save (written, or refused without a map to save).
    const std::string panicSave = "Saved game \"PanicSave\"";
    const std::string quit = "Quit : Exception de type [std::runtime_error] de message : [boom] (code 0, after a failure)";
    struct TCase {
        const char* StartWindow;
        platform::TDialogAnswer Answer;
        bool YesNoBox;
        bool PanicStep;
    };
    const TCase cases[] = {
        {"1", platform::TDialogAnswer::Ok, false, false},  // in the menus: the critical-failure box only
        {"0", platform::TDialogAnswer::Yes, true, true},
        {"0", platform::TDialogAnswer::No, true, false},
    };
    for (const TCase& c : cases) {
        platform::TScopedDialogs dialogs;
        dialogs.Headless.Script({c.Answer});
        const int status = Run({std::string("-StartWindow=") + c.StartWindow, "-map=Duel"},
                               {{2, [] { throw std::runtime_error("boom"); }}});
        EXPECT_EQ(status, 1);
        ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
        const platform::TDialogRequest& box = dialogs.Headless.Last();
        EXPECT_EQ(box.Buttons == platform::TDialogButtons::YesNo, c.YesNoBox);
        EXPECT_EQ(box.Text.rfind("Critical Failure with message : boom", 0), 0u) << box.Text;
        if (c.YesNoBox) {
            EXPECT_NE(box.Text.find("\nDo you wish to try to save your game ?\nThe game will quit after."), std::string::npos);
        }
        EXPECT_EQ(HasMessageStarting(panicSave), c.PanicStep);
        EXPECT_TRUE(HasMessage(quit));
        EXPECT_TRUE(HasMessage("Quit : process ends with status 1"));
        TearDown();
        SetUp();
    }
}

}  // namespace

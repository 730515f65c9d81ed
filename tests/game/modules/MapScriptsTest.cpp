#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../effects/MapScriptTree.h"
#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "effects/rules/GameModeRules.h"
#include "effects/rules/ScriptFonction.h"
#include "game/match/GameModeServices.h"
#include "game/startup/DataLanguageImports.h"
#include "game/startup/LibraryImports.h"
#include "game/match/MatchFolders.h"
#include "game/modules/XalCluster_LoadObjets3D.h"
#include "platform/FileSystem.h"
#include "platform/DebugOutput.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "tests/platform/TempFolder.h"
#include "units/UnitsImportTable.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"

namespace {

// The duel map's scripts in a data root of the test's own; the effect-map rows of the objects
// module run as the loading screen runs them, and the turns go by on the fixture's layers.
class MapScripts : public MapScriptTree {
protected:
    void SetUp() override {
        MapScriptTree::SetUp();
        for (const char* f : {kDuel, kAnnonces}) ASSERT_NO_FATAL_FAILURE(CopyDemo(f));
        InstallLibraryImports();
        RegisterGameModeScriptFonctions();
        CFFlags()->FCompileScript = true;
        GameModeServices().Messages.clear();
        GameModeServices().TextBoxLines.clear();
        SetMapToPlay("Duel");
        Module = XalNew<TXalCluster_LoadObjets3D>();
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<MapScripts*>(ctx)->Messages.emplace_back(text);
            },
            this);
    }
    void TearDown() override {
        platform::SetDebugSink(nullptr, nullptr);
        if (EffectsContext().EffetMapLoader) Run(kShutdownRow);
        XalFree(Module);
        SetMapToPlay("");
        UninstallLibraryImports();
        // The test program's own fill of the data language's slots, for what is freed below.
        InstallDataLanguageImports();
        ReleaseScriptFonctions();
        MapScriptTree::TearDown();
    }
    // A row of the objects module, by its name, with the routine the program runs.
    void Run(const char* row) {
        for (const TModuleStepTable& t : ModuleStepTables()) {
            if (std::string(t.Module) != "TXalCluster_LoadObjets3D") continue;
            for (const TModuleStep& s : t.Steps)
                if (std::string(s.Name) == row) {
                    ASSERT_NE(s.Run, nullptr) << row << " is still pending";
                    s.Run(*Module);
                    return;
                }
        }
        FAIL() << "no row " << row;
    }
    bool Logged(const std::string& start) const {
        return std::any_of(Messages.begin(), Messages.end(), [&](const std::string& m) { return m.rfind(start, 0) == 0; });
    }
    void Seconds(double s) {
        for (int i = 0; i < int(s * 20 + 0.5); ++i) Turn();
    }

    static constexpr const char* kDuel = "Data/Cartes/MapDuel/EffetMap/Duel.qdl";
    static constexpr const char* kAnnonces = "Data/Cartes/MapDuel/EffetMap/Annonces.qdl";
    static constexpr const char* kShutdownRow = "unload the effect maps, release TLoadEffetMap";
    TXalCluster_LoadObjets3D* Module = nullptr;
    std::vector<std::string> Messages;
};

}  // namespace

TEST_F(MapScripts, TheDuelScriptsWaitAndAnnounce) {
    Run("the map's default effect folder");
    Run("the effect maps of the player's choices");  // no choices: nothing more
    Run("TLoadEffetMap.LaunchMains");
    EXPECT_TRUE(Logged("Map scripts : loaded Data\\Cartes\\MapDuel\\EffetMap"));
    EXPECT_TRUE(Logged("Map scripts : 3 main script(s) launched"));
    ASSERT_NE(Db->FindObject("EffetMap/Annonces/Main/_UnitBaliseEffetMain"), nullptr);

    Seconds(0.5);
    EXPECT_TRUE(GameModeServices().Messages.empty()) << "the opening waits a second";
    Seconds(1);
    ASSERT_EQ(GameModeServices().Messages.size(), 1u);
    EXPECT_EQ(GameModeServices().Messages[0], "Que le duel commence sur MapDuel !");
    EXPECT_TRUE(Logged("Message to all : Que le duel commence sur MapDuel !"));
    // The title goes to the text box, which the screen text's log shows until the interface
    // draws text boxes.
    EXPECT_EQ(GameModeServices().TextBoxLines, std::vector<std::string>{"Duel : MapDuel"});
    EXPECT_TRUE(Logged("Text box : Duel : MapDuel"));
    Seconds(2.5);
    // No winner is announced while the duel goes on: the match script names it at the end.
    EXPECT_EQ(GameModeServices().Messages.size(), 1u);
    // The announcements are over; the match clock runs on.
    Collect();
    EXPECT_EQ(Db->FindObject("EffetMap/Annonces/Main/_UnitBaliseEffetMain"), nullptr);
    EXPECT_NE(Db->FindObject("EffetMap/Duel/Main/_UnitBaliseEffetMain"), nullptr);

    Run(kShutdownRow);
    EXPECT_EQ(EffectsContext().EffetMapLoader, nullptr);
    EXPECT_EQ(Db->FindObject("EffetMap/Duel/Main"), nullptr);
}

TEST_F(MapScripts, AMalformedScriptIsNamedAndTheOthersStillRun) {
    Write("Data/Cartes/MapDuel/EffetMap/Casse.qdl", "object Casse/Main : TWaitPrecis DureeEnSecondes = \n");
    Run("the map's default effect folder");
    Run("TLoadEffetMap.LaunchMains");
    // The broken file is named once; the others load and start.
    const std::vector<std::string> boxes = Shown();
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                            [](const std::string& t) { return t.find("Casse.qdl") != std::string::npos; }),
              1);
    EXPECT_TRUE(Logged("Map scripts : 3 main script(s) launched"));
    EXPECT_EQ(Db->FindObject("EffetMap/Casse/Main"), nullptr);
    Seconds(1.5);
    EXPECT_EQ(GameModeServices().Messages.size(), 1u) << "the announcements still run";
}

TEST_F(MapScripts, AMapWithoutScriptsSaysSoAndLaunchesNothing) {
    SetMapToPlay("Arena");  // no such folder in this data root
    Run("the map's default effect folder");
    Run("TLoadEffetMap.LaunchMains");
    EXPECT_TRUE(Logged("Map scripts : no folder Data\\Cartes\\MapArena\\EffetMap"));
    EXPECT_TRUE(Logged("Map scripts : 0 main script(s) launched"));
    Seconds(4);
    EXPECT_TRUE(GameModeServices().Messages.empty());
}

// An include marker's scripts come in under its name beside the map's, and start with them.
TEST_F(MapScripts, AnIncludeMarkersScriptsLoadUnderItsNameAndStartWithTheMap) {
    Write("Data/Cartes/MapDuel/Donjon/EffetMap/Porte.qdl",
          "object Porte/Main : TWaitPrecis DureeEnSecondes = 30 end\n");
    Run("the map's default effect folder");
    const auto& load = UnitsImports().LoadEffetMapFolder;
    ASSERT_TRUE(load) << "the program fills the units' include-script import";
    load("Data\\Cartes\\MapDuel\\Donjon\\EffetMap", "Donjon");
    EXPECT_TRUE(Logged("Map scripts : loaded Data\\Cartes\\MapDuel\\Donjon\\EffetMap as Donjon"));
    EXPECT_NE(Db->FindObject("EffetMap/Donjon/Porte/Main"), nullptr);
    Run("TLoadEffetMap.LaunchMains");
    EXPECT_TRUE(Logged("Map scripts : 4 main script(s) launched"));
    EXPECT_NE(Db->FindObject("EffetMap/Donjon/Porte/Main/_UnitBaliseEffetMain"), nullptr);
    // A folder that is not there is named, and nothing else changes.
    load("Data\\Cartes\\MapDuel\\Absent", "Absent");
    EXPECT_TRUE(Logged("Map scripts : no folder Data\\Cartes\\MapDuel\\Absent"));
}

// A message to every player runs here in a solo game: its text, loaded through the data's
// message template, lives while the template's effect runs and is released once it has ended.
TEST_F(MapScripts, TheOpeningMessageRunsHereAndItsTextGoesWhenItsEffectEnds) {
    TQDLLoadInstance* templates = TQDLDatabase_Load::Global()->LoadText(
        "template Template_MessageIndicatif [CAPTION = ''] : TWaitPrecis DureeEnSecondes = 2 end\n");
    Run("the map's default effect folder");
    Run("TLoadEffetMap.LaunchMains");
    Seconds(1.5);
    ASSERT_EQ(GameModeServices().Messages.size(), 1u);
    EXPECT_EQ(GameModeServices().RunningMessages(), 1u) << "its two seconds are running";
    Seconds(1);
    Collect();
    GameModeServices().ReleaseFinishedMessages();
    EXPECT_EQ(GameModeServices().RunningMessages(), 1u) << "half a second to go";
    Seconds(1);
    Collect();
    GameModeServices().ReleaseFinishedMessages();
    EXPECT_EQ(GameModeServices().RunningMessages(), 0u);
    EXPECT_TRUE(Shown().empty()) << Shown().front();
    ReleaseLoadedText(templates);
    XalFree(templates);
}

TEST(GameModeServicesAlone, TheBroadcastShowsTheCaptionAndTheMapIsTheOneToPlay) {
    TGameModeServices s;
    s.SendEffetQDLToAll(MessageToAllQDLText("L'arene est a Kardun"));
    ASSERT_EQ(s.Messages.size(), 1u);
    EXPECT_EQ(s.Messages[0], "L'arene est a Kardun");
    EXPECT_EQ(MessageCaptionOf("no caption here"), "no caption here");
    SetMapToPlay("Duel");
    EXPECT_EQ(s.GetMapAJouer(), "Duel");
    SetMapToPlay("");
    std::vector<TGameModePlayer> players;
    s.PlayersSource = [](std::vector<TGameModePlayer>& p) {
        p.push_back({3, "Ayla", nullptr});
        p.push_back({5, "Bern", nullptr});
        return true;
    };
    EXPECT_TRUE(s.GetPlayers(players));
    EXPECT_EQ(players.size(), 2u);
    EXPECT_EQ(s.GetHostPlayerID(), 3);
    for (int i = 0; i < 40; ++i) s.SendEffetQDLToAll(MessageToAllQDLText("m" + std::to_string(i)));
    ASSERT_EQ(s.Messages.size(), TGameModeServices::kKeptMessages);
    EXPECT_EQ(s.Messages.back(), "m39");
}

// Before the match object gives its players, each fighting camp of the world is one: the
// neutral camp plays for nobody, so the duel's rule sees the two camps only.
TEST(GameModeServicesAlone, WithoutAMatchObjectTheFightingCampsAreThePlayers) {
    TNewList* kept = WorldContext().CampList;
    WorldContext().CampList = nullptr;
    TCamp* neutre = TCamp::CreateNamed<TCampNeutre>("Neutre", 1);
    TCamp* rouge = TCamp::CreateNamed("Rouge", 2);
    TCamp* bleu = TCamp::CreateNamed("Bleu", 3);
    TGameModeServices s;
    std::vector<TGameModePlayer> players;
    EXPECT_TRUE(s.GetPlayers(players));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].PlayerName, "Rouge");
    EXPECT_EQ(players[0].Camp, rouge);
    EXPECT_EQ(players[1].PlayerName, "Bleu");
    EXPECT_EQ(s.GetHostPlayerID(), rouge->GetNumero() + 1);
    for (TCamp* c : {bleu, rouge, neutre}) XalFree(c);
    XalFreeAndNil(WorldContext().CampList);
    WorldContext().CampList = kept;
}

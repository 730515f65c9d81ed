// The map and menu modules on a data tree of the test's own: what they load and leave behind,
// the map's lighting and its checks, and the names that come from outside the data tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameDataFixture.h"
#include "foundation/object/XalException.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "game/match/MatchFolders.h"
#include "game/match/NewCarteEnvironment.h"
#include "game/match/PartieKardun.h"
#include "game/modules/XalClusterMapAndUnit.h"
#include "game/modules/XalCluster_GameWorld.h"
#include "game/modules/XalCluster_LoadObjets3D.h"
#include "game/modules/XalCluster_OutGame.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "session/params/ParamJeu.h"

namespace {

class TMapThing : public TSuperXalObject {
    XAL_CLASS(TMapThing, TSuperXalObject)
public:
    int32_t FN = 0;
};

}  // namespace

// The binding ties the QDL name N to the field FN, which is what lets a text such as "N = 1" set
// it. Objects written without N keep 0.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMapThing)
void TMapThing::BindProperties(TPropertyBinder<TMapThing>& b) { b.prop("N", &TMapThing::FN); }

namespace {

// The colours are chosen so that halving shows in the packed result: 255, 240, 210 become 7F, 78,
// 69 and 90, 80, 70 become 2D, 28, 23. The direction is not of unit length, and the map test
// expects its Z to come back as -0.7, so it must not be normalised on the way.
const char* const kEnvironment =
    "object Environment : TNewCarteEnvironment\n"
    "  SoleilDirectionX = 0.5 SoleilDirectionY = -1.0 SoleilDirectionZ = -0.7\n"
    "  SoleilCouleurR = 255 SoleilCouleurG = 240 SoleilCouleurB = 210\n"
    "  AmbiantCouleurR = 90 AmbiantCouleurG = 80 AmbiantCouleurB = 70\n"
    "end\n";

// Owns the modules a test makes and restores the process-wide map name afterwards, so that the
// tests can run in any order without passing state to one another.
class MatchModules : public GameDataFixture {
protected:
    // gtest builds a new fixture for each test, but the class registration outlives it; the static
    // flag keeps it to one call per process. The map to play is saved here because each test is
    // free to change it.
    void SetUp() override {
        GameDataFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterClassForQDL(TMapThing::StaticClass());
            RegisterClassForQDL(TNewCarteEnvironment::StaticClass());
            registered = true;
        }
        FSavedMap = MapToPlay();
    }
    // The global settings go back first: the map name, then the choices hook, which would
    // otherwise still be set for the next test. The modules are freed before the base fixture is
    // torn down, since they were built on what it set up.
    void TearDown() override {
        SetMapToPlay(FSavedMap);
        TXalCluster_LoadObjets3D::Choices() = nullptr;
        for (TXalCluster* m : FModules) FreeClusterTree(m);
        GameDataFixture::TearDown();
    }
    // The fixture keeps ownership: a test may run and shut down the module it gets, but must not
    // free it, or TearDown would free it a second time.
    template <class T> T* Make() {
        T* m = XalNew<T>();
        FModules.push_back(m);
        return m;
    }
    // Writes the smallest map the modules accept: "Arena" gives Data/Cartes/MapArena/ with a map
    // object and the lighting. The macro block graph is optional, so a test can have a map with it
    // and one without.
    void WriteMap(const std::string& name, bool macroBlocks) {
        const std::string f = "Data/Cartes/Map" + name + "/";
        Write(f + "Map.QDL", "object MapInfo : TMapThing N = 1 end\n");
        Write(f + "Environment.qdl", kEnvironment);
        if (macroBlocks) Write(f + "MacroBlockGraph.qdl", "object Graph : TMapThing N = 2 end\n");
    }

    std::string FSavedMap;
    std::vector<TXalCluster*> FModules;
};

// One module instance goes through three maps, so anything a Shutdown leaves behind shows up in
// the next round as an extra name or a stale flag.
TEST_F(MatchModules, AMapLoadsItsDataAndLeavesNothingBehindWhenItGoes) {
    WriteMap("Arena", true);
    WriteMap("Plain", false);
    Write("DataLight/Interface2D/Terrien/Panel.qdl", "object Panel : TMapThing end\n");
    auto* map = Make<TXalClusterMapAndUnit>();
    // The world module is reached by its position among the sub-modules. If their order changes,
    // the cast gives null and the assertion stops the test before the pointer is used.
    auto* world = dynamic_cast<TXalCluster_GameWorld*>(map->SubClusters()[2]);
    ASSERT_NE(world, nullptr);
    // Arena comes back after Plain to show that the macro blocks are dropped for a map without
    // them and loaded again for one that has them.
    for (const char* name : {"Arena", "Plain", "Arena"}) {
        SCOPED_TRACE(name);
        SetMapToPlay(name);
        map->Run();
        EXPECT_EQ(NamesIn("CarteInfo"), (std::vector<std::string>{"CarteInfo/MapInfo"}));
        EXPECT_EQ(NamesIn("M3D/INTERFACE2D").size(), 1u);
        EXPECT_EQ(world->HasMacroBlocks(), std::string(name) != "Plain");
        EXPECT_EQ(NamesIn("MacroBlockGraph").size(), std::string(name) != "Plain" ? 1u : 0u);
        // The lighting was read and released: sun at half the colours, no specular.
        const TXalCluster_GameWorld::TSun& sun = world->GetSun();
        EXPECT_FLOAT_EQ(sun.Direction[2], -0.7f);
        // The top byte is 7F as well, so a full FF is halved along with the colours: 7F 7F 78 69
        // for the sun, and 7F 2D 28 23 for the ambient light.
        EXPECT_EQ(sun.Diffuse, 0x7F7F7869u);
        EXPECT_EQ(sun.Ambient, 0x7F2D2823u);
        EXPECT_EQ(sun.Specular, 0u);
        // This is checked while the map is still running: the sun values must already be copied
        // into the world module, as the Environment object they came from is gone.
        EXPECT_EQ(FDb->FindObject("Environment"), nullptr);
        map->Shutdown();
        for (const char* ns : {"CarteInfo", "MacroBlockGraph", "M3D/INTERFACE2D"}) EXPECT_TRUE(NamesIn(ns).empty()) << ns;
    }
}

// The file gives no sun direction at all, so all three components are zero when it is loaded. The
// player is asked, and the answer decides whether the load goes on with a substitute direction or
// ends the game.
TEST_F(MatchModules, AZeroSunDirectionIsADataError) {
    Write("Data/Env.qdl",
          "object Environment : TNewCarteEnvironment SoleilCouleurR = 300 FogCouleurB = -4 end\n");
    struct TCase {
        platform::TDialogAnswer Answer;
        bool Quits;
    };
    // Ignore must let the load finish, and Abort must leave LoadFile through EQuitGame, marked as
    // a failure and carrying the same text as the dialog.
    for (const TCase c : {TCase{platform::TDialogAnswer::Ignore, false}, TCase{platform::TDialogAnswer::Abort, true}}) {
        // The answer has to be queued before the load, because the dialog is raised from inside
        // LoadFile.
        FDialogs.Headless.Script({c.Answer});
        TObjectVector loaded;
        bool quit = false;
        try {
            TQDLDatabase_Load::Global()->LoadFile("Data\\Env.qdl", &loaded);
        } catch (const EQuitGame& e) {
            quit = true;
            EXPECT_TRUE(e.IsFailure());
            EXPECT_NE(std::string(e.what()).find("La direction du soleil n'est pas defini."), std::string::npos);
        }
        EXPECT_EQ(quit, c.Quits);
        ASSERT_FALSE(FDialogs.Headless.Shown().empty());
        EXPECT_NE(FDialogs.Headless.Last().Text.find("La direction du soleil n'est pas defini."), std::string::npos);
        if (!c.Quits) {
            ASSERT_EQ(loaded.size(), 1u);
            auto* env = dynamic_cast<TNewCarteEnvironment*>(loaded[0]);
            ASSERT_NE(env, nullptr);
            // After Ignore the missing direction is replaced by (0, -1, -1), so the lighting never
            // works with a zero vector.
            EXPECT_EQ(env->SoleilDirectionX, 0.0f);
            EXPECT_EQ(env->SoleilDirectionY, -1.0f);
            EXPECT_EQ(env->SoleilDirectionZ, -1.0f);
            // Colours out of range are clamped when packed.
            EXPECT_EQ(env->SoleilCouleur, 0xFFFF0000u);
            // The fog's blue of -4 becomes 0 and the colours left out are 0 too, leaving just the
            // FF of the top byte. For the sun, the red of 300 becomes FF.
            EXPECT_EQ(env->FogCouleur, 0xFF000000u);
        }
        // Clears what this case loaded, so that the next one does not meet an Environment left
        // over from it when it loads the same file.
        FDb->KillNamespace("");
    }
}

// Two visits with the same module show that Shutdown empties the three namespaces and that Run
// fills them again. New.qdl lies in a subfolder, yet its object lands directly in M3D/MENUNEWGAME.
TEST_F(MatchModules, TheMenusLoadTheirInterfacesForEachVisitAndQuitAsTheUser) {
    Write("DataLight/Interface2D/OutGame/MainFrame.qdl", "object MainFrame : TMapThing end\n");
    Write("DataLight/Interface2D/NewGame/Sub/New.qdl", "object New : TMapThing end\n");
    Write("DataLight/Interface2D/ContinueGame/Go.qdl", "object Go : TMapThing end\n");
    auto* menus = Make<TXalCluster_OutGame>();
    for (int visit = 0; visit < 2; ++visit) {
        menus->Run();
        EXPECT_EQ(NamesIn("M3D/OUTGAME").size(), 2u);  // the frame and the module itself
        EXPECT_EQ(NamesIn("M3D/MENUNEWGAME"), (std::vector<std::string>{"M3D/MENUNEWGAME/New"}));
        EXPECT_EQ(NamesIn("M3D/CONTINUEGAME").size(), 1u);
        // "Exit to windows": the user's quit, code 1, not a failure.
        auto* quit = dynamic_cast<TXalNotifyEventObject*>(FDb->FindValue("M3D/OUTGAME/XalCluster_OutGame.QuitGame").Get());
        ASSERT_NE(quit, nullptr);
        try {
            // Notify is expected to throw. The line after it is reached only if it returns, and
            // then turns the missing quit into a test failure.
            quit->Notify(nullptr, 0);
            ADD_FAILURE() << "no quit";
        } catch (const EQuitGame& e) {
            EXPECT_EQ(e.Code(), 1);
            EXPECT_FALSE(e.IsFailure());
        }
        // The module is shut down after its quit exception was caught, so throwing from the event
        // must leave it in a state where Shutdown still releases everything.
        menus->Shutdown();
        for (const char* ns : {"M3D/OUTGAME", "M3D/MENUNEWGAME", "M3D/CONTINUEGAME"}) EXPECT_TRUE(NamesIn(ns).empty()) << ns;
    }
}

// Follows names from outside, step by step: the single-name check, the installed-map check, the
// match choices, the folders built from them, the objects module that loads those folders, and
// last the names of a saved game.
TEST_F(MatchModules, OutsideNamesStayInTheirFolders) {
    WriteMap("Arena", false);
    // The files hold only a line break. What counts is the folders they create, since North, Human
    // and Flag are accepted as choices because such folders exist.
    for (const char* d : {"Reseau/StartingPoint/North/Human/Objets3D/x.qdl", "Reseau/Objectif/Flag/ForAll/EffetMap/x.qdl"})
        Write(std::string("Data/Cartes/MapArena/") + d, "\n");
    Write("Data/Cartes/Secret/x.qdl", "\n");
    // Single says the text can serve as one folder name; Map says that a map of that name is
    // installed as well. "Nope" and "Arène" are good names without a map, while separators, drive
    // letters, dots, line breaks and wildcards already fail the first check. "ARENA" shows that
    // case is ignored.
    struct TName {
        const char* Name;
        bool Single;
        bool Map;
    };
    const TName names[] = {
        {"Arena", true, true},   {"ARENA", true, true},     {"Nope", true, false},  {"", false, false},
        {".", false, false},     {"..", false, false},      {"../Secret", false, false}, {"..\\Secret", false, false},
        {"C:Arena", false, false}, {"/etc", false, false},  {"Are\nna", false, false},   {"Arène", true, false},
        {"*", false, false},     {"A*", false, false},      {"Ar?na", false, false},
    };
    for (const TName& n : names) {
        EXPECT_EQ(IsSingleNameComponent(n.Name), n.Single) << n.Name;
        EXPECT_EQ(IsInstalledMap(n.Name), n.Map) << n.Name;
    }

    const std::string f = MapFolder("Arena");
    // The folder ends with a separator, so the code below can append subfolders to it directly.
    EXPECT_EQ(f, "Data\\Cartes\\MapArena\\");
    // Rejected counts the choices given but dropped. An empty choice is not counted: in the last
    // row the starting point and the objective are refused and the ethnie was never given, which
    // makes 2.
    struct TChoiceCase {
        TMatchChoices In;
        TMatchChoices Out;
        size_t Rejected;
    };
    const TChoiceCase choices[] = {
        {{"North", "Human", "Flag", true}, {"North", "Human", "Flag", true}, 0},
        {{"..", "Human", "Flag", false}, {"", "", "Flag", false}, 2},  // the ethnie needs a starting point
        {{"North", "Orc", "..\\..\\Secret", false}, {"North", "", "", false}, 2},
        {{"North\\Human", "", "/etc", false}, {"", "", "", false}, 2},
    };
    for (const TChoiceCase& c : choices) {
        std::vector<std::string> rejected;
        const TMatchChoices out = CheckMatchChoices(f, c.In, &rejected);
        EXPECT_EQ(out.StartingPoint, c.Out.StartingPoint) << c.In.StartingPoint;
        EXPECT_EQ(out.Ethnie, c.Out.Ethnie) << c.In.Ethnie;
        EXPECT_EQ(out.Objectif, c.Out.Objectif) << c.In.Objectif;
        EXPECT_EQ(rejected.size(), c.Rejected) << c.In.StartingPoint << " " << c.In.Ethnie << " " << c.In.Objectif;
    }

    // The effect maps: all five for a host with every name, only SP/ET without an objective.
    std::vector<std::string> loaded;
    // The result is a list of candidates, not of folders found: Flag/HostOnly is expected although
    // the test never creates it. The order matters too, with the objective's folders before the
    // starting point's.
    for (const TEffetMapFolder& e : EffetMapFolders(f, {"North", "Human", "Flag", true})) loaded.push_back(e.Name);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Flag/HostOnly", "Flag/ForAll", "North/Flag", "North/Human",
                                                "North/Human/Flag"}));
    const auto noObjective = EffetMapFolders(f, {"North", "Human", "", false});
    ASSERT_EQ(noObjective.size(), 1u);
    EXPECT_EQ(noObjective[0].Folder, f + "Reseau\\StartingPoint\\North\\Human\\EffetMap");

    // The objects module checks the player's choices before it uses them, and reports.
    SetMapToPlay("Arena");
    // The hook supplies a starting point and an objective that are fine and an ethnie that is not.
    // The bad one is dropped alone, so the folders that need an ethnie disappear while the
    // objective's stay, and HostOnly is absent because the player is not the host.
    TXalCluster_LoadObjets3D::Choices() = [] { return TMatchChoices{"North", "..", "Flag", false}; };
    auto* objects = Make<TXalCluster_LoadObjets3D>();
    objects->Run();
    EXPECT_EQ(objects->GetLoadedFolders(), (std::vector<std::string>{f + "Objets3D", f + "Reseau\\Objectif\\Flag\\ForAll\\EffetMap",
                                                                     f + "Reseau\\StartingPoint\\North\\Flag\\EffetMap"}));
    EXPECT_EQ(MessagesStartingWith("Map objects : ethnie \"..\" skipped").size(), 1u);
    objects->Shutdown();

    // Without a source of its own, the module takes the solo parameters' local player, and his
    // starting point's objects come beside the map's.
    TXalCluster_LoadObjets3D::Choices() = nullptr;
    // The parameters are never handed to the module; creating them is enough for it to find them
    // at the next Run. The local player has no objective, so only the starting point and ethnie
    // folders join the map's own.
    auto* params = XalNew<TParamJeuSolo>();
    TPlayerInfo* local = params->GetLocalInfo();
    ASSERT_NE(local, nullptr);
    local->NomStartingPointDev = "North";
    local->NomEthnieDev = "Human";
    objects->Run();
    EXPECT_EQ(objects->GetLoadedFolders(),
              (std::vector<std::string>{f + "Objets3D", f + "Reseau\\StartingPoint\\North\\Human\\Objets3D",
                                        f + "Reseau\\StartingPoint\\North\\Human\\EffetMap"}));
    objects->Shutdown();
    // Freed only after the module's Shutdown, so the module is not left running on parameters that
    // are gone.
    XalFree(params);

    // Saves come only through the save index, with single names.
    EXPECT_FALSE(objects->SetSavedGame("..", "Save.dat"));
    EXPECT_FALSE(objects->SetSavedGame("Save1", "/tmp/x.dat"));
    EXPECT_TRUE(objects->SetSavedGame("Save1", "Save1.dat"));
}

}  // namespace

// The match object: the map's name and folder, found in the database; the map's folder name
// stands for its name when only that is installed.
TEST_F(MatchModules, TheMatchObjectNamesTheMapToPlayAndItsFolder) {
    WriteMap("Arena", false);
    auto* partie = XalNew<TPartieKardun>();
    // Creating the match object is enough to register it under its fixed name; nothing in the test
    // adds it to the database.
    EXPECT_EQ(FDb->FindObject(TPartieKardun::kDatabaseName), partie);
    partie->SetMapAJouer("Arena");
    EXPECT_EQ(partie->GetMapPath(), MapFolder("Arena"));
    EXPECT_EQ(partie->GetMapPath().substr(partie->GetMapPath().size() - 9), "MapArena\\");
    EXPECT_EQ(MapToPlay(), "Arena");
    // The match object and MapToPlay share one value, so a change on either side is seen on the
    // other. Plain is not installed here, which shows that setting the name does not check it.
    SetMapToPlay("Plain");
    EXPECT_EQ(partie->GetMapAJouer(), "Plain");
    // A leading "Map" is removed whatever its case, and the rest keeps the case it was asked in:
    // "maparena" gives "arena". "Map" alone leaves no name, and "MapNowhere" leaves one that is
    // not installed, so both give an empty result.
    for (const auto& [asked, installed] : std::vector<std::pair<std::string, std::string>>{
             {"Arena", "Arena"}, {"MapArena", "Arena"}, {"maparena", "arena"}, {"Map", ""}, {"Nowhere", ""},
             {"../Arena", ""}, {"MapNowhere", ""}})
        EXPECT_EQ(InstalledMapName(asked), installed) << asked;
    // Each missing file is named once.
    EXPECT_TRUE(partie->FirstReportOf("Data\\Cartes\\MapArena\\Environment.qdl"));
    EXPECT_FALSE(partie->FirstReportOf("Data\\Cartes\\MapArena\\Environment.qdl"));
    XalFree(partie);
    // Freeing the match object must clear both ways of reaching it, the database entry and the
    // global pointer.
    EXPECT_EQ(FDb->FindObject(TPartieKardun::kDatabaseName), nullptr);
    EXPECT_EQ(TPartieKardun::Global(), nullptr);
}

// A map whose lighting is missing or unreadable plays under the start-up sun; the sun row reads
// the map's only when there is one.
TEST_F(MatchModules, AMapWithoutItsLightingGivesNoSunAndStillLoads) {
    // Written by hand because WriteMap always adds an Environment.qdl, and this map must have
    // none.
    Write("Data/Cartes/MapDark/Map.QDL", "object MapInfo : TMapThing N = 1 end\n");
    WriteMap("Lit", false);
    auto* map = Make<TXalClusterMapAndUnit>();
    auto* world = dynamic_cast<TXalCluster_GameWorld*>(map->SubClusters()[2]);
    ASSERT_NE(world, nullptr);
    for (const char* name : {"Dark", "Lit"}) {
        SCOPED_TRACE(name);
        SetMapToPlay(name);
        map->Run();
        EXPECT_EQ(NamesIn("CarteInfo"), (std::vector<std::string>{"CarteInfo/MapInfo"}));
        TMapSun sun;
        // The return value tells whether the map brought its own sun. Dark runs first, so the same
        // module must go from having none to reading Lit's.
        EXPECT_EQ(world->GetMapSun(sun), std::string(name) == "Lit");
        map->Shutdown();
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "effects/EffectsImports.h"
#include "effects/ambient/EffetCreatures.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "game/startup/LibraryImports.h"
#include "render/scene/RenderSceneImports.h"
#include "render/world/RenderWorldImports.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "session/SessionContext.h"
#include "session/SessionImports.h"
#include "session/params/ParamJeu.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "tests/session/SessionFixture.h"
#include "units/UnitsImportTable.h"
#include "units/records/MapRecords.h"
#include "world/WorldImports.h"
#include "world/units/UnitBalise.h"

namespace {

// The subsystem of the library that declares a table.
int OwnSubsystem(const std::string& slot) {
    const std::pair<const char*, int> tables[] = {{"TFoundationImports.", 1}, {"TRenderSceneImports.", 5},
                                                  {"TRenderWorldImports.", 6},  {"TWorldImports.", 7},
                                                  {"TEffectsImports.", 8},      {"TUnitsImports.", 9},
                                                  {"TUiImports.", 10},          {"TSoundImports.", 11},
                                                  {"TSessionImports.", 12},     {"TEditorImports.", 13}};
    for (const auto& [prefix, subsystem] : tables)
        if (slot.rfind(prefix, 0) == 0) return subsystem;
    return 0;
}

// The program reads its tables once its database and text writer stand, which serve the
// foundation's slots.
class LibraryImports : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TQDLDatabase::Global()) Db = XalNew<TQDLDatabase>();
        if (!TQDLDatabase_Save::Global()) Saver = XalNew<TQDLDatabase_Save>();
        InstallLibraryImports();
    }
    void TearDown() override {
        UninstallLibraryImports();
        XalFreeAndNil(Saver);
        XalFreeAndNil(Db);
    }
    TQDLDatabase* Db = nullptr;
    TQDLDatabase_Save* Saver = nullptr;
};

}  // namespace

TEST_F(LibraryImports, EveryEmptyImportWaitsForANamedLaterSubsystem) {
    const std::vector<TImportStatus> all = LibraryImportStatus();
    ASSERT_GE(all.size(), 54u);
    for (const TImportStatus& s : all) {
        const int own = OwnSubsystem(s.Name);
        ASSERT_GT(own, 0) << s.Name << " belongs to no known table";
        if (s.Filled) continue;
        EXPECT_GT(s.WaitingFor, own) << s.Name << " is empty and not marked as waiting for a later subsystem";
        EXPECT_FALSE(s.Why.empty()) << s.Name;
    }
    for (const std::string& line : NullImportTexts()) EXPECT_EQ(line.rfind("Import missing", 0), std::string::npos) << line;
    EXPECT_TRUE(StaleImportMarks().empty());
}

TEST_F(LibraryImports, WhatTheProgramHasIsInstalledAndTheRestIsListed) {
    EXPECT_NE(RenderSceneImports().CameraEnvironment, nullptr);
    EXPECT_NE(RenderSceneImports().RegisterCameraInput, nullptr);
    EXPECT_NE(WorldImports().CurrentTerrainBoxTree, nullptr);
    EXPECT_NE(WorldImports().LaunchMarkerEffect, nullptr);
    EXPECT_NE(WorldImports().LaunchOrderEffect, nullptr);
    EXPECT_NE(WorldImports().AscenseurMachineFactory, nullptr);
    EXPECT_NE(WorldImports().EffetContextParamFactory, nullptr);
    EXPECT_NE(EffectsImports().GameMode, nullptr);
    EXPECT_NE(EffectsImports().Interface.ShowTextBox, nullptr);
    // The units answer the order blocks and keep their named values and kill lists.
    EXPECT_NE(WorldImports().OrderParamServices, nullptr);
    EXPECT_NE(EffectsImports().AdditionalPropertyList, nullptr);
    EXPECT_NE(EffectsImports().AddObjectKilledWithUnit, nullptr);
    EXPECT_NE(EffectsImports().TargetParam.SetSentinelle, nullptr);
    ASSERT_NE(EffectsImports().Interface.SetDecalTextureAnimation, nullptr);
    // Only a decal takes an animation, and only from a decal model.
    EXPECT_FALSE(EffectsImports().Interface.SetDecalTextureAnimation(nullptr, nullptr, {"a.tga"}));
    ASSERT_NE(EffectsImports().Interface.BuildDecalTextureAnimation, nullptr);
    EXPECT_EQ(EffectsImports().Interface.BuildDecalTextureAnimation(nullptr, {"a.tga"}), nullptr);
    // No terrain yet: the floors are not pickable, and nothing breaks.
    EXPECT_EQ(WorldImports().CurrentTerrainBoxTree(), nullptr);

    // No session: no network game, and an effect sent goes nowhere (the leak checker watches).
    ASSERT_NE(EffectsImports().IsNetworkGame, nullptr);
    EXPECT_FALSE(EffectsImports().IsNetworkGame());
    ASSERT_NE(EffectsImports().SendEffet, nullptr);
    EffectsImports().SendEffet(XalNew<TEffetDescriptor>(), nullptr, true);
    EXPECT_NE(EffectsImports().SendEffetToAll, nullptr);

    // A troop is a warrior's, the 2D position the interface scene's: anything else has none.
    ASSERT_NE(EffectsImports().TargetParam.AddToTroop, nullptr);
    EffectsImports().TargetParam.AddToTroop(nullptr, nullptr);
    ASSERT_NE(EffectsImports().Interface.Scene2DPosition, nullptr);
    EXPECT_EQ(EffectsImports().Interface.Scene2DPosition(nullptr), nullptr);
    ASSERT_NE(EffectsImports().Ambient, nullptr);
    EXPECT_TRUE(EffectsImports().Ambient->AcceptsCaseUnder(nullptr)) << "nothing to refuse a unit with";

    const std::vector<std::string> lines = NullImportTexts();
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find("Ambient") == std::string::npos && line.find("AddToTroop") == std::string::npos &&
                    line.find("Scene2DPosition") == std::string::npos)
            << line;
    // The game ends a match its script ends.
    EXPECT_NE(EffectsImports().Shell, nullptr);
    // An import emptied without a mark is named as missing.
    EffectsImports().GameMode = nullptr;
    const std::vector<std::string> after = NullImportTexts();
    EXPECT_NE(std::find(after.begin(), after.end(), "Import missing : TEffectsImports.GameMode"), after.end());
}

TEST_F(LibraryImports, UninstallingEmptiesWhatTheGameFilled) {
    UninstallLibraryImports();
    EXPECT_EQ(RenderSceneImports().CameraEnvironment, nullptr);
    EXPECT_EQ(RenderSceneImports().RegisterCameraInput, nullptr);
    EXPECT_EQ(WorldImports().CurrentTerrainBoxTree, nullptr);
    EXPECT_EQ(WorldImports().LaunchOrderEffect, nullptr);
    EXPECT_EQ(WorldImports().AscenseurMachineFactory, nullptr);
    EXPECT_EQ(EffectsImports().GameMode, nullptr);
    EXPECT_EQ(EffectsImports().Shell, nullptr);
    EXPECT_EQ(EffectsImports().SendEffet, nullptr);
    EXPECT_EQ(EffectsImports().Interface.ShowTextBox, nullptr);
    EXPECT_EQ(EffectsImports().Interface.SetDecalTextureAnimation, nullptr);
    EXPECT_EQ(EffectsImports().Interface.BuildDecalTextureAnimation, nullptr);
    EXPECT_EQ(EffectsImports().Interface.Scene2DPosition, nullptr);
    EXPECT_EQ(EffectsImports().TargetParam.AddToTroop, nullptr);
    EXPECT_EQ(EffectsImports().Ambient, nullptr);
}

// A record of another player's unit, loaded in a session, is a mirror here; without a session
// the flag it was saved with stands.
TEST_F(LibraryImports, RecordsLoadedInASessionLearnWhetherTheirUnitIsAMirror) {
    auto loaded = [](int64_t player, bool savedMirror) {
        auto* r = XalNew<TNWSaveKardunUnitBalise>();
        r->UnitID = XalNew<TUnitID>();
        r->UnitID->PlayerID = player;
        r->IsMirror = savedMirror;
        r->XalLoaded();
        const bool mirror = r->IsMirror;
        XalFree(r);
        return mirror;
    };
    ASSERT_TRUE(UnitsImports().NetworkSessionInfo);
    EXPECT_TRUE(loaded(7, true));
    EXPECT_FALSE(loaded(7, false));

    platform::TScopedDialogs quiet;
    TNetMachine host;
    ASSERT_EQ(SessionContext().Manager, host.M);
    ASSERT_EQ(host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, ""), 0u);
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.LocalId() != 0; }));
    const int64_t local = host.LocalId();
    EXPECT_FALSE(loaded(local, true)) << "the host's own unit";
    EXPECT_TRUE(loaded(local + 1, false)) << "a joiner's unit";
    EXPECT_FALSE(loaded(0, true)) << "an object of the map, on the host";
}

namespace {

// Hooks that a library keeps in its context or sets through a setter, outside its import table,
// and why each is no import. Anything else found there fails the test below.
const std::set<std::string>& NotImports() {
    static const std::set<std::string> names = {
        // Links of a chain: the application's swap step as it was, put back when the recorder
        // (the script) stops.
        "TUiContext.PreviousSwapInput",
        "TUiContext.PreviousScriptSwapInput",
        // The map-effect loader of the effects library itself.
        "TEffectsContext.RegisterRunningMapEffet",
        // A test's stand-in; nil is the world's own answer (the scene below it).
        "TWorldContext.SceneVisibilityManagerFactory",
        // A test's stand-in for the arena the editor's window is built over.
        "TTournamentEditorContext.Environment",
        // A network action's context: the game fills it through the sessions' import
        // FillActionHooks.
        "TReseauActionContext.Pause",
        "TReseauActionContext.Waiting",
        "TReseauActionContext.WaitDone",
        "TReseauActionContext.RestoreRecords",
        "TReseauActionContext.HideMarkers",
        "TReseauActionContext.CreateCampUnit",
        // Within one library: the containers asking the object copier and the memory monitor,
        // the memory streams asking the collector, the data files asking the loaders and the
        // packs, the parser asking the parse nodes.
        "SetContentListTypeInfoHook",
        "SetListItemMonitorHook",
        "SetMemoryStreamDeferredReleaseHook",
        "SetGeneratedNameHook",
        "SetPackLoaderListHook",
        "SSSetParseCleanupHook",
    };
    return names;
}

// Every function-valued member of a library's context struct ("TUiContext.Name") and every
// hook setter ("SetFooHook") the libraries' headers declare, with where.
std::vector<std::pair<std::string, std::string>> HooksOutsideTables(const std::filesystem::path& root) {
    const std::regex contextStart(R"(^struct (T\w+Context)\b[^;]*\{)");
    const std::regex functionMember(R"((std::function<.*>\s+(\w+)\s*;)|(\(\*(\w+)\)\s*\(.*\)\s*(=\s*nullptr)?\s*;))");
    const std::regex setter(R"(\bvoid\s+(\w*Set[A-Z]\w*Hook)\s*\()");
    std::vector<std::pair<std::string, std::string>> found;
    for (const char* library : {"foundation", "qdl", "app", "render", "world", "effects", "units", "ui", "sound",
                                "session", "editor"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / library)) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::string line, context;
            for (int number = 1; std::getline(in, line); ++number) {
                // Cheap tests first: the patterns are for the few lines that may hold one.
                const bool opens = line.rfind("struct T", 0) == 0 && line.find("Context") != std::string::npos;
                const bool member = !context.empty() && (line.find("std::function<") != std::string::npos ||
                                                         line.find("(*") != std::string::npos);
                const bool hook = line.find("Hook") != std::string::npos;
                if (!opens && !member && !hook && !(context.size() && line.rfind("};", 0) == 0)) continue;
                const auto where = [&] {
                    return entry.path().lexically_relative(root).string() + ":" + std::to_string(number);
                };
                std::smatch m;
                if (opens && std::regex_search(line, m, contextStart)) context = m[1];
                else if (!context.empty() && line.rfind("};", 0) == 0) context.clear();
                else if (member && std::regex_search(line, m, functionMember))
                    found.emplace_back(context + "." + (m[2].matched ? m[2].str() : m[4].str()), where());
                if (hook && std::regex_search(line, m, setter)) found.emplace_back(m[1], where());
            }
        }
    }
    return found;
}

}  // namespace

// In a network game the local player's camp, once set, watches its view for the fog of war;
// the other players' camps do not.
TEST_F(LibraryImports, ANetworkGamesLocalCampWatchesItsViewForTheFog) {
    TCamp::InitCamps();
    auto* info = XalNew<TPlayerInfo>();
    TQDLDatabase::Global()->AddObject(kLocalPlayerInfoName, info);
    auto* params = XalNew<TParamJeuReseau>();
    ASSERT_TRUE(SessionImports().FillParamHooks);
    SessionImports().FillParamHooks(params);
    params->LocalPlayerId = [] { return 7u; };
    TCamp* mine = params->SetPlayerCamp(7, TCamp::CreateNamed<TCamp>("Camp7", 0));
    TCamp* theirs = params->SetPlayerCamp(8, TCamp::CreateNamed<TCamp>("Camp8", 0));
    ASSERT_TRUE(mine && theirs && mine->GetVisionQuadTree() && theirs->GetVisionQuadTree());
    EXPECT_NE(dynamic_cast<TFogOfWarQuadTreeEventHandler*>(mine->GetVisionQuadTree()->GetEventHandler()), nullptr);
    EXPECT_EQ(theirs->GetVisionQuadTree()->GetEventHandler(), nullptr);
    XalFree(params);
    XalFree(info);
}

// A hook a lower library needs from a higher one goes into that library's import table, which
// the program fills and start-up lists; a slot added to a context or a setter added beside the
// tables fails here, named.
TEST(LibraryImportTables, NoLibraryKeepsAHookOutsideItsTable) {
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "XAL_TEST_SOURCE_DIR is not set";
    const auto found = HooksOutsideTables(source);
    std::set<std::string> seen;
    for (const auto& [name, where] : found) {
        seen.insert(name);
        EXPECT_TRUE(NotImports().count(name)) << name << " (" << where << ") is a hook outside the import tables";
    }
    // The scan still sees what it lets through: a rule that stopped matching would pass anything.
    for (const std::string& name : NotImports()) EXPECT_TRUE(seen.count(name)) << name << " is no longer found";
}

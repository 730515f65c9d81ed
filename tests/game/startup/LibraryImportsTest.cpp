#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "effects/EffectsImports.h"
#include "effects/ambient/EffetCreatures.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/FoundationImports.h"
#include "game/startup/DataLanguageImports.h"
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
    const std::pair<const char*, int> tables[] = {{"TFoundationImports.", 1}, {"TQDLImports.", 2},
                                                  {"TRenderSceneImports.", 5},
                                                  {"TRenderWorldImports.", 6},  {"TWorldImports.", 7},
                                                  {"TEffectsImports.", 8},      {"TUnitsImports.", 9},
                                                  {"TUiImports.", 10},          {"TSoundImports.", 11},
                                                  {"TSessionImports.", 12},     {"TEditorImports.", 13}};
    for (const auto& [prefix, subsystem] : tables)
        if (slot.rfind(prefix, 0) == 0) return subsystem;
    return 0;
}

// The program reads its tables once its database and text writer stand.
class LibraryImports : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TQDLDatabase::Global()) Db = XalNew<TQDLDatabase>();
        if (!TQDLDatabase_Save::Global()) Saver = XalNew<TQDLDatabase_Save>();
        InstallLibraryImports();
    }
    void TearDown() override {
        UninstallLibraryImports();
        // The test program's own fill, for the database and writer freed below.
        InstallDataLanguageImports();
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
    // The effects play through the sound controller while one lives: none here.
    ASSERT_TRUE(EffectsImports().Sound);
    EXPECT_EQ(EffectsImports().Sound(), nullptr);
    // The conditions ask the selection over the units, the value accessors the fight rules.
    EXPECT_NE(EffectsImports().ConditionServices, nullptr);
    EXPECT_NE(EffectsImports().ValueServices, nullptr);
    EXPECT_NE(EffectsImports().TargetParam.HasWarp, nullptr);
    EXPECT_NE(RenderWorldImports().MinimapUnitInfo, nullptr);
    EXPECT_NE(FoundationImports().HeapCensusWriter, nullptr);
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
    EXPECT_EQ(WorldImports().EffetContextParamFactory, nullptr);
    EXPECT_EQ(WorldImports().OrderParamServices, nullptr);
    EXPECT_FALSE(EffectsImports().Sound);
    EXPECT_EQ(EffectsImports().ConditionServices, nullptr);
    EXPECT_EQ(EffectsImports().ValueServices, nullptr);
    EXPECT_EQ(FoundationImports().HeapCensusWriter, nullptr);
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

// The data language's slots are in the program's list: filled once, they answer through
// whichever database lives when asked, and give the neutral answers while none does.
TEST_F(LibraryImports, TheDataLanguagesSlotsAnswerThroughTheDatabaseThatLives) {
    const TFoundationImports& i = FoundationImports();
    ASSERT_TRUE(i.QDLNameHook && i.QDLForgetHook && i.QDLRegisterHook && i.SaveToQDLHook && i.DicoSaveToQDLHook &&
                i.BytePackets.Make && i.BytePackets.Read);
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* listed = XalNew<TNewList>();
    ASSERT_TRUE(XalRegisterInQDLDatabase(listed, "Essai/Liste"));
    EXPECT_EQ(GetQDLName(listed), "Essai/Liste");
    XalFree(listed);
    EXPECT_EQ(db->FindObject("Essai/Liste"), nullptr) << "a freed object leaves the database";
    if (Db) {
        XalFreeAndNil(Db);
        auto* unnamed = XalNew<TNewList>();
        XalRegisterInQDLDatabase(unnamed, "Essai/Orpheline");
        EXPECT_EQ(GetQDLName(unnamed), "");
        XalFree(unnamed);
        // A database made after the fill answers as well.
        Db = XalNew<TQDLDatabase>();
        auto* later = XalNew<TNewList>();
        XalRegisterInQDLDatabase(later, "Essai/Tardive");
        EXPECT_EQ(GetQDLName(later), "Essai/Tardive");
        XalFree(later);
    }
    UninstallLibraryImports();
    EXPECT_EQ(i.QDLNameHook, nullptr);
    EXPECT_EQ(i.SaveToQDLHook, nullptr);
    EXPECT_EQ(i.BytePackets.Make, nullptr);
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
        // the objects asking the collector, the copier and the monitor, the memory streams
        // asking the collector, the census asking the monitor; the data files asking the
        // loaders, the packs and the resource pre-loader, the hash manager's progress, the
        // loading singletons' saved-object manager, the parser asking the parse nodes; the
        // graphic settings asking the engine base.
        "SetContentListTypeInfoHook",
        "SetListItemMonitorHook",
        "SetDeferredReleaseHooks",
        "SetCloneHooks",
        "SetMemMonitorHooks",
        "SetRessourceVisitor",
        "SetMemoryStreamDeferredReleaseHook",
        "SetCensusInstanceSource",
        "SetGeneratedNameHook",
        "SetPackLoaderListHook",
        "SetDataPackOpener",
        "SetOpenObserver",
        "SetProtectionProgress",
        "SetSavedObjectManagerFactory",
        "SSSetParseCleanupHook",
        "SetVideoSettingsModSource",
        // Tests' stand-ins for the machine: nil is the program's own answer (the cycle counter,
        // the switch file, the arenas' figures and blocks).
        "SetProfileCounter",
        "SetHeapCensusSwitchReader",
        "SetHeapStatsSource",
        "SetTrackedBlockWalker",
        // An object's own callback, not its library's: a dictionary's item procedures, an
        // explorer's assignment, a class's copy step, a progress bar's, a loader's allowed
        // classes, a sound request's, a peer's messages, a recorder's options box; and a
        // debug drawing that reads the topology it is given and keeps nothing.
        "SetCompare",
        "SetDisposeData",
        "SetLoadData",
        "SetStoreData",
        "SetOnAssigned",
        "SetAfterCopy",
        "SetHandler",
        "SetClassAllowList",
        "SetStarter",
        "SetDropHandler",
        "SetMessageHandler",
        "SetChooseOptions",
        "FillPathDebug",
    };
    return names;
}

constexpr const char* kLibraries[] = {"foundation", "qdl", "app", "render", "world", "effects", "units", "ui", "sound",
                                     "session", "editor"};

// Every function-valued member of a library's context struct ("TUiContext.Name") and every
// setter, installer or filler the libraries' headers declare that takes a function (a pointer,
// a std::function, a hook or handler type, a struct of them) whatever its name ("SetFoo"),
// with where.
std::vector<std::pair<std::string, std::string>> HooksOutsideTables(const std::filesystem::path& root) {
    const std::regex contextStart(R"(^struct (T\w+Context)\b[^;]*\{)");
    const std::regex functionMember(R"((std::function<.*>\s+(\w+)\s*;)|(\(\*(\w+)\)\s*\(.*\)\s*(=\s*nullptr)?\s*;))");
    const std::regex declared(R"(^\s*(?:static\s+|virtual\s+|inline\s+)*[\w:<>*&\s]*?\b(\w*(?:Set|Install|Fill)\w*)\s*\()");
    const std::regex takesAFunction(R"(\w*Fn\b|Hook|std::function|\(\*|\bT\w*(Hooks|Handlers)\b)");
    const std::regex functionAlias(R"(\busing\s+(\w+)\s*=\s*(?:[^;]*\(\s*\*\s*\)|std::function<))");
    const std::regex word(R"(\w+)");
    std::map<std::filesystem::path, std::vector<std::string>> headers;
    std::set<std::string> functionTypes;
    for (const char* library : kLibraries)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / library)) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::vector<std::string>& lines = headers[entry.path()];
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (line.find("using") != std::string::npos && std::regex_search(line, m, functionAlias))
                    functionTypes.insert(m[1]);
                lines.push_back(std::move(line));
            }
        }
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& header : headers) {
        const std::filesystem::path& path = header.first;
        const std::vector<std::string>& lines = header.second;
        std::string context;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const auto where = [&] { return path.lexically_relative(root).string() + ":" + std::to_string(i + 1); };
            // Cheap tests first: the patterns are for the few lines that may hold one.
            const bool opens = line.rfind("struct T", 0) == 0 && line.find("Context") != std::string::npos;
            const bool member = !context.empty() &&
                                (line.find("std::function<") != std::string::npos || line.find("(*") != std::string::npos);
            std::smatch m;
            if (opens && std::regex_search(line, m, contextStart)) context = m[1];
            else if (!context.empty() && line.rfind("};", 0) == 0) context.clear();
            else if (member && std::regex_search(line, m, functionMember))
                found.emplace_back(context + "." + (m[2].matched ? m[2].str() : m[4].str()), where());
            const bool named = line.find("Set") != std::string::npos || line.find("Install") != std::string::npos ||
                               line.find("Fill") != std::string::npos;
            if (!named || line.find('(') == std::string::npos || !std::regex_search(line, m, declared)) continue;
            const std::string name = m[1];
            // The parameter list, over the next lines when it is long.
            std::string params;
            int depth = 0;
            bool done = false;
            for (size_t j = i, from = size_t(m.position(1) + m.length(1)); j < lines.size() && j < i + 8 && !done;
                 ++j, from = 0) {
                for (size_t k = from; k < lines[j].size() && !done; ++k) {
                    const char c = lines[j][k];
                    if (c == '(') ++depth;
                    if (depth > 0) params += c;
                    if (c == ')' && --depth == 0) done = true;
                }
                params += ' ';
            }
            bool takes = std::regex_search(params, takesAFunction);
            for (auto w = std::sregex_iterator(params.begin(), params.end(), word); !takes && w != std::sregex_iterator(); ++w)
                takes = functionTypes.count(w->str()) > 0;
            if (takes) found.emplace_back(name, where());
        }
    }
    return found;
}

// Every write to a slot of an import table in a library's sources, with where: an assignment
// to `FooImports().Slot` or to the whole table, and every writable reference taken to a table
// (a const one only reads).
std::vector<std::pair<std::string, std::string>> SlotFillsOutsideTheProgram(const std::filesystem::path& root) {
    const std::regex assigned(R"(\b\w+Imports\(\)(\.[A-Za-z_][\w.]*)?\s*=[^=])");
    const std::regex reference(R"((\bconst\s+)?\bT\w+Imports\s*&\s*\w+\s*=\s*[\w.]*Imports(\(\))?\s*;)");
    std::vector<std::pair<std::string, std::string>> found;
    for (const char* library : kLibraries) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / library)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string file = entry.path().lexically_relative(root).string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                if (line.find("Imports") == std::string::npos) continue;
                std::smatch m;
                const bool writable = std::regex_search(line, m, reference) && !m[1].matched;
                if (writable || std::regex_search(line, assigned)) found.emplace_back(file, file + ":" + std::to_string(number));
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

// The program fills every table in one place; a library that fills a slot itself (its own or
// another's), directly or through a writable reference to a table, fails here, named.
TEST(LibraryImportTables, OnlyTheProgramFillsASlot) {
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "XAL_TEST_SOURCE_DIR is not set";
    for (const auto& [file, where] : SlotFillsOutsideTheProgram(source))
        ADD_FAILURE() << where << " fills an import slot outside the program";
}

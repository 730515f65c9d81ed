// Saved games without a match: the metadata written, packed and indexed again, the plain
// folders of "-SauvegardeQDL", names in any case, saves that are damaged or point outside
// their folder, and a write that fails halfway, all in a data folder of the test's own.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/containers/NewList.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/packs/DataPackSource.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataTreePacker.h"
#include "qdl/packs/FileInfo.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "session/SessionClasses.h"
#include "session/SessionContext.h"
#include "session/saves/SauvegardeManager.h"
#include "session/saves/SavedGameMetadata.h"
#include "session/saves/VargantsSauvegarde.h"
#include "session/saves/VersionInfo.h"

namespace fs = std::filesystem;

namespace {

class SavedGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterEffectsClasses();
            RegisterClassForQDL(TVersionInfo::StaticClass());
            RegisterSessionClasses();
            registered = true;
        }
        const char* xdg = getenv("XDG_DATA_HOME");
        HadXdg = xdg != nullptr;
        SavedXdg = xdg ? xdg : "";
        char folder[] = "/tmp/savedgames-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        Home = folder;
        setenv("XDG_DATA_HOME", Home.c_str(), 1);
        Program = TVargantsSauvegarde::GetProgramFolder();
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Loader = XalNew<TQDLDatabase_Load>();
        Saver = XalNew<TQDLDatabase_Save>();
        KillSwitch = XalNew<TKillAndXalFreeComportement>();
        CreateDataPackSingletons();
        platform::SetClock(&Clock);
        At(2002, 12, 31, 23, 59, 59, 123);
        TSessionContext& s = SessionContext();
        s.Imports.MapToSave = [this] { return Map; };
        s.Imports.IsInstalledMap = [](const std::string& m) { return m == "Duel" || m == "Cratere"; };
        Version = XalNew<TVersionInfo>();
        Version->VersionString = "1.2 test";
        Version->VersionNumeroMajeur = 1;
        s.VersionInfo = Version;
        Index = TSauvegardeManager_Vargant::GlobalOrCreate();
    }
    void TearDown() override {
        platform::FailWholeFileStepForTest(0);
        XalFree(Index);
        if (TVargantsSauvegarde* w = TVargantsSauvegarde::Global()) XalFree(w);
        TSessionContext& s = SessionContext();
        s.Imports.MapToSave = nullptr;
        s.Imports.IsInstalledMap = nullptr;
        s.VersionInfo = nullptr;
        XalFree(Version);
        platform::SetClock(nullptr);
        XalFree(KillSwitch);
        TDirectoryManager::SetDataPackOpener(nullptr);
        TNewMultiDat::SetPackLoaderListHook(nullptr);
        XalFree(Saver);
        XalFree(Loader);
        XalFreeAndNil(Db);
        std::error_code ec;
        fs::remove_all(Home, ec);
        if (HadXdg) setenv("XDG_DATA_HOME", SavedXdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    void At(int y, int mo, int d, int h, int mi, int s, int ms) {
        platform::TLocalDateTime t;
        t.Year = y, t.Month = mo, t.Day = d, t.Hour = h, t.Minute = mi, t.Second = s, t.Millisecond = ms;
        Clock.SetLocalNow(t);
    }
    void PlainMode() { TVargantsSauvegarde::Global()->ForceMode(0); }
    // What the index knows of a save; a save it does not know reads as "(none)", so that a
    // missing save fails the comparison instead of stopping the program.
    std::string SavedDate(const std::string& name) const {
        const TSavedGameMetadata* m = Index->GetMetadata(name);
        return m ? FormatSaveDate(m->DateSaved) : "(none)";
    }
    std::string SavedMap(const std::string& name) const {
        const TSavedGameMetadata* m = Index->GetMetadata(name);
        return m ? m->NomCarteDev : "(none)";
    }
    std::string SavedPack(const std::string& name) const {
        const TSavedGameAllInfo* e = Index->FindSave(name);
        return e ? e->ShortDataPackerSAVEFile : "(none)";
    }
    std::string SavedFolder(const std::string& name) const {
        const TSavedGameAllInfo* e = Index->FindSave(name);
        return e ? e->ShortDirectoryName : "(none)";
    }
    bool SavedPlain(const std::string& name) const {
        const TSavedGameAllInfo* e = Index->FindSave(name);
        return e && e->IsPlainSave();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const TSaveMenuEntry& e : Index->ListSavesNewestFirst()) names.push_back(e.Name);
        return names;
    }
    std::vector<std::string> FilesBelow(const std::string& folder) const {
        std::vector<std::string> files;
        std::error_code ec;
        if (!fs::exists(folder, ec)) return files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            // The lock file the saves take stays in the save folder.
            if (e.path().filename() != ".lock") files.push_back(fs::relative(e.path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }
    static void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Metadata(const std::string& name, const std::string& map, const char* date = "37621.0") {
        return "object SavedGameMetaData : TSavedGameMetadata\n  SavedGameName = '" + name + "'\n  NomCarteDev = '" +
               map + "'\n  DateSaved = " + date + "\n  TimeSaved = 0.5\nend\n";
    }
    // A pack of the save folder made from the files given (names below the data root).
    void PlantPack(const std::string& pack, const std::vector<std::pair<std::string, std::string>>& files) {
        const std::string tree = Home + "/tree-" + pack;
        for (const auto& [name, text] : files) Write(tree + "/" + name, text);
        fs::create_directories(Program + "Save");
        PackDataTree(tree, Program + "Save/" + pack);
    }
    std::vector<std::string> Packs() const {
        std::vector<std::string> packs;
        for (const std::string& f : FilesBelow(Program + "Save"))
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".dat") == 0) packs.push_back(f);
        return packs;
    }

    platform::TScopedDialogs Dialogs;
    platform::TManualClock Clock;
    std::string Home, Program, SavedXdg, Map = "Duel";
    bool HadXdg = false;
    TQDLDatabase* Db = nullptr;
    TQDLDatabase_Load* Loader = nullptr;
    TQDLDatabase_Save* Saver = nullptr;
    TKillAndXalFreeComportement* KillSwitch = nullptr;
    TVersionInfo* Version = nullptr;
    TSauvegardeManager_Vargant* Index = nullptr;
};

TEST_F(SavedGamesTest, APackedSaveIsIndexedAgainWithItsMetadataNewestFirst) {
    // The first save is made in a match: its turn, clock and generators go with it.
    SessionContext().Imports.MatchClockToSave = [](int32_t& turn, double& seconds) {
        turn = 140;
        seconds = 7.25;
        return true;
    };
    const uint32_t seeds[] = {XalRandomGenerator().GetSeed(), XalVisualRandomGenerator().GetSeed()};
    XalRandomGenerator().Seed(0xDEADBEEFu);
    XalVisualRandomGenerator().Seed(12345u);
    ASSERT_TRUE(Index->SaveGame("Premier", nullptr));
    SessionContext().Imports.MatchClockToSave = nullptr;
    XalRandomGenerator().Seed(seeds[0]);
    XalVisualRandomGenerator().Seed(seeds[1]);
    EXPECT_TRUE(fs::exists(Program + "Save/Save_20021231_235959123.dat"));
    At(2003, 1, 1, 0, 0, 0, 5);
    Map = "Cratere";
    ASSERT_TRUE(Index->SaveGame("Second", nullptr));
    // Only the packs stay: nothing written beside them.
    EXPECT_EQ(FilesBelow(Program), (std::vector<std::string>{"Save", "Save/Save_20021231_235959123.dat",
                                                             "Save/Save_20030101_000000005.dat"}));

    // A fresh index reads the packs back.
    XalFree(Index);
    Index = TSauvegardeManager_Vargant::GlobalOrCreate();
    Index->RefreshSaveList();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"SECOND", "PREMIER"}));
    const TSavedGameAllInfo* first = Index->FindSave("premier");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ShortDirectoryName, "SaveQDL\\NoCVS\\Duel");
    EXPECT_EQ(first->ShortDataPackerSAVEFile, "Save\\Save_20021231_235959123.dat");
    const TSavedGameMetadata* m = first->SavedGameMetaData;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->SavedGameName, "Premier");
    EXPECT_EQ(m->NomCarteDev, "Duel");
    EXPECT_EQ(FormatSaveDate(m->DateSaved), "2002-12-31");
    EXPECT_EQ(FormatSaveTime(m->TimeSaved), "23:59");
    EXPECT_TRUE(m->ScreenShotFileName.empty());
    ASSERT_NE(m->GameSavedVersionInfo, nullptr);
    EXPECT_EQ(m->GameSavedVersionInfo->VersionString, "1.2 test");
    EXPECT_EQ(m->MatchTurn, 140);
    EXPECT_DOUBLE_EQ(m->MatchSeconds, 7.25);
    EXPECT_EQ(uint32_t(m->RandomState), 0xDEADBEEFu);
    EXPECT_EQ(m->VisualRandomState, 12345);
    // A save made outside a match (or by a version that did not say) has no turn to go on from.
    const TSavedGameMetadata* second = Index->GetMetadata("SECOND");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->HasMatchState());
    EXPECT_EQ(SavedMap("SECOND"), "Cratere");
    EXPECT_EQ(Index->FindSave("Troisieme"), nullptr);
    // Nothing of the saves stays named in the database.
    EXPECT_EQ(Db->FindObject("SavedGameMetaData"), nullptr);
    EXPECT_FALSE(IsAutoNaming());
}

TEST_F(SavedGamesTest, ANameInAnotherCaseReplacesTheSaveOnceTheNewOneIsWritten) {
    for (const char* mode : {"pack", "plain"}) {
        SCOPED_TRACE(mode);
        if (std::string(mode) == "plain") PlainMode();
        ASSERT_TRUE(Index->SaveGame("QuickSave", nullptr));
        At(2003, 2, 2, 10, 0, 0, 0);
        ASSERT_TRUE(Index->SaveGame("QUICKSAVE", nullptr));
        Index->RefreshSaveList();
        EXPECT_EQ(Listed(), std::vector<std::string>{"QUICKSAVE"});
        EXPECT_EQ(SavedDate("quicksave"), "2003-02-02");
        Index->DeleteSave("quicksave");
        EXPECT_EQ(Index->GetSaveCount(), 0);
        At(2002, 12, 31, 23, 59, 59, 123);
    }
    // Each mode removed what it wrote.
    EXPECT_EQ(FilesBelow(Program), (std::vector<std::string>{"Save", "SaveQDL", "SaveQDL/NoCVS"}));
}

TEST_F(SavedGamesTest, PlainSavesOfOneMapShareItsFolder) {
    PlainMode();
    ASSERT_TRUE(Index->SaveGame("Avant", nullptr));
    const std::string folder = Program + "SaveQDL/NoCVS/Duel/";
    EXPECT_TRUE(fs::exists(folder + "SavedGameMetaData.qdl"));
    At(2003, 1, 1, 8, 0, 0, 0);
    ASSERT_TRUE(Index->SaveGame("Apres", nullptr));
    Index->RefreshSaveList();
    EXPECT_EQ(Listed(), std::vector<std::string>{"APRES"});
    EXPECT_TRUE(SavedPlain("Apres"));
    // No folder of the writing stays beside the map's.
    EXPECT_EQ(FilesBelow(Program + "SaveQDL/NoCVS"), (std::vector<std::string>{"Duel", "Duel/SavedGameMetaData.qdl"}));
}

TEST_F(SavedGamesTest, DamagedSavesAndSavesNamingAnotherFolderAreLeftOut) {
    // Packs: garbage, a map of "..", a map not installed, and one good save.
    Write(Program + "Save/Save_garbage.dat", "not a pack at all");
    struct TPlanted {
        const char* Pack;
        std::string Metadata;
    };
    const TPlanted planted[] = {
        {"Save_up.dat", Metadata("Evil", "..")},
        {"Save_empty.dat", Metadata("Empty", "")},
        {"Save_other.dat", Metadata("Other", "Atlantide")},
        {"Save_broken.dat", "object SavedGameMetaData : TSavedGameMetadata\n  SavedGameName = \n"},
        {"Save_good.dat", Metadata("Good", "Duel")},
    };
    for (const TPlanted& p : planted) {
        const std::string tree = Home + "/tree-" + p.Pack;
        Write(tree + "/SaveQDL/NoCVS/Duel/SavedGameMetaData.qdl", p.Metadata);
        PackDataTree(tree, Program + "Save/" + p.Pack);
    }
    const std::string canary = Program + "keep.txt";
    Write(canary, "mine");
    Index->RefreshSaveList();
    EXPECT_EQ(Listed(), std::vector<std::string>{"GOOD"});
    // The pack that could not be read is named, for a load that does not find its save.
    ASSERT_EQ(Index->GetDamagedPacks().size(), 1u);
    EXPECT_NE(Index->GetDamagedPacks()[0].find("Save_garbage.dat ("), std::string::npos);
    Index->DeleteSave("Evil");
    Index->DeleteSave("Empty");
    EXPECT_TRUE(fs::exists(canary));
    EXPECT_TRUE(fs::exists(Program + "Save/Save_up.dat"));

    // Plain folders: one whose metadata names "..", deleted as its own folder only.
    PlainMode();
    Write(Program + "SaveQDL/NoCVS/Duel/SavedGameMetaData.qdl", Metadata("Evil", ".."));
    Write(Program + "SaveQDL/NoCVS/Cratere/SavedGameMetaData.qdl", Metadata("Cratere", "Duel"));
    Index->RefreshSaveList();
    EXPECT_EQ(Listed(), std::vector<std::string>{"CRATERE"});
    // The folder decides the map, whatever the metadata says.
    EXPECT_EQ(SavedFolder("Cratere"), "SaveQDL\\NoCVS\\Cratere");
    Index->DeleteSave("Cratere");
    EXPECT_FALSE(fs::exists(Program + "SaveQDL/NoCVS/Cratere"));
    EXPECT_TRUE(fs::exists(Program + "SaveQDL/NoCVS/Duel/SavedGameMetaData.qdl"));
    EXPECT_TRUE(fs::exists(canary));
}

// A metadata text that makes an object nothing keeps (a nested object under a property its
// class does not have) is left out, and the object goes with it (the leak checker watches).
TEST_F(SavedGamesTest, MetadataThatMakesAStrayObjectIsLeftOutWithIt) {
    PlainMode();
    Write(Program + "SaveQDL/NoCVS/Duel/SavedGameMetaData.qdl",
          "object : TVersionInfo\n  VersionString = 'y'\n  GameSavedVersionInfo = object : TVersionInfo\n"
          "    VersionString = 'x'\n  end\nend\n");
    Write(Program + "SaveQDL/NoCVS/Cratere/SavedGameMetaData.qdl", Metadata("Good", "Duel"));
    Index->RefreshSaveList();
    EXPECT_EQ(Listed(), std::vector<std::string>{"GOOD"});
}

TEST_F(SavedGamesTest, AFailedWriteKeepsTheOldSaveAndTurnsEverySwitchBack) {
    for (const char* mode : {"pack", "plain"}) {
        SCOPED_TRACE(mode);
        if (std::string(mode) == "plain") PlainMode();
        ASSERT_TRUE(Index->SaveGame("Garde", nullptr));
        const std::vector<std::string> before = FilesBelow(Program);
        At(2003, 3, 3, 3, 3, 3, 3);
        platform::FailWholeFileStepForTest(1);
        EXPECT_FALSE(Index->SaveGame("Garde", nullptr));
        platform::FailWholeFileStepForTest(0);
        // No partial pack, no folder of the writing; the old save is whole and indexed.
        EXPECT_EQ(FilesBelow(Program), before);
        Index->RefreshSaveList();
        ASSERT_NE(Index->GetMetadata("Garde"), nullptr);
        EXPECT_EQ(SavedDate("Garde"), "2002-12-31");
        EXPECT_FALSE(IsAutoNaming());
        EXPECT_TRUE(KillSwitch->IsActive());
        Index->DeleteSave("Garde");
        At(2002, 12, 31, 23, 59, 59, 123);
    }
    // Without a map being played nothing is written.
    Map = "..";
    EXPECT_FALSE(Index->SaveGame("Nulle", nullptr));
    Map = "";
    EXPECT_FALSE(Index->SaveGame("Nulle", nullptr));
}

TEST_F(SavedGamesTest, OfTwoSavesOfOneNameTheNewestStaysWhateverTheIndexKnew) {
    // The older save is the first one a walk of the folder meets.
    const std::string meta = "SaveQDL/NoCVS/Duel/SavedGameMetaData.qdl";
    PlantPack("Save_20010101_000000000.dat", {{meta, Metadata("QuickSave", "Duel", "37600.0")}});
    PlantPack("Save_20020101_000000000.dat", {{meta, Metadata("QUICKSAVE", "Duel", "37700.0")}});
    PlantPack("Save_20020101_000000001.dat", {{meta, Metadata("Autre", "Duel", "37500.0")}});
    Index->RefreshSaveList();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"QUICKSAVE", "AUTRE"}));
    EXPECT_EQ(SavedPack("quicksave"), "Save\\Save_20020101_000000000.dat");
    EXPECT_EQ(Packs(), (std::vector<std::string>{"Save_20020101_000000000.dat", "Save_20020101_000000001.dat"}));

    // Two saves of one date: the later pack. A save made by an index that never read the folder
    // still replaces every save of its name.
    PlantPack("Save_20020101_000000000_2.dat", {{meta, Metadata("Quicksave", "Duel", "37700.0")}});
    XalFree(Index);
    Index = TSauvegardeManager_Vargant::GlobalOrCreate();
    ASSERT_TRUE(Index->SaveGame("quickSAVE", nullptr));
    EXPECT_EQ(Packs(), (std::vector<std::string>{"Save_20020101_000000001.dat", "Save_20021231_235959123.dat"}));
    EXPECT_EQ(SavedPack("QUICKSAVE"), "Save\\Save_20021231_235959123.dat");
    PlantPack("Save_20020101_000000000_10.dat", {{meta, Metadata("Quicksave", "Duel", "37621.5")}});
    PlantPack("Save_20020101_000000000_9.dat", {{meta, Metadata("Quicksave", "Duel", "37621.5")}});
    Index->RefreshSaveList();
    EXPECT_EQ(SavedPack("QUICKSAVE"), "Save\\Save_20020101_000000000_10.dat");
    EXPECT_EQ(Packs(), (std::vector<std::string>{"Save_20020101_000000000_10.dat", "Save_20020101_000000001.dat"}));
    // The other mode's saves are not this mode's to replace.
    PlainMode();
    ASSERT_TRUE(Index->SaveGame("QuickSave", nullptr));
    EXPECT_EQ(Packs(), (std::vector<std::string>{"Save_20020101_000000000_10.dat", "Save_20020101_000000001.dat"}));
}

// A save killed at each step of its writing (the process ends there, as in a crash): the next
// index finds one whole save of the name, the one before or the new one, and nothing of the
// writing left in the folders; the next save then replaces it.
TEST_F(SavedGamesTest, ASaveKilledAtAnyStepLeavesOneWholeSaveOfItsName) {
    struct TKill {
        const char* Mode;
        const char* Variable;
        const char* Point;
        bool NewOneStays;
    };
    const TKill kills[] = {
        {"pack", "XAL_TEST_KILL_BEFORE_RENAME", "SavedGameMetaData.qdl", false},
        {"pack", "XAL_TEST_KILL_AT", "pack-rename", false},
        {"pack", "XAL_TEST_KILL_AT", "save-packed", true},
        {"plain", "XAL_TEST_KILL_BEFORE_RENAME", "SavedGameMetaData.qdl", false},
        {"plain", "XAL_TEST_KILL_AT", "save-staged", false},
        {"plain", "XAL_TEST_KILL_AT", "save-moved-aside", false},
    };
    for (const TKill& k : kills) {
        SCOPED_TRACE(std::string(k.Mode) + " killed at " + k.Point);
        const bool plain = std::string(k.Mode) == "plain";
        if (plain) PlainMode();
        At(2002, 12, 31, 23, 59, 59, 123);
        ASSERT_TRUE(Index->SaveGame("QuickSave", nullptr));
        At(2003, 4, 4, 4, 4, 4, 4);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv(k.Variable, k.Point, 1);
            Index->SaveGame("QuickSave", nullptr);
            _exit(3);  // not killed: the step was never reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        // A new index (the next start) clears what the killed save left.
        XalFree(Index);
        Index = TSauvegardeManager_Vargant::GlobalOrCreate();
        if (plain) PlainMode();
        Index->RefreshSaveList();
        EXPECT_EQ(Listed(), std::vector<std::string>{"QUICKSAVE"});
        ASSERT_NE(Index->GetMetadata("QuickSave"), nullptr);
        EXPECT_EQ(SavedDate("QuickSave"), k.NewOneStays ? "2003-04-04" : "2002-12-31");
        if (plain)
            EXPECT_EQ(FilesBelow(Program + "SaveQDL/NoCVS"), (std::vector<std::string>{"Duel", "Duel/SavedGameMetaData.qdl"}));
        else
            EXPECT_EQ(FilesBelow(Program + "Save"),
                      std::vector<std::string>{k.NewOneStays ? "Save_20030404_040404004.dat" : "Save_20021231_235959123.dat"});

        At(2003, 5, 5, 5, 5, 5, 5);
        ASSERT_TRUE(Index->SaveGame("QUICKSAVE", nullptr));
        EXPECT_EQ(SavedDate("QuickSave"), "2003-05-05");
        if (!plain) EXPECT_EQ(FilesBelow(Program + "Save"), std::vector<std::string>{"Save_20030505_050505005.dat"});
        Index->DeleteSave("QuickSave");
    }
}

// One damaged byte in any file of a save refuses the whole save, naming what is damaged; the
// save of the other files is loaded whole.
TEST_F(SavedGamesTest, ADamagedEntryRefusesTheWholeSave) {
    const std::string d = "SaveQDL/NoCVS/Duel/";
    const std::vector<std::pair<std::string, std::string>> files = {
        {d + "SavedGameMetaData.qdl", Metadata("Abime", "Duel")},
        {d + "EffetMap/EffetMap.qdl", "object EffetMap/Duel : TEffetDescriptor end\n"},
        {d + "EffetMap/EffetMap_Running.qdl", "object EffetMap/Courant : TEffetDescriptor end\n"},
        {d + "Objets3D/Objets3D.QDL", std::string(3000, 'u') + "\n"},
    };
    const std::string pack = Program + "Save/Save_20021231_235959123.dat";
    PlantPack("Save_20021231_235959123.dat", files);
    std::string whole;
    ASSERT_TRUE(platform::ReadWholeFile(pack, whole));
    Index->RefreshSaveList();
    EXPECT_EQ(Index->CheckSave("Abime"), "");

    TDataBigFile* reader = TDataBigFile::CreateOnFile(pack);
    struct TEntry {
        std::string Name;
        int32_t Position, Size;
    };
    std::vector<TEntry> entries;
    for (int i = 0; i < reader->GetFatComponent()->GetFileInfoList()->GetCount(); ++i) {
        const auto* info = static_cast<const TFileInfo*>(reader->GetFatComponent()->GetFileInfoList()->GetItem(i));
        entries.push_back({info->FileName, info->Position, info->Size});
    }
    XalFree(reader);
    ASSERT_EQ(entries.size(), files.size());
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.Name);
        std::string damaged = whole;
        damaged[size_t(e.Position + e.Size / 2)] ^= 0x10;
        ASSERT_TRUE(platform::WriteWholeFile(pack, damaged));
        Index->RefreshSaveList();
        if (e.Name.find("SAVEDGAMEMETADATA") != std::string::npos) {
            // Without its metadata it is no save at all.
            EXPECT_EQ(Index->GetSaveCount(), 0);
            continue;
        }
        const std::string why = Index->CheckSave("Abime");
        EXPECT_NE(why.find(e.Name), std::string::npos) << why;
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
        EXPECT_NE(why.find(pack), std::string::npos) << why;
    }
}

}  // namespace


/*
 * Checks how settings move between default files and the pack that holds the user's copies. A load
 * takes the user's copy when the pack has a usable one; otherwise it takes the default and writes
 * it into the pack, and usedDefault tells which happened. Most tests go through LodSteps and
 * SaveLodSteps, which reduce a setting to one number so that default and saved copy are easy to
 * tell apart. The rest disturb the pack with failing writes, damage, a planted link or several
 * processes, and check that the entries survive or the defaults return.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/settings/DataCfgReader.h"
#include "app/settings/DiversMetaData.h"
#include "foundation/containers/NewList.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackFile.h"
#include "qdl/parsing/QDLParser.h"

namespace {

// The tests recognise these defaults by their values, 4 and 0.5, and save other numbers as the
// user's copy.
const char* kGraphicDefault = "object : TLODCameraMoving NBToursPourMiseEnPlace = 4 end\n";
const char* kVideoDefault = "object : TOptimCameraMoving PourcentageCasePareil = 0.5 end\n";

class DataCfgReaderTest : public ::testing::Test {
protected:
    // Classes, parser and database come before the reader, whose loads turn text into objects.
    // Pack and defaults both lie in the temp folder, so nothing reaches the real per-user data.
    void SetUp() override {
        RegisterDataLanguageClasses();
        RegisterClassArray({TLODCameraMoving::StaticClass(), TOptimCameraMoving::StaticClass(),
                            TProfilerMetaData::StaticClass(), TDiversMetaData::StaticClass()});
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        FDb = XalNew<TQDLDatabase>();
        platform::CreateFolders(FTemp / "defaults");
        platform::WriteWholeFile(FTemp / "defaults/GraphicConfig.qdl", kGraphicDefault);
        platform::WriteWholeFile(FTemp / "defaults/VideoSettings.qdl", kVideoDefault);
        platform::WriteWholeFile(FTemp / "defaults/GameStat.qdl",
                                 "object Stats : TProfilerMetaData SeuilTour = 2.5 end\n");
        FReader = XalNew<TDataCfgReader>();
        FReader->SetDataFileName(Pack());
        FReader->SetDefaultFolder(FTemp / "defaults/");
    }
    void TearDown() override {
        // The injected write failure is a static setting, so it is switched off here in case a
        // test ended while it was on.
        TDataPackFile::FailNthWriteForTest(0);
        XalFree(FReader);
        XalFree(FDb);
    }
    std::string Pack() const { return FTemp / "dataCfg.dat"; }

    // The first object of the setting, and whether it came from the default.
    template <class T> T* LoadOne(const std::string& name, bool& usedDefault, const std::string& ns = {}, bool force = false) {
        // The list is freed here but the object is not: the caller receives it and has to free it.
        TNewList* list = FReader->Load(name, usedDefault, ns, force);
        EXPECT_NE(list, nullptr);
        if (!list) return nullptr;
        EXPECT_EQ(list->GetCount(), 1);
        // Fetched before the list is freed; an object of another type gives null and fails the
        // check below.
        T* o = list->GetCount() > 0 ? dynamic_cast<T*>(list->GetItem(0)) : nullptr;
        EXPECT_NE(o, nullptr);
        XalFree(list);
        return o;
    }
    // Returns -1 when nothing could be loaded, a number no test saves. The object is freed here,
    // so callers have only the number to compare.
    int LodSteps(bool& usedDefault, bool force = false) {
        TLODCameraMoving* o = LoadOne<TLODCameraMoving>("GraphicConfig.qdl", usedDefault, {}, force);
        const int steps = o ? o->FNBToursPourMiseEnPlace : -1;
        XalFree(o);
        return steps;
    }
    void SaveLodSteps(int steps) {
        auto* o = XalNew<TLODCameraMoving>();
        o->FNBToursPourMiseEnPlace = steps;
        // The object remains the caller's after Save, hence the XalFree that follows.
        EXPECT_TRUE(FReader->Save("GraphicConfig.qdl", o));
        XalFree(o);
    }

    platform::TScopedDialogs FDialogs;
    TTempFolder FTemp;
    TQDLDatabase* FDb = nullptr;
    TDataCfgReader* FReader = nullptr;
};

TEST_F(DataCfgReaderTest, TheFirstLoadCopiesTheDefaultAndLaterLoadsReadThePack) {
    bool usedDefault = false;
    EXPECT_EQ(LodSteps(usedDefault), 4);
    EXPECT_TRUE(usedDefault);
    ASSERT_TRUE(platform::FileExists(Pack()));

    SaveLodSteps(9);
    EXPECT_EQ(LodSteps(usedDefault), 9);
    EXPECT_FALSE(usedDefault);

    // Forcing the default writes it over the user's copy.
    EXPECT_EQ(LodSteps(usedDefault, true), 4);
    EXPECT_TRUE(usedDefault);
    // A normal load now gives 4 from the pack, so the forced default really replaced the saved 9
    // and was not just returned once.
    EXPECT_EQ(LodSteps(usedDefault), 4);
    EXPECT_FALSE(usedDefault);

    // Deleting the pack resets the setting and makes the pack again.
    SaveLodSteps(7);
    ASSERT_TRUE(platform::DeleteFileAt(Pack()));
    EXPECT_EQ(LodSteps(usedDefault), 4);
    EXPECT_TRUE(usedDefault);
    EXPECT_TRUE(platform::FileExists(Pack()));
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(DataCfgReaderTest, APackWithOneSettingGivesTheDefaultOfTheOtherAndAddsIt) {
    // Creates a pack that holds this one setting, so the video setting has to come from its
    // default.
    SaveLodSteps(11);
    bool usedDefault = false;
    TOptimCameraMoving* video = LoadOne<TOptimCameraMoving>("VideoSettings.qdl", usedDefault);
    ASSERT_NE(video, nullptr);
    EXPECT_FLOAT_EQ(video->FPourcentageCasePareil, 0.5f);
    EXPECT_TRUE(usedDefault);
    XalFree(video);
    // Adding the second entry rewrote the pack, and the 11 saved earlier had to be carried over.
    EXPECT_EQ(LodSteps(usedDefault), 11);
    EXPECT_FALSE(usedDefault);

    TDataBigFile* pack = TDataBigFile::CreateOnFile(Pack());
    EXPECT_TRUE(pack->HasEntry(TDataCfgReader::EntryName("GraphicConfig.qdl")));
    EXPECT_TRUE(pack->HasEntry(TDataCfgReader::EntryName("VideoSettings.qdl")));
    XalFree(pack);
}

TEST_F(DataCfgReaderTest, StatisticsLoadUnderTheirNamespaceAndLeaveTheStackEmpty) {
    // The first pass finds no pack and takes the default, which is written to the pack; the second
    // pass reads that copy.
    for (bool fromPack : {false, true}) {
        SCOPED_TRACE(fromPack);
        bool usedDefault = false;
        TProfilerMetaData* stats = LoadOne<TProfilerMetaData>("GameStat.qdl", usedDefault, "GAMESTAT");
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(usedDefault, !fromPack);
        EXPECT_FLOAT_EQ(stats->FSeuilTour, 2.5f);
        // The object is registered under the namespace only, so its bare name finds nothing.
        EXPECT_EQ(FDb->FindObject("GAMESTAT/Stats"), stats);
        EXPECT_EQ(FDb->FindObject("Stats"), nullptr);
        // A load that left its namespace open would put objects loaded later under the wrong name.
        EXPECT_EQ(FDb->GetNameStackPath(), "");
        EXPECT_EQ(FDb->GetCurrentNamespace(), "");
        XalFree(stats);
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(DataCfgReaderTest, AWriteFailingAtAnyStepLeavesTheOldPackReadable) {
    SaveLodSteps(5);
    // A second entry that the failing saves do not touch, to show that rewriting the pack for one
    // setting keeps the others.
    ASSERT_TRUE(FReader->WriteUserText("VideoSettings.qdl", kVideoDefault));
    bool succeeded = false;
    int step = 1;
    // Makes write number 1 fail, then 2, and so on, until a save gets through. The limit of 40
    // ends the loop if none ever does.
    for (; step < 40 && !succeeded; ++step) {
        SCOPED_TRACE(step);
        TDataPackFile::FailNthWriteForTest(step);
        auto* o = XalNew<TLODCameraMoving>();
        o->FNBToursPourMiseEnPlace = 6;
        succeeded = FReader->Save("GraphicConfig.qdl", o);
        XalFree(o);
        // Switched off before the checks, so that the loads below meet no injected failure.
        TDataPackFile::FailNthWriteForTest(0);
        bool usedDefault = true;
        // An interrupted save must leave the old 5 readable; only the one that succeeds may show
        // 6.
        EXPECT_EQ(LodSteps(usedDefault), succeeded ? 6 : 5);
        EXPECT_FALSE(usedDefault);
        std::string video;
        EXPECT_TRUE(FReader->ReadUserText("VideoSettings.qdl", video));
        EXPECT_EQ(video, kVideoDefault);
        EXPECT_FALSE(platform::FileExists(Pack() + ".new"));
        EXPECT_FALSE(platform::FileExists(Pack() + ".bad"));
    }
    EXPECT_TRUE(succeeded);
    // The counter goes up once more after the success: a save that succeeds with step 3 ends at 4,
    // so more than 3 means at least two failures came first.
    EXPECT_GT(step, 3);  // several steps were interrupted before one write went through
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(DataCfgReaderTest, ADamagedPackIsSetAsideReportedOnceAndReplacedByTheDefaults) {
    // A short text, an empty file and 152 bytes that are no pack either. Their sizes 17, 0 and 152
    // tell them apart in the trace.
    const std::vector<std::string> damages = {std::string("not a pack at all"), std::string(),
                                              std::string(52, '\xff') + std::string(100, 'x')};
    for (const std::string& damage : damages) {
        SCOPED_TRACE(damage.size());
        FDialogs.Headless.ClearShown();
        // Overwrites the sound pack that the previous pass left behind.
        ASSERT_TRUE(platform::WriteWholeFile(Pack(), damage));
        bool usedDefault = false;
        EXPECT_EQ(LodSteps(usedDefault), 4);
        EXPECT_TRUE(usedDefault);
        std::string aside;
        ASSERT_TRUE(platform::ReadWholeFile(Pack() + ".bad", aside));
        // The damaged bytes are kept unchanged, and each pass replaces the copy set aside by the
        // one before.
        EXPECT_EQ(aside, damage);
        // The defaults went into a sound pack: the next load reads it, and says nothing.
        EXPECT_EQ(LodSteps(usedDefault), 4);
        EXPECT_FALSE(usedDefault);
        // Two loads but one dialog: the damage is reported by the load that finds it, not by the
        // next.
        ASSERT_EQ(FDialogs.Headless.Shown().size(), 1u);
        EXPECT_NE(FDialogs.Headless.Shown()[0].Text.find("dataCfg.dat.bad"), std::string::npos);
    }
}

// A copy that no longer loads is kept beside the pack before the default replaces it, and the
// log says where.
TEST_F(DataCfgReaderTest, ACopyThatNoLongerLoadsIsKeptAsideBeforeTheDefaultReplacesIt) {
    std::vector<std::string> log;
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
    }, &log);
    // The value is missing between the equals sign and "end". WriteUserText stores the text as it
    // is, so the pack is sound and only this entry fails to load.
    const std::string damaged = "object : TLODCameraMoving NBToursPourMiseEnPlace = end\n";
    ASSERT_TRUE(FReader->WriteUserText("GraphicConfig.qdl", damaged));
    bool usedDefault = false;
    EXPECT_EQ(LodSteps(usedDefault), 4);
    EXPECT_TRUE(usedDefault);
    // The entry's name is part of the file name, which keeps it apart from the ".bad" file used
    // when the whole pack is set aside.
    const std::string aside = Pack() + ".GraphicConfig.qdl.bad";
    EXPECT_EQ(FReader->EntryAsideName("GraphicConfig.qdl"), aside);
    std::string kept;
    ASSERT_TRUE(platform::ReadWholeFile(aside, kept));
    EXPECT_EQ(kept, damaged);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(aside) != std::string::npos; }));
    // The default is the user's copy now; the pack itself was sound and stays in place.
    EXPECT_EQ(LodSteps(usedDefault), 4);
    EXPECT_FALSE(usedDefault);
    EXPECT_FALSE(platform::FileExists(Pack() + ".bad"));
    // The sink points to the local log, so it has to go before the test returns.
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);
}

// Names read back from the pack are upper case; the entry a write replaces must go, not stay
// behind as dead bytes.
TEST_F(DataCfgReaderTest, RewritingASettingKeepsNoDeadCopyOfIt) {
    SaveLodSteps(1);
    ASSERT_TRUE(FReader->WriteUserText("VideoSettings.qdl", kVideoDefault));
    const int64_t size = platform::GetFileStatus(Pack()).Size;
    // The numbers stay at one digit, so the setting's text keeps its length and growth of the pack
    // would mean a leftover copy.
    for (int steps = 2; steps <= 4; ++steps) {
        SCOPED_TRACE(steps);
        SaveLodSteps(steps);
        EXPECT_EQ(platform::GetFileStatus(Pack()).Size, size);
        bool usedDefault = true;
        EXPECT_EQ(LodSteps(usedDefault), steps);
        EXPECT_FALSE(usedDefault);
    }
    TDataBigFile* pack = TDataBigFile::CreateOnFile(Pack());
    // Four saves of one setting and one write of the other must leave two entries.
    EXPECT_EQ(pack->GetFatComponent()->Count(), 2);
    XalFree(pack);
}

// The pack is written beside itself first: a link planted there is removed, never written
// through.
TEST_F(DataCfgReaderTest, ALinkPlantedWhereThePackIsWrittenFirstIsNotFollowed) {
    const std::string victim = FTemp / "victim.txt";
    ASSERT_TRUE(platform::WriteWholeFile(victim, "precious"));
    // The first pass creates the pack and the second rewrites an existing one; the link is planted
    // before both.
    for (bool packExists : {false, true}) {
        SCOPED_TRACE(packExists);
        // symlink fails when the name is taken, so the second pass also depends on the first
        // having removed its ".new" file.
        ASSERT_EQ(::symlink(victim.c_str(), (Pack() + ".new").c_str()), 0);
        SaveLodSteps(packExists ? 6 : 5);
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(victim, bytes));
        EXPECT_EQ(bytes, "precious");
        bool usedDefault = true;
        EXPECT_EQ(LodSteps(usedDefault), packExists ? 6 : 5);
        EXPECT_FALSE(platform::FileExists(Pack() + ".new"));
    }
}

// Four processes write six entries each to the same pack, and all 24 must be there afterwards. A
// process that rewrote the pack from an outdated copy would drop entries of the others.
TEST_F(DataCfgReaderTest, InstancesWritingAtOnceLoseNoEntry) {
    constexpr int kChildren = 4, kEntries = 6;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // The write stands before "&& ok", so an earlier failure does not skip the remaining
            // entries.
            for (int e = 0; e < kEntries; ++e)
                ok = FReader->WriteUserText("Child" + std::to_string(c) + "_" + std::to_string(e) + ".qdl", "x") && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The parent waits for each child before reading, so the checks below see the final pack.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal counts as a failure too, not only one that reports a failed
        // write.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < kChildren; ++c)
        for (int e = 0; e < kEntries; ++e) {
            std::string text;
            EXPECT_TRUE(FReader->ReadUserText("Child" + std::to_string(c) + "_" + std::to_string(e) + ".qdl", text))
                << c << " " << e;
        }
}

// Works without the fixture, because it checks the file names the readers choose themselves when
// none is set.
TEST(DataCfgReaderPlace, EachPackLivesInThePerUserDataFolder) {
    TTempFolder t;
    TScopedEnv data("XDG_DATA_HOME", t.Path);
    TDataCfgReader* readers[] = {XalNew<TDataCfgReader>(), XalNew<TDataGameStatReader>()};
    // Each class keeps its own global instance: making the second reader must not replace the
    // first.
    EXPECT_EQ(TDataCfgReader::Global(), readers[0]);
    EXPECT_EQ(TDataGameStatReader::Global(), readers[1]);
    const char* files[] = {"dataCfg.dat", "dataGameStat.dat"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(readers[i]->GetDataFileName(), platform::UserDataFolder() + files[i]);
        // Both readers use the same entry name with different text, so the text read back shows
        // which pack it came from.
        ASSERT_TRUE(readers[i]->WriteUserText("Some.qdl", std::string("entry ") + files[i]));
        std::string text;
        ASSERT_TRUE(readers[i]->ReadUserText("Some.qdl", text));
        EXPECT_EQ(text, std::string("entry ") + files[i]);
        // Spells the folder out, so the test does not rely on UserDataFolder alone for the place.
        EXPECT_TRUE(platform::FileExists(t.Path + "/VargantsArena/" + files[i]));
    }
    for (TDataCfgReader* r : readers) XalFree(r);
}

}  // namespace

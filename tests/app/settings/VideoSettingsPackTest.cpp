// The video settings kept in the user's settings pack, from the shipped defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/graphics/GraphicSettingsFixture.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/modules/QuitGame.h"
#include "app/settings/DataCfgReader.h"
#include "foundation/object/XalException.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/packs/DataPackFile.h"

namespace {

using S = TMainOptionGraphicStaticInformation;

// Runs the graphic settings on a store backed by a pack file in a temporary folder, with the
// shipped files as defaults.
class VideoSettingsPackTest : public GraphicSettingsFixture {
protected:
    void SetUp() override {
        GraphicSettingsFixture::SetUp();
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        // A plain expectation does not leave SetUp, so the path below falls back to "." rather
        // than building a string from a null pointer.
        EXPECT_NE(root, nullptr) << "the shipped defaults are found through XAL_TEST_SOURCE_DIR";
        FReader = XalNew<TDataCfgReader>();
        FReader->SetDataFileName(FTemp / "dataCfg.dat");
        FReader->SetDefaultFolder(std::string(root ? root : ".") + "/data/Kardun/DataLight/GlobalParam/ConfigDefault/");
        // The store is a member of the fixture and only its address is handed over, so it must not
        // be used once the fixture is gone.
        SetGraphicSettingsStore(&FPackStore);
    }
    void TearDown() override {
        // The base is torn down first, while the reader behind the store still exists.
        GraphicSettingsFixture::TearDown();
        XalFree(FReader);
    }
    // Imitates a new start of the program: drops the loaded settings and the current
    // configuration, then loads again from the pack. Pointers taken before the call are stale, so
    // callers must use the returned one.
    S* Restart() {
        S::ReleaseVideoSettings();
        ReleaseCurrentGraphicConfig();
        S::LoadVideoSettings();
        return S::Current();
    }

    TTempFolder FTemp;
    TDataCfgReader* FReader = nullptr;
    TDataCfgGraphicSettingsStore FPackStore;
};

TEST_F(VideoSettingsPackTest, TheFirstStartFillsThePackAnOutdatedCopyIsReplacedAndChoicesPersist) {
    ASSERT_EQ(TDataCfgReader::Global(), FReader);
    S* s = Restart();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->VideoSettingsVersion, kVideoSettingsVersion);
    std::string stored, shipped;
    ASSERT_TRUE(FReader->ReadUserText(kVideoSettingsFile, stored));
    ASSERT_TRUE(FReader->ReadDefaultText(kVideoSettingsFile, shipped));
    // The pack was empty, so the first start copied the default into it, text for text.
    EXPECT_EQ(stored, shipped);

    // A choice saved at one start is there at the next.
    ASSERT_GE(s->DetailPresets->GetCount(), 2);
    // The name is copied into a string because Restart releases the settings that hold the
    // presets.
    const std::string chosen = static_cast<TOptionGraphicForFormDetail*>(s->DetailPresets->GetItem(1))->Name;
    s->CurrentSettingsName = chosen;
    s->SaveWithoutQuestion();
    s = Restart();
    EXPECT_EQ(s->CurrentSettingsName, chosen);

    // A copy written by another version of the settings gives way to the defaults.
    ASSERT_TRUE(FReader->WriteUserText(kVideoSettingsFile, "object V : TMainOptionGraphicStaticInformation "
                                                           "VideoSettingsVersion = '11 old' CurrentSettingsName = 'Mine' end"));
    // The stored version '11 old' differs from the current one, so the whole copy is replaced,
    // including the name 'Mine'; nothing is merged.
    s = Restart();
    EXPECT_EQ(s->VideoSettingsVersion, kVideoSettingsVersion);
    EXPECT_NE(s->CurrentSettingsName, "Mine");
    ASSERT_TRUE(FReader->ReadUserText(kVideoSettingsFile, stored));
    EXPECT_EQ(stored, shipped);
    EXPECT_TRUE(DialogTexts().empty());
}

// A copy the program can no longer read is not lost: it is kept beside the pack, and the log
// says where, before the default replaces it.
TEST_F(VideoSettingsPackTest, ACopyThatNoLongerLoadsIsKeptAsideAndTheLogSaysWhere) {
    // No value follows the last equals sign, so this text does not parse.
    const std::string damaged = "object V : TMainOptionGraphicStaticInformation CurrentSettingsName = end";
    ASSERT_TRUE(FReader->WriteUserText(kVideoSettingsFile, damaged));
    S* s = Restart();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->VideoSettingsVersion, kVideoSettingsVersion);
    const std::string aside = FReader->EntryAsideName(kVideoSettingsFile);
    std::string kept;
    ASSERT_TRUE(platform::ReadWholeFile(aside, kept));
    // The copy set aside is the damaged text unchanged, so the user's choices can still be
    // recovered by hand.
    EXPECT_EQ(kept, damaged);
    // The log line only has to contain the path; its wording is free.
    EXPECT_TRUE(std::any_of(FDebug.begin(), FDebug.end(), [&](const std::string& l) { return l.find(aside) != std::string::npos; }));
    std::string stored, shipped;
    ASSERT_TRUE(FReader->ReadUserText(kVideoSettingsFile, stored));
    ASSERT_TRUE(FReader->ReadDefaultText(kVideoSettingsFile, shipped));
    EXPECT_EQ(stored, shipped);
}

// The quit says the settings were recorded only when they were.
TEST_F(VideoSettingsPackTest, AQuitWhoseSettingsWriteFailsSaysSo) {
    // The settings must be loaded first, or the quit would have nothing to store.
    ASSERT_NE(Restart(), nullptr);
    InstallGraphicSettingsQuitHook();
    // The failing case comes first, so the second pass also shows that a failed write does not
    // spoil a later one.
    for (bool fail : {true, false}) {
        SCOPED_TRACE(fail);
        FDebug.clear();
        // With 1 the next write fails; 0 switches the failure off.
        TDataPackFile::FailNthWriteForTest(fail ? 1 : 0);
        try {
            // The quit ends by throwing TProcessHalt, which is swallowed here because only the log
            // matters.
            QuitGameInOrder(EQuitGame("window closed", 1));
        } catch (const platform::TProcessHalt&) {
        }
        TDataPackFile::FailNthWriteForTest(0);
        // Clears the terminated state left by the quit, so the next pass starts afresh.
        platform::Application().Reset();
        auto said = [&](const char* text) { return std::find(FDebug.begin(), FDebug.end(), text) != FDebug.end(); };
        EXPECT_EQ(said("Quit : graphic settings recorded as working"), !fail);
        EXPECT_EQ(said("Quit : the graphic settings could not be recorded"), fail);
    }
    // The hooks are global and would otherwise stay installed for later tests.
    QuitHooks() = {};
}

}  // namespace

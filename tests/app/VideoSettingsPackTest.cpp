// The video settings kept in the user's settings pack, from the shipped defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GraphicSettingsFixture.h"
#include "app/DataCfgReader.h"
#include "app/OptionGraphicForFormDetail.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

namespace {

using S = TMainOptionGraphicStaticInformation;

// Runs the video settings through a pack file in a temporary folder. The base fixture is set up
// first and FPackStore is installed last, so the loads and saves of the test go through the pack.
class VideoSettingsPackTest : public GraphicSettingsFixture {
protected:
    void SetUp() override {
        GraphicSettingsFixture::SetUp();
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        // An expectation rather than an assertion, so SetUp goes on with "." as root and TearDown
        // still finds a reader to free.
        EXPECT_NE(root, nullptr) << "the shipped defaults are found through XAL_TEST_SOURCE_DIR";
        FReader = XalNew<TDataCfgReader>();
        FReader->SetDataFileName(FTemp / "dataCfg.dat");
        FReader->SetDefaultFolder(std::string(root ? root : ".") + "/data/Kardun/DataLight/GlobalParam/ConfigDefault/");
        SetGraphicSettingsStore(&FPackStore);
    }
    void TearDown() override {
        // The base goes first, so the reader still exists while the graphic settings are torn
        // down.
        GraphicSettingsFixture::TearDown();
        XalFree(FReader);
    }
    // Plays a new program start: what is loaded is dropped, so the load has to read the store
    // again. Pointers into the earlier settings are stale afterwards, and a caller must take the
    // returned one.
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
    EXPECT_EQ(stored, shipped);

    // A choice saved at one start is there at the next.
    ASSERT_GE(s->DetailPresets->GetCount(), 2);
    // Copied into a string, because Restart releases the settings this name is read from.
    const std::string chosen = static_cast<TOptionGraphicForFormDetail*>(s->DetailPresets->GetItem(1))->Name;
    s->CurrentSettingsName = chosen;
    s->SaveWithoutQuestion();
    s = Restart();
    EXPECT_EQ(s->CurrentSettingsName, chosen);

    // A copy written by another version of the settings gives way to the defaults.
    ASSERT_TRUE(FReader->WriteUserText(kVideoSettingsFile, "object V : TMainOptionGraphicStaticInformation "
                                                           "VideoSettingsVersion = '11 old' CurrentSettingsName = 'Mine' end"));
    // The version '11 old' differs from kVideoSettingsVersion, so the load drops the whole copy,
    // the choice 'Mine' included, and the stored text equals the shipped one again without a
    // dialog.
    s = Restart();
    EXPECT_EQ(s->VideoSettingsVersion, kVideoSettingsVersion);
    EXPECT_NE(s->CurrentSettingsName, "Mine");
    ASSERT_TRUE(FReader->ReadUserText(kVideoSettingsFile, stored));
    EXPECT_EQ(stored, shipped);
    EXPECT_TRUE(DialogTexts().empty());
}

}  // namespace

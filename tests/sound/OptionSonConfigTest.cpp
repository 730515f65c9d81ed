// The user's sound options: loaded from the user's own "SoundConfig.qdl" only, the master
// volume clamped on load, cached attenuations, defaults when there is no file, saved back.

#include <gtest/gtest.h>

#include "app/settings/DataCfgReader.h"
#include "effects/EffectsContext.h"
#include "effects/EffectsQDLFixture.h"
#include "effects/sound/RecordingSoundControler.h"
#include "platform/TempFolder.h"
#include "sound/SoundClasses.h"
#include "sound/SoundContext.h"
#include "sound/options/OptionSon_Config.h"

namespace {

// Follows the sound options from a user's text to a live TOptionSon_Config and back to disk.
// Reader keeps the settings in a temporary folder; LoadUserText writes a text there and loads it,
// and LoadOrCreateSoundConfig makes the defaults when loading gives null. The current options are
// also reached through OptionSonConfig(), so a test can leave its last object to TearDown, but
// frees it before loading another.
class OptionSonConfigTest : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        RegisterSoundClasses();
        Reader = XalNew<TDataCfgReader>();
        Reader->SetDataFileName(Temp / "dataCfg.dat");
        Reader->SetDefaultFolder(Temp / "defaults/");
    }
    void TearDown() override {
        if (OptionSonConfig()) XalFree(OptionSonConfig());
        XalFreeAndNil(Reader);
        // A failed ASSERT can leave a test before it clears the hook, which would then refer to a
        // local engine already destroyed.
        EffectsImports().Sound = nullptr;
        EffectsQDL::TearDown();
    }
    TOptionSon_Config* LoadUserText(const std::string& text) {
        EXPECT_TRUE(Reader->WriteUserText(kSoundConfigFile, text));
        return LoadSoundConfig();
    }

    TTempFolder Temp;
    TDataCfgReader* Reader = nullptr;
};

}  // namespace

TEST_F(OptionSonConfigTest, WithoutTheUserFileTheDefaultsAreMade) {
    EXPECT_EQ(LoadSoundConfig(), nullptr) << "no default copy ships";
    TOptionSon_Config* o = LoadOrCreateSoundConfig();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(OptionSonConfig(), o);
    EXPECT_FLOAT_EQ(o->GetVolumeMaster(), 0.5f);
    EXPECT_FLOAT_EQ(o->GetVolumePCM(), 1.0f);
    EXPECT_FLOAT_EQ(o->GetVolumeMusic(), 1.0f);
    EXPECT_EQ(o->Lod, 0);
    // Attenuations are in hundredths of a decibel: 2000 * log10(0.5) is -602.06, kept as -602.
    EXPECT_EQ(o->GetMasterAttenuation(), -602);
    EXPECT_EQ(o->GetPCMAttenuation(), 0);
}

TEST_F(OptionSonConfigTest, OnlyTheMasterVolumeIsClampedAndMissingKeysStayZero) {
    TOptionSon_Config* o = LoadUserText("object : TOptionSon_Config VolumeMaster = 1.7 VolumePCM = 1.7 Lod = 1 end\n");
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->GetVolumeMaster(), 1.0f);
    EXPECT_FLOAT_EQ(o->GetVolumePCM(), 1.7f);
    // A volume above 1 is kept as written, yet its attenuation stops at 0, so nothing is
    // amplified.
    EXPECT_EQ(o->GetPCMAttenuation(), 0);
    EXPECT_EQ(o->Lod, 1);
    XalFree(o);

    // No master volume: everything silent. No effects volume: it reads 0, yet its cached
    // attenuation was never computed, so effects play at full volume.
    o = LoadUserText("object : TOptionSon_Config VolumeMusic = 0.5 end\n");
    ASSERT_NE(o, nullptr);
    // Zero has no logarithm, so silence is the fixed floor of -10000, a hundred decibels down.
    EXPECT_EQ(o->GetMasterAttenuation(), -10000);
    EXPECT_FLOAT_EQ(o->GetVolumePCM(), 0.0f);
    EXPECT_EQ(o->GetPCMAttenuation(), 0);
    EXPECT_EQ(o->GetMusicAttenuation(), -602);
}

TEST_F(OptionSonConfigTest, SettersReapplyTheVolumesAndSavingRoundTrips) {
    TRecordingSoundControler engine;
    EffectsImports().Sound = [&engine] { return static_cast<IISoundControler*>(&engine); };
    TOptionSon_Config* o = TOptionSon_Config::CreateDefault();
    // Read after the defaults are made, so that only the setter's own update is counted.
    const int before = engine.VolumeUpdates;
    o->SetVolumePCM(0.1f);
    EXPECT_EQ(o->GetPCMAttenuation(), -2000);
    EXPECT_EQ(engine.VolumeUpdates, before + 1);
    o->SetVolumeMusic(0.0f);
    EXPECT_EQ(o->GetMusicAttenuation(), -10000);
    o->Lod = 1;
    ASSERT_TRUE(SaveSoundConfig(o));
    XalFree(o);
    // The hook holds a reference to the local engine; from here the options are loaded again with
    // no engine to notify.
    EffectsImports().Sound = nullptr;

    o = LoadSoundConfig();
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->GetVolumeMaster(), 0.5f);
    EXPECT_FLOAT_EQ(o->GetVolumePCM(), 0.1f);
    EXPECT_EQ(o->GetPCMAttenuation(), -2000);
    EXPECT_EQ(o->Lod, 1);
}

TEST_F(OptionSonConfigTest, ADamagedUserFileGivesTheDefaults) {
    // The value and the closing end are both missing: the load gives null, not a half-filled
    // object.
    EXPECT_EQ(LoadUserText("object : TOptionSon_Config VolumeMaster = \n"), nullptr);
    TOptionSon_Config* o = LoadOrCreateSoundConfig();
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->GetVolumeMaster(), 0.5f);
}

// The sound controller on a device mixed in memory, playing the demo tones from a data tree of
// the test's own (their Ogg copies are made there): volumes and their sum, the listener, distant
// sounds fading and stopping with the listening point, channels muted and stopped, pause, the
// virtual sounds and their buffers, and sound switched off.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/settings/DataCfgReader.h"
#include "app/tasks/TaskControler.h"
#include "app/modules/ModuleSteps.h"
#include "effects/LaunchFixture.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/DebugOutput.h"
#include "platform/audio/SoundCapture.h"
#include "qdl/files/DirectoryManager.h"
#include "sound/SoundClasses.h"
#include "sound/SoundContext.h"
#include "sound/SoundSteps.h"
#include "sound/controler/SoundControler.h"
#include "sound/controler/SoundEngineConfiguration.h"
#include "sound/device/DirectSound.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/engine/XalDirectSound.h"
#include "sound/requests/SoundRequest.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"
#include "sound/virtual/VirtualSound.h"

namespace {

class SoundControlerTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        RegisterSoundClasses();
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        // The demo sounds in a tree of the test's own: their generated copies go there.
        const std::string sons = std::string(root) + "/data/Kardun/Data/Sons/";
        platform::CreateFolders(Temp.Path + "/Kardun/Data/Sons");
        for (const char* name : {"Cloche.wav", "Bip.wav", "Vent.ogg"}) {
            std::string bytes;
            ASSERT_TRUE(platform::ReadWholeFile(sons + name, bytes)) << name;
            ASSERT_TRUE(platform::WriteWholeFile(Temp.Path + "/Kardun/Data/Sons/" + name, bytes));
        }
        Files = TDirectoryManager::CreateOnRoot(Temp.Path + "/Kardun/");
        Reader = XalNew<TDataCfgReader>();
        Reader->SetDataFileName(Temp / "dataCfg.dat");
        Reader->SetDefaultFolder(Temp / "defaults/");
        CFFlags()->FSoundOn = true;
        CFFlags()->FSoundOffOption = false;
        CreateDirectSoundLists();
        // Mixed in memory: no output pulls.
        SoundImports().OpenOutput = [](TDirectSound&, std::string&) { return true; };
        // The effects play through the living controller, as in the program.
        EffectsImports().Sound = [] { return static_cast<IISoundControler*>(TSoundControler::Global()); };
        auto* config = XalNew<TSoundEngineConfiguration>();
        config->RayonListeningZone = 1000;
        config->CanalParDefaut = Canal = XalNew<TSoundCanal>();
        Canal->NbSoundMax = 8;
        Canal->Volume = 1;
        SoundContext().Configuration = config;
        Sound = XalNew<TVirtualSound_MetaData>();
        Sound->WaveFileNames = XalNew<TNewStringList>();
        Sound->WaveFileNames->Add("Data\\Sons\\Cloche.wav");
        Looping = XalNew<TVirtualSound_MetaDataContinuous>();
        Looping->WaveFileNames = XalNew<TNewStringList>();
        Looping->WaveFileNames->Add("Data\\Sons\\Bip.wav");
        StartControler();
    }
    // The controller and the WAVE-information loader the start-up module makes with it.
    void StartControler() {
        Controler = TSoundControler::Create(nullptr);
        if (!TXalFileLoaderWavInfo::Global()) XalNew<TXalFileLoaderWavInfo>();
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        XalFreeAndNil(Controler);
        XalFree(TXalFileLoaderWavInfo::Global());
        Collect();
        XalFreeAndNil(Sound);
        XalFreeAndNil(Looping);
        XalFreeAndNil(Canal);
        XalFreeAndNil(Reader);
        XalFreeAndNil(Files);
        SoundImports().OpenOutput = nullptr;
        EffectsImports().Sound = nullptr;
        LaunchFixture::TearDown();
    }
    platform::TAudioMixer* Mixer() const { return Controler->GetDevice()->Mixer(); }
    // The peak of the next frames, the streamed buffers refilled as the mix moves on.
    int Peak(size_t frames) {
        std::vector<int16_t> out(1024 * 2);
        int peak = 0;
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min<size_t>(1024, frames - done);
            Mixer()->Mix(out.data(), n);
            for (size_t i = 0; i < n * 2; ++i) peak = std::max(peak, std::abs(int(out[i])));
            done += n;
            if (TDSNotifyEventHandler* h = SoundContext().NotifyHandler)
                if (h->GetTimer()) h->GetTimer()->Poll(double(done) / 44100);
        }
        return peak;
    }
    static TVirtualSound* Virtual(TVirtualSound_MetaData* m) { return m->PeekVirtualSound(); }
    TSoundPlayRequest* Play2D(TVirtualSound_MetaData* s, TSoundCanal* c = nullptr) {
        TSoundPlayRequest* r = Controler->Play2D(s, c, 0, s->IsContinuous(), false);
        Controler->AddToDistantSoundManager(r);
        // The channels admit their requests at the frame step.
        Controler->Update(Controler->GetTurn());
        return r;
    }
    TSoundPlayRequest* Play3D(TVirtualSound_MetaData* s, TMobile* at) {
        TSoundPlayRequest* r = Controler->Play3D(s, nullptr, 0, s->IsContinuous(), false, at);
        Controler->AddToDistantSoundManager(r);
        return r;
    }
    static bool Alive(TSoundPlayRequest* r) { return r && !r->IsXalDead() && !r->IsDying(); }

    TTempFolder Temp;
    TDirectoryManager* Files = nullptr;
    TDataCfgReader* Reader = nullptr;
    TSoundControler* Controler = nullptr;
    TSoundCanal* Canal = nullptr;
    TVirtualSound_MetaData* Sound = nullptr;
    TVirtualSound_MetaData* Looping = nullptr;
};

}  // namespace

TEST(SoundVolumes, VolumeToAttenuationAndTheSoundSpace) {
    struct Case {
        float Volume;
        int32_t Attenuation;
    } cases[] = {{0, -10000}, {1, 0}, {0.5f, -602}, {0.1f, -2000}, {0.3f, -1045}, {1.7f, 0}, {-1, -10000}, {1e-9f, -10000}};
    for (const Case& c : cases) EXPECT_EQ(VolumeToAttenuation(c.Volume), c.Attenuation) << c.Volume;

    auto* config = XalNew<TSoundEngineConfiguration>();
    config->FacteurReductionX = 2;
    config->FacteurReductionY = 4;
    config->FacteurReductionZ = 0;  // damaged: counts as 1
    const TD3DVector p = config->ToDirectSoundPosition({10, 20, 40});
    EXPECT_FLOAT_EQ(p.x, -5);
    EXPECT_FLOAT_EQ(p.y, 10);
    EXPECT_FLOAT_EQ(p.z, 20);
    const TD3DVector v = TSoundEngineConfiguration::ToDirectSoundVector({1, 2, 3});
    EXPECT_FLOAT_EQ(v.x, -1);
    EXPECT_FLOAT_EQ(v.y, 3);
    EXPECT_FLOAT_EQ(v.z, 2);
    XalFree(config);
}

TEST_F(SoundControlerTest, StartsWithTheUsersOptionsADeviceAndTheEffectsEngine) {
    EXPECT_EQ(TSoundControler::Global(), Controler);
    ASSERT_TRUE(EffectsImports().Sound);
    EXPECT_EQ(EffectsImports().Sound(), Controler);
    ASSERT_NE(Controler->GetDevice(), nullptr);
    ASSERT_NE(OptionSonConfig(), nullptr);
    EXPECT_FLOAT_EQ(OptionSonConfig()->GetVolumeMaster(), 0.5f);
    EXPECT_TRUE(Controler->HasSoundOutput());
    EXPECT_EQ(Controler->GetDefaultCanal(), Canal);
    EXPECT_NEAR(Controler->ReadDurationEnSecondes(Sound), 0.3f, 0.001f);
    // The options are saved when the controller goes.
    OptionSonConfig()->SetVolumeMusic(0.25f);
    XalFreeAndNil(Controler);
    EXPECT_EQ(OptionSonConfig(), nullptr);
    EXPECT_EQ(EffectsImports().Sound(), nullptr);
    TOptionSon_Config* saved = LoadSoundConfig();
    ASSERT_NE(saved, nullptr);
    EXPECT_FLOAT_EQ(saved->GetVolumeMusic(), 0.25f);
    XalFree(saved);
}

TEST_F(SoundControlerTest, AnOutputThatWillNotOpenLeavesTheGameSilent) {
    XalFreeAndNil(Controler);
    SoundImports().OpenOutput = [](TDirectSound&, std::string& error) {
        error = "no device";
        return false;
    };
    Dialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    SoundContext().Configuration = XalNew<TSoundEngineConfiguration>();
    StartControler();
    EXPECT_FALSE(CFFlags()->IsSoundOn());
    EXPECT_EQ(Controler->GetDevice(), nullptr);
    EXPECT_FALSE(Controler->CanPlay());
    EXPECT_EQ(Controler->Play2D(Sound, nullptr, 0, false, false), nullptr);
    // Switched off, muting changes no channel yet still re-applies the volumes.
    auto* list = XalNew<TNewList>();
    list->Add(Canal);
    Controler->SetCanalsMuted(list, true);
    EXPECT_FALSE(Canal->IsMuted());
    XalFree(list);
    Controler->Update(1);
}

TEST_F(SoundControlerTest, ATwoDSoundPlaysAtOnceAtItsSummedLevelAndEndsItsRequest) {
    Canal->Volume = 0.5f;
    TSoundPlayRequest* r = Play2D(Sound);
    ASSERT_TRUE(Alive(r));
    ASSERT_TRUE(Controler->IsRequestPlaying(r));
    ASSERT_NE(Controler->GetBuffer(r), nullptr);
    // Channel -602, effects 0, master -602 (0.5), the sound's level 0.
    EXPECT_EQ(Controler->GetLevel(r), -1204);
    EXPECT_EQ(Controler->GetBuffer(r)->GetVolume(), -1204);
    EXPECT_GT(Peak(2000), 1000);
    // A change of the effects volume reaches the playing sound at once.
    OptionSonConfig()->SetVolumePCM(0.1f);
    EXPECT_EQ(Controler->GetBuffer(r)->GetVolume(), -3204);
    // 0.3 s at 44100 Hz: past its end the controller kills the request.
    Peak(44100 / 2);
    Controler->Update(2);
    EXPECT_FALSE(Alive(r));
    EXPECT_EQ(Mixer()->VoiceCount(), 0u);
}

// An Ogg file named directly plays from its own header: the demo's looping wind.
TEST_F(SoundControlerTest, AnOggFileNamedDirectlyPlaysAndLoops) {
    auto* wind = XalNew<TVirtualSound_MetaDataContinuous>();
    wind->WaveFileNames = XalNew<TNewStringList>();
    wind->WaveFileNames->Add("Data\\Sons\\Vent.ogg");
    EXPECT_NEAR(Controler->ReadDurationEnSecondes(wind), 2.0f, 0.001f);
    TSoundPlayRequest* r = Play2D(wind);
    ASSERT_TRUE(Controler->IsRequestPlaying(r));
    // Its stream is that file, its format from its header; no copy is made of it.
    ASSERT_NE(Virtual(wind), nullptr);
    auto* stream = dynamic_cast<TXalOggSoundStream*>(Virtual(wind)->GetStream());
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsDirectOgg());
    EXPECT_EQ(stream->Format.Channels, 1);
    EXPECT_EQ(stream->Format.SamplesPerSec, 22050u);
    EXPECT_EQ(stream->DataLength, 2u * 22050u * 2u);
    EXPECT_FALSE(platform::FileExists(Temp.Path + "/Kardun/Data/Sons/zzGen_0"));
    EXPECT_GT(Peak(4410), 500);
    Peak(44100 * 2);  // past its end: it loops
    Controler->Update(2);
    EXPECT_TRUE(Alive(r));
    EXPECT_GT(Peak(4410), 500);
    r->Kill();
    Controler->Update(3);
    Collect();
    XalFree(wind);
}

// The block cache counts turn by turn as the controller's frames go, and goes with it.
TEST_F(SoundControlerTest, TheBlockCacheCountsEachTurnAndGoesWithTheControler) {
    TSoundStreamManagor* cache = TSoundStreamManagor::Create(64);
    auto* block = new TXalMemoryStream(16);
    cache->AddStream("a$0", *block);
    XalFree(block);
    cache->GetStream("a$0");
    cache->GetStream("a$1");
    Controler->Update(Controler->GetTurn() + 1);
    EXPECT_EQ(cache->GetLastTurnRequests(), 2);
    EXPECT_DOUBLE_EQ(cache->GetLastTurnHitRatio(), 0.5);
    EXPECT_EQ(cache->GetTurnRequests(), 0);
    Controler->Update(Controler->GetTurn());  // the same turn again: nothing moves
    EXPECT_EQ(cache->GetLastTurnRequests(), 2);
    XalFreeAndNil(Controler);
    EXPECT_EQ(TSoundStreamManagor::Global(), nullptr);
}

TEST_F(SoundControlerTest, KillingTheRequestStopsTheSoundAndStopCanalOnlyThatChannel) {
    auto* other = XalNew<TSoundCanal>();
    other->NbSoundMax = 8;
    other->Volume = 1;
    TSoundPlayRequest* a = Play2D(Looping);
    TSoundPlayRequest* b = Play2D(Looping, other);
    ASSERT_TRUE(Controler->IsRequestPlaying(a) && Controler->IsRequestPlaying(b));
    // Paused first: stopping a channel resumes everything, then stops only that channel.
    Controler->TogglePause();
    EXPECT_TRUE(Controler->IsPaused());
    EXPECT_FALSE(Controler->CanPlay());
    EXPECT_EQ(Peak(100), 0);
    Controler->StopCanal(other);
    EXPECT_FALSE(Controler->IsPaused());
    EXPECT_FALSE(Alive(b));
    EXPECT_TRUE(Alive(a));
    EXPECT_GT(Peak(2000), 0);
    a->Kill();
    Controler->Update(3);
    EXPECT_EQ(Mixer()->VoiceCount(), 0u);
    EXPECT_EQ(Peak(100), 0);
    XalFree(other);
}

TEST_F(SoundControlerTest, MutingChannelsLowersWhatTheyPlay) {
    Canal->MutedVolume = 0.1f;
    TSoundPlayRequest* r = Play2D(Looping);
    ASSERT_NE(Controler->GetBuffer(r), nullptr);
    const int32_t before = Controler->GetBuffer(r)->GetVolume();
    auto* list = XalNew<TNewList>();
    list->Add(Canal);
    SoundContext().Configuration->CanalListToMuteOnInterfaceOpen = list;
    const int32_t slots = Canal->NbPlayingSound;
    Controler->MuteInterfaceCanals(true);
    EXPECT_TRUE(Canal->IsMuted());
    EXPECT_EQ(Canal->NbPlayingSound, slots) << "a muted sound keeps its slot";
    EXPECT_EQ(Controler->GetBuffer(r)->GetVolume(), before - 2000);
    Controler->UnmuteInterfaceCanals();
    EXPECT_EQ(Controler->GetBuffer(r)->GetVolume(), before);
    // Muted at 0: silent, yet it plays on in its slot.
    Canal->MutedVolume = 0;
    Controler->MuteInterfaceCanals(true);
    EXPECT_EQ(Controler->GetBuffer(r)->GetVolume(), -10000);
    Controler->Update(Controler->GetTurn() + 1);
    EXPECT_TRUE(Controler->IsRequestPlaying(r));
    EXPECT_EQ(Canal->NbPlayingSound, slots);
    EXPECT_EQ(Peak(500), 0);
    list->Clear();
    r->Kill();
}

TEST_F(SoundControlerTest, TheListenerReachesTheDeviceOnlyWhenItMovesEnough) {
    const int32_t start = Controler->ListenerApplications();
    Controler->SetListenerPosition({100, 0, 0});
    Controler->Update(1);
    EXPECT_EQ(Controler->ListenerApplications(), start + 1);
    Controler->SetListenerPosition({100.0005f, 0, 0});
    Controler->Update(2);
    EXPECT_EQ(Controler->ListenerApplications(), start + 1);
    // Two thousandths from the point last sent is enough.
    Controler->SetListenerPosition({100.002f, 0, 0});
    Controler->Update(3);
    EXPECT_EQ(Controler->ListenerApplications(), start + 2);
    // Without a world the listener goes back to the origin, looking along x.
    Controler->UpdateListener();
    Controler->Update(4);
    EXPECT_EQ(Controler->ListenerApplications(), start + 3);
    EXPECT_FLOAT_EQ(Controler->GetListenerPosition().x, 0);
    // Looking straight down has an up vector all the same.
    Controler->SetListenerDirection({0, 0, -1});
    Controler->Update(5);
    EXPECT_EQ(Controler->ListenerApplications(), start + 4);
}

// Distant sounds are measured from the ground picked at the centre of the view, or from the
// listener when the pick found no floor there.
TEST(SoundListeningPoint, IsThePickedGroundAtTheCentreElseTheListener) {
    const TD3DVector listener{100, 200, 300};
    struct Case {
        bool Found;
        TD3DVector Expected;
    } cases[] = {{true, {5000, 6000, 800}}, {false, listener}};
    for (const Case& c : cases) {
        SoundImports().GroundAtScreenCenter = [&c](TD3DVector& p) {
            p = {5000, 6000, 800};
            return c.Found;
        };
        const TD3DVector got = TSoundControler::ChooseListeningPoint(listener);
        EXPECT_FLOAT_EQ(got.x, c.Expected.x) << c.Found;
        EXPECT_FLOAT_EQ(got.y, c.Expected.y) << c.Found;
    }
    SoundImports().GroundAtScreenCenter = nullptr;
    EXPECT_FLOAT_EQ(TSoundControler::ChooseListeningPoint(listener).x, listener.x);
}

TEST_F(SoundControlerTest, AOneShotFarAwayIsNeverHeardAndAContinuousOneFadesInAndOut) {
    TunitBalise* u = NewUnit({1600, 0, 0});
    TMobile* at = u->GetMobilePosition();
    // 1.6 R: the one-shot has its one chance now and misses it.
    TSoundPlayRequest* once = Play3D(Sound, at);
    ASSERT_TRUE(Alive(once));
    EXPECT_TRUE(Controler->GetDistantSoundManager()->Holds(once));
    Controler->Update(1);
    EXPECT_FALSE(Controler->IsRequestPlaying(once));
    EXPECT_FALSE(Controler->GetDistantSoundManager()->Holds(once));
    Controler->SetListeningPoint({1500, 0, 0});
    Controler->Update(2);
    EXPECT_FALSE(Controler->IsRequestPlaying(once));
    // Unheard, it lasts as long as its sound would have, then ends (a request the effects cannot
    // stop must not live for ever).
    const int32_t perSecond = TaskControler() ? TaskControler()->GetTurnsPerSecond() : 20;
    const int32_t turns = int32_t(std::ceil(Sound->GetDurationEnSecondes() * float(perSecond)));
    ASSERT_GT(turns, 1);
    Controler->Update(1 + turns - 1);
    EXPECT_TRUE(Alive(once));
    Controler->Update(1 + turns);
    EXPECT_FALSE(Alive(once));

    Controler->SetListeningPoint({0, 0, 0});
    TSoundPlayRequest* loop = Play3D(Looping, at);
    Controler->Update(3);
    EXPECT_FALSE(Controler->IsRequestPlaying(loop));
    EXPECT_TRUE(Controler->GetDistantSoundManager()->Holds(loop));
    // 1.25 R: half volume on the distance's account.
    Controler->SetListeningPoint({350, 0, 0});
    Controler->Update(4);
    ASSERT_TRUE(Controler->IsRequestPlaying(loop));
    EXPECT_EQ(Controler->GetDistanceAttenuation(loop), VolumeToAttenuation(0.5f));
    // Within R the last value stays.
    Controler->SetListeningPoint({1500, 0, 0});
    Controler->Update(5);
    EXPECT_EQ(Controler->GetDistanceAttenuation(loop), -602);
    // Out of reach it stops, and stays listed to start again from the beginning.
    Controler->SetListeningPoint({-100, 0, 0});
    Controler->Update(6);
    EXPECT_FALSE(Controler->IsRequestPlaying(loop));
    EXPECT_TRUE(Alive(loop));
    EXPECT_EQ(Canal->NbPlayingSound, 0) << "its slot is given back while it is out of reach";
    Controler->SetListeningPoint({1000, 0, 0});
    Controler->Update(7);
    ASSERT_TRUE(Controler->IsRequestPlaying(loop));
    EXPECT_EQ(Canal->NbPlayingSound, 1);
    ASSERT_NE(Controler->GetBuffer(loop), nullptr);
    EXPECT_EQ(Controler->GetBuffer(loop)->GetCurrentPosition(), 0u);
    loop->Kill();
    Controler->Update(8);
    EXPECT_FALSE(Controler->GetDistantSoundManager()->Holds(loop));
}

// A capture mixes by game time into a WAVE: a bell at the start, silence after it, the length
// the game time says however often the frames come.
TEST_F(SoundControlerTest, ACaptureFollowsGameTimeIntoAWave) {
    XalFreeAndNil(Controler);
    SoundImports().OpenOutput = nullptr;  // the capture needs no output
    const std::string path = Temp.Path + "/capture.wav";
    SoundContext().CapturePath = path;
    StartControler();
    SoundContext().CapturePath.clear();
    ASSERT_TRUE(Controler->IsCapturing());
    ASSERT_NE(Controler->GetDevice(), nullptr);
    EXPECT_FALSE(Mixer()->IsDrivenByOutput());
    Canal->Volume = 1;
    Play2D(Sound);
    for (int turn = 1; turn <= 40; ++turn) {
        CFFlags()->FGameTime = turn * 0.05;
        Controler->Update(turn);
    }
    Controler->PullCapture(2.5);
    XalFreeAndNil(Controler);
    std::string bytes, error;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    platform::TCaptureAnalysis a;
    ASSERT_TRUE(platform::AnalyseCapture(bytes, a, error)) << error;
    EXPECT_EQ(a.Channels, 2);
    EXPECT_EQ(a.Rate, 44100u);
    EXPECT_EQ(a.Frames, 110250u);
    ASSERT_EQ(a.PeakDbPerSecond.size(), 3u);
    EXPECT_GT(a.PeakDbPerSecond[0], -30) << "the bell";
    EXPECT_EQ(a.PeakDbPerSecond[1], -120);
    EXPECT_EQ(a.PeakDbPerSecond[2], -120);
}

// A capture stops at its size limit: the file holds a whole WAVE of what fits, the controller
// captures no more however long the run goes on, and the log names the limit's option.
TEST_F(SoundControlerTest, ACaptureStopsAtItsSizeLimit) {
    XalFreeAndNil(Controler);
    SoundImports().OpenOutput = nullptr;
    const std::string path = Temp.Path + "/capture.wav";
    SoundContext().CapturePath = path;
    SoundContext().CaptureLimitBytes = 44 + 44100 * 4;  // one second
    std::vector<std::string> said;
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
    }, &said);
    StartControler();
    SoundContext().CapturePath.clear();
    SoundContext().CaptureLimitBytes = 0;
    ASSERT_TRUE(Controler->IsCapturing());
    Controler->PullCapture(0.5);
    EXPECT_TRUE(Controler->IsCapturing());
    Controler->PullCapture(2.5);
    EXPECT_FALSE(Controler->IsCapturing());
    Controler->PullCapture(60);
    std::string bytes, error;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes.size(), 44u + 44100 * 4);
    platform::TCaptureAnalysis a;
    ASSERT_TRUE(platform::AnalyseCapture(bytes, a, error)) << error;
    EXPECT_EQ(a.Frames, 44100u);
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);
    const std::string stopped = "Sound capture : " + path + " stopped at its size limit, 176444 bytes (-SoundCaptureMB)";
    EXPECT_NE(std::find(said.begin(), said.end(), stopped), said.end());
}

// Each kind of description makes its class of virtual sound: placed or not, looping or not.
TEST_F(SoundControlerTest, EachKindOfDescriptionMakesItsVirtualSound) {
    struct Case {
        TVirtualSound_MetaData* Description;
        TXalClassRef Made;
        bool Is3D, Continuous;
    } cases[] = {
        {XalNew<TVirtualSound_MetaData>(), TVirtualSound::StaticClass(), false, false},
        {XalNew<TVirtualSound_MetaDataContinuous>(), TContinuousVirtualSound::StaticClass(), false, true},
        {XalNew<TVirtualSound_MetaData3D>(), TVirtualSound3D::StaticClass(), true, false},
        {XalNew<TVirtualSound_MetaData3DContinuous>(), TContinuousVirtualSound3D::StaticClass(), true, true},
    };
    for (const Case& c : cases) {
        c.Description->WaveFileNames = XalNew<TNewStringList>();
        c.Description->WaveFileNames->Add("Data\\Sons\\Bip.wav");
        TVirtualSound* v = c.Description->GetVirtualSound();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetClassType(), c.Made) << v->ClassName();
        EXPECT_EQ(v->Is3D(), c.Is3D) << v->ClassName();
        EXPECT_EQ(v->IsContinuous(), c.Continuous) << v->ClassName();
        EXPECT_EQ(c.Description->GetVirtualSound(), v) << "made once";
        ASSERT_NE(v->GetStream(), nullptr);
        EXPECT_EQ(v->GetStream()->Format.SamplesPerSec, 22050u) << "from the generated copy";
        EXPECT_EQ(std::count(Controler->GetVirtualSoundManager()->Sounds().begin(),
                             Controler->GetVirtualSoundManager()->Sounds().end(), v),
                  1);
    }
    // A placed sound plays placed: its buffer's 3D processing is on while it plays.
    TunitBalise* u = NewUnit({100, 0, 0});
    TSoundPlayRequest* r = Play3D(cases[3].Description, u->GetMobilePosition());
    Controler->Update(Controler->GetTurn() + 1);
    ASSERT_NE(Controler->GetBuffer(r), nullptr);
    EXPECT_EQ(Controler->GetBuffer(r)->GetMode(), kDS3DModeNormal);
    r->Kill();
    Controler->Update(Controler->GetTurn() + 1);
    for (const Case& c : cases) {
        TVirtualSound* v = c.Description->PeekVirtualSound();
        XalFree(c.Description);
        EXPECT_EQ(std::count(Controler->GetVirtualSoundManager()->Sounds().begin(),
                             Controler->GetVirtualSoundManager()->Sounds().end(), v),
                  0)
            << "the description takes its sound with it";
    }
}

// Two plays of one sound at once are two buffers of its virtual sound; each goes when its play
// ends, and its request with it.
TEST_F(SoundControlerTest, ASoundPlayedTwiceAtOnceHasTwoBuffers) {
    TSoundPlayRequest* a = Controler->Play2D(Sound, nullptr, 0, false, false);
    TSoundPlayRequest* b = Controler->Play2D(Sound, nullptr, 0, false, false);
    Controler->AddToDistantSoundManager(a);
    Controler->AddToDistantSoundManager(b);
    Controler->Update(1);
    TVirtualSound* v = Virtual(Sound);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->NbSoundBuffer(), 2);
    EXPECT_EQ(v->NbSoundBufferOccupe(), 2);
    EXPECT_EQ(Controler->GetSoundRequestManager()->NbSoundBufferOccupe(), 2);
    ASSERT_NE(Controler->GetBuffer(a), nullptr);
    EXPECT_NE(Controler->GetBuffer(a), Controler->GetBuffer(b));
    EXPECT_EQ(Canal->NbPlayingSound, 2);
    // Killing one stops only it.
    a->Kill();
    EXPECT_EQ(v->NbSoundBuffer(), 1);
    EXPECT_EQ(Canal->NbPlayingSound, 1);
    EXPECT_TRUE(Alive(b));
    Peak(44100 / 2);
    Controler->Update(2);
    EXPECT_FALSE(Alive(b)) << "ended at the next step";
    EXPECT_EQ(v->NbSoundBuffer(), 0);
    EXPECT_EQ(Canal->NbPlayingSound, 0);
}

// A paused sound is not a finished one: the steps keep it through the pause, and it plays to its
// end once resumed.
TEST_F(SoundControlerTest, APausedSoundIsKeptUntilItEnds) {
    TSoundPlayRequest* once = Play2D(Sound);
    TSoundPlayRequest* loop = Play2D(Looping);
    Peak(2000);
    Controler->TogglePause();
    for (int turn = 2; turn < 10; ++turn) {
        EXPECT_EQ(Peak(4410), 0);
        Controler->Update(turn);
    }
    EXPECT_TRUE(Alive(once));
    EXPECT_TRUE(Alive(loop));
    EXPECT_EQ(Virtual(Sound)->NbSoundBuffer(), 1);
    Controler->TogglePause();
    EXPECT_GT(Peak(2000), 1000) << "the bell goes on where it was";
    Peak(44100);
    Controler->Update(10);
    EXPECT_FALSE(Alive(once));
    EXPECT_TRUE(Alive(loop)) << "a looping sound resumes looping";
    loop->Kill();
}

// A description among a resource list names its file as a sound resource; preparing it makes the
// WAVE's information and its Ogg copies before anything plays.
TEST_F(SoundControlerTest, ASoundResourcePreparesItsCopies) {
    auto* list = XalNew<TRessourceList>();
    Sound->EnumerateRessources(list);
    ASSERT_EQ(list->GetCount(), 1);
    auto* resource = dynamic_cast<TXalRessourceSon*>(list->Ressource(0));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetPath(), "Data\\Sons\\Cloche.wav");
    EXPECT_FALSE(platform::FileExists(Temp.Path + "/Kardun/Data/Sons/zzGen_0/ClocheLod0.ogg"));
    list->LoadAll();
    EXPECT_TRUE(platform::FileExists(Temp.Path + "/Kardun/Data/Sons/zzGen_0/ClocheLod0.ogg"));
    EXPECT_TRUE(platform::FileExists(Temp.Path + "/Kardun/Data/Sons/zzGen_1/ClocheLod1.ogg"));
    XalFree(list);
}

TEST(SoundSteps, BindTheSoundModulesRows) {
    TModuleStepRegistry steps;
    RegisterSoundSteps(steps);
    for (const char* row : {"the two global lists of the DirectSound layer", "TSoundEngineConfiguration registered for QDL",
                            "the sound controller TSoundControler on the application's window",
                            "the sound-stream cache TSoundStreamManagor with 4096 KB",
                            "the WAV-information loader kind TXalFileLoaderWavInfo, when none exists"}) {
        const TModuleStepRegistry::TBinding* b = steps.Find(row);
        ASSERT_NE(b, nullptr) << row;
        EXPECT_EQ(b->Subsystem, 11);
    }
}

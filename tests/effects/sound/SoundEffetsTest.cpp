// Sound effects on the recording sound engine: playing in 2D and 3D, durations, non-interruptible
// sounds, sound switched off, channel mute, stop and fade, the music channel, load checks.

#include "../LaunchFixture.h"
#include "effects/sound/RecordingSoundControler.h"
#include "effects/sound/SoundEffets.h"
#include "platform/FileSystem.h"
#include "world/units/UnitBalise.h"

namespace {

// These tests replace the effects' sound engine with a recorder and then judge each effect by what
// the recorder was asked to do. The fixture switches sound on, gives every sound a known length
// and hands its engine to the effects through an import. A test loads the demo script or a few
// inline objects, launches named effects on a unit and lets turns pass. It then checks the
// engine's lists, the channels and the unit's remaining orders. What a killed unit or an ended
// order leaves behind is checked after Collect().
class SoundEffets : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        EffectsImports().Sound = [this] { return static_cast<IISoundControler*>(&Engine); };
        CFFlags()->FSoundOn = true;
        CFFlags()->FSoundOffOption = false;
        // Has to be set before LoadDemo(): a sound with duration 0 already shows this length in
        // DureeEnSecondes right after the load, before anything is launched.
        Engine.Duration = 0.5f;
    }
    // Units go first, while the import still leads to the engine, so orders that end here can
    // still stop their sounds. FinishAll() then deals with sounds that outlive their order, and
    // the second Collect() follows it. The import is cleared last because its lambda holds this
    // fixture's address.
    void TearDown() override {
        KillMapUnits();
        Collect();
        Engine.FinishAll();
        Collect();
        EffectsImports().Sound = nullptr;
        LaunchFixture::TearDown();
    }
    void LoadDemo() {
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        std::string text;
        // The "." merely keeps a null pointer out of the string; with the variable unset, the
        // assertion below fails before any file is read.
        const std::string path = std::string(root ? root : ".") + "/data/Kardun/DataLight/Effet/Demo/Sons.qdl";
        ASSERT_TRUE(root && platform::ReadWholeFile(path, text));
        Load(text);
    }
    void Launch(const char* effet, TunitBalise* u) { LaunchOnUnit(Find<TEffetDescriptor>(effet), u); }
    // Real time moves with every turn, which is what sound orders count.
    void Turns(int n, double seconds = 0.05) {
        for (int i = 0; i < n; ++i) Turn(seconds);
    }
    // The tests read 1 as an effect still running on the unit and 0 as ended. Effects launched on
    // the same unit are counted together.
    static int Running(TunitBalise* u) { return u->GetMobilePosition()->GetOrderCerveau()->CountFils(); }

    TRecordingSoundControler Engine;
};

}  // namespace

TEST_F(SoundEffets, ASoundPlaysAt3DPositionForItsOwnLengthThenStops) {
    LoadDemo();
    auto* effet = Find<TPlaySound>("Sons_JouerCloche");
    // Duration 0: the sound's own length.
    EXPECT_FLOAT_EQ(effet->DureeEnSecondes, 0.5f);
    TunitBalise* u = NewUnit();
    Launch("Sons_JouerCloche", u);
    Turn();
    ASSERT_EQ(Engine.Played.size(), 1u);
    const auto& p = Engine.Played[0];
    EXPECT_TRUE(p.Is3D);
    EXPECT_EQ(p.At, u->GetMobilePosition());
    EXPECT_EQ(p.Canal, Find<TSoundCanal>("Sons_CanalEffets"));
    EXPECT_EQ(p.Priority, 3);
    EXPECT_FALSE(p.Loop);
    EXPECT_EQ(Engine.DistantRequests, 1);
    Turns(8);  // 0.45 s in all
    EXPECT_EQ(Running(u), 1);
    EXPECT_EQ(Engine.Playing().size(), 1u);
    // Eleven turns of 0.05 s make 0.55 s, past the 0.5 s length, so the check does not hang on
    // what happens at exactly 0.5 s.
    Turns(2);
    EXPECT_EQ(Running(u), 0);
    Collect();
    // The order's end stopped the sound.
    EXPECT_TRUE(Engine.Playing().empty());
}

TEST_F(SoundEffets, ASoundThatEndsFirstEndsTheOrder) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    Launch("Sons_VentSurLaCarte", u);
    Turn();
    // A looping sound lasts as good as for ever.
    EXPECT_FLOAT_EQ(Find<TPlaySound>("Sons_VentSurLaCarte")->DureeEnSecondes, 999999.0f);
    ASSERT_EQ(Engine.Playing().size(), 1u);
    EXPECT_TRUE(Engine.Played[0].Loop);
    // Stopping its channel ends the sound, and with it the order.
    Launch("Sons_ArretAmbiance", u);
    Turns(2);
    EXPECT_EQ(Engine.StoppedCanals, std::vector<TSoundCanal*>{Find<TSoundCanal>("Sons_CanalAmbiance")});
    // The stopping effect ran on the same unit, so zero means that its order has ended as well as
    // the wind's.
    EXPECT_EQ(Running(u), 0);
}

TEST_F(SoundEffets, ANonInterruptibleSoundOutlivesItsOrder) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    Launch("Sons_ClocheAuLoin", u);
    // Three turns are 0.15 s, well short of the 0.5 s length: the order ends without waiting for
    // its sound.
    Turns(3);
    EXPECT_EQ(Running(u), 0);
    ASSERT_EQ(Engine.Played.size(), 1u);
    EXPECT_FALSE(Engine.Played[0].Is3D);
    // No channel given: the engine's default, which this engine has none of.
    EXPECT_EQ(Engine.Played[0].Canal, nullptr);
    // In the first test the sound is gone by this point, so the one still playing below shows the
    // difference NonInterruptible makes.
    Collect();
    EXPECT_EQ(Engine.Playing().size(), 1u);
    // Killing the unit kills nothing that plays on.
    u->Kill();
    Collect();
    EXPECT_EQ(Engine.Playing().size(), 1u);
}

TEST_F(SoundEffets, WithSoundSwitchedOffTheEffectStillLastsItsTime) {
    LoadDemo();
    // Set after the load, when the effect already has its 0.5 s from the engine. The nine and then
    // eleven turns below therefore fall on either side of the same end as with sound on.
    CFFlags()->FSoundOffOption = true;
    TunitBalise* u = NewUnit();
    Launch("Sons_JouerCloche", u);
    Turns(9);
    EXPECT_EQ(Running(u), 1);
    Turns(2);
    EXPECT_EQ(Running(u), 0);
    EXPECT_TRUE(Engine.Played.empty());
}

TEST_F(SoundEffets, KillingTheCarrierStopsItsSound) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    Launch("Sons_JouerCloche", u);
    Turn();
    // Without a sound playing here, the empty list at the end would prove nothing.
    ASSERT_EQ(Engine.Playing().size(), 1u);
    u->Kill();
    Collect();
    EXPECT_TRUE(Engine.Playing().empty());
}

TEST_F(SoundEffets, MuteUnmuteAndMusicStop) {
    LoadDemo();
    auto* effets = Find<TSoundCanal>("Sons_CanalEffets");
    auto* ambiance = Find<TSoundCanal>("Sons_CanalAmbiance");
    TunitBalise* u = NewUnit();
    Launch("Sons_Silence", u);
    Turn();
    EXPECT_TRUE(effets->IsMuted() && ambiance->IsMuted());
    // One effect mutes two channels, yet the engine is asked to update its volumes once.
    EXPECT_EQ(Engine.VolumeUpdates, 1);
    // Muted, a channel sounds at its muted volume.
    EXPECT_EQ(effets->GetAttenuation(), VolumeToAttenuation(0.1f));
    Launch("Sons_RetourDuSon", u);
    Turn();
    EXPECT_FALSE(effets->IsMuted() || ambiance->IsMuted());
    EXPECT_EQ(effets->GetAttenuation(), VolumeToAttenuation(0.8f));

    auto* music = Find<TMusicCanal>("Sons_CanalMusique");
    EXPECT_EQ(GetMusicCanal(), music);
    Engine.MusicVolume = -300;
    // The music channel adds the engine's MusicVolume to the attenuation of its own 0.5 volume, so
    // -300 lowers it by exactly that much.
    EXPECT_EQ(music->GetAttenuation(), VolumeToAttenuation(0.5f) - 300);
    Launch("Sons_FinDeMusique", u);
    Turn();
    EXPECT_EQ(Engine.StoppedCanals, std::vector<TSoundCanal*>{music});
}

TEST_F(SoundEffets, AFadeMovesTheFactorAndASecondFadeOnTheChannelDoesNothing) {
    LoadDemo();
    auto* music = Find<TMusicCanal>("Sons_CanalMusique");
    TunitBalise* u = NewUnit();
    Launch("Sons_FonduMusique", u);
    Turn(0.5);  // a quarter of the way from 1 to 0.25
    EXPECT_NEAR(music->GetVolumeFactor(), 1 - 0.75f * 0.25f, 1e-4);
    EXPECT_TRUE(music->IsBeingFaded());
    // Were this fade let in, it would pull the factor towards 0 within a second, far from the
    // values expected below.
    Load("object Sons_FonduMuet : TEffetChangeVolumeCanal DureeEnSecondes = 1 Canal = Sons_CanalMusique "
         "NewVolume = 0 end");
    // A second unit lets the first fade be killed alone and lets Running(other) count just the
    // refused one.
    TunitBalise* other = NewUnit({2000, 1000, 0});
    Launch("Sons_FonduMuet", other);
    Turn(0.5);  // half way for the first; the second was turned away
    EXPECT_NEAR(music->GetVolumeFactor(), 1 - 0.75f * 0.5f, 1e-4);
    // Once turned away it never takes the channel, not even when the first is gone.
    u->Kill();
    Collect();
    // These 1.5 s exceed the refused fade's whole second. The factor stays at 0.625, where the
    // killed fade left it, and the refused order still ends.
    Turns(3, 0.5);
    EXPECT_NEAR(music->GetVolumeFactor(), 1 - 0.75f * 0.5f, 1e-4);
    EXPECT_FALSE(music->IsBeingFaded());
    EXPECT_EQ(Running(other), 0);
}

TEST_F(SoundEffets, AKilledFadeGivesItsChannelBack) {
    LoadDemo();
    auto* music = Find<TMusicCanal>("Sons_CanalMusique");
    TunitBalise* u = NewUnit();
    Launch("Sons_FonduMusique", u);
    Turn(0.5);
    ASSERT_TRUE(music->IsBeingFaded());
    u->Kill();
    Collect();
    // A channel still held by a dead fade would turn later fades away.
    EXPECT_FALSE(music->IsBeingFaded());
}

TEST_F(SoundEffets, LoadChecksRepairTheirValues) {
    Load("object Canal : TSoundCanal end\n"
         "object Boucle : TVirtualSound_MetaDataContinuous end\n"
         "object SansSon : TPlaySound DureeEnSecondes = -2 end\n"
         "object BoucleNonInterruptible : TPlaySound Sound = Boucle NonInterruptible = TRUE end\n"
         "object Fondu : TEffetChangeVolumeCanal Canal = Canal NewVolume = 3 end\n");
    const std::vector<std::string> shown = Shown();
    // Two complaints for SansSon, one for BoucleNonInterruptible and two for Fondu, in the order
    // of the text. The count is asserted first because the lines below index into the list.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "L'effet [SansSon] de type [TPlaySound]: <Sound> indéfini");
    EXPECT_EQ(shown[1], "L'effet [SansSon] de type [TPlaySound] à une durée < 0 [-2]");
    EXPECT_EQ(shown[2], "L'effet [BoucleNonInterruptible] de type [TPlaySound]: Il est interdit de mettre un son "
                        "'Continuous' et NonInterruptible en meme temps");
    // Fondu gives no duration, and its 0 is refused like a negative one. For a TPlaySound 0 is
    // valid and means the sound's own length, which is why BoucleNonInterruptible gets no such
    // message.
    EXPECT_EQ(shown[3], "L'effet [Fondu] de type [TEffetChangeVolumeCanal] à une durée < 0 [0]");
    EXPECT_EQ(shown[4], "L'effet [Fondu] de type [TEffetChangeVolumeCanal] doit avoir un volume entre 0 et 1 [3]");
    EXPECT_FLOAT_EQ(Find<TPlaySound>("SansSon")->DureeEnSecondes, 0.05f);
    // Of the two conflicting settings the loop is kept and NonInterruptible is dropped.
    EXPECT_FALSE(Find<TPlaySound>("BoucleNonInterruptible")->NonInterruptible);
    EXPECT_FLOAT_EQ(Find<TEffetChangeVolumeCanal>("Fondu")->DureeEnSecondes, 0.05f);
    // A volume out of range becomes 0; it is not clamped to the nearer limit, which would be 1 for
    // this 3.
    EXPECT_EQ(Find<TEffetChangeVolumeCanal>("Fondu")->NewVolume, 0.0f);
}

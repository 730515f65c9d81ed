// The sound layer's device over a mixer pulled in memory: opening with the error box's three
// answers, buffers and their 3D voices, release of what is left.

#include <gtest/gtest.h>

#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "platform/UserStore.h"
#include "sound/SoundContext.h"
#include "sound/device/DirectSound.h"

namespace {

// Drives a sound device through opening, playing and release without real output. The OpenOutput
// hook plays the hardware and fails as many times as Failures says, while scripted dialog answers
// decide what Open does after each failure. Buffers from NewBuffer belong to the device once
// created, so tests leave them for it to free. The remembered Ignore answer, the device list and
// the buffer counters live outside the fixture, which is why SetUp resets the answer and the tests
// compare counters with a starting value.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An Ignore remembered from an earlier test would let a failed Open go silent without a
        // box, and the scripted answers would not be used.
        RememberNoSoundDeviceIgnored(false);
        CreateDirectSoundLists();
        SoundImports().OpenOutput = [this](TDirectSound&, std::string& error) {
            // Each call is one attempt: with Failures = 2 the first two return false and the third
            // opens.
            if (Failures > 0) {
                --Failures;
                error = "no device";
                return false;
            }
            return true;
        };
    }
    void TearDown() override {
        XalFreeAndNil(Device);
        // The hook captured this fixture, so it must not outlive it.
        SoundImports().OpenOutput = nullptr;
    }
    TDirectSoundBuffer* NewBuffer(uint32_t flags, uint32_t bytes = 64) {
        auto* b = XalNew<TDirectSoundBuffer>();
        TDSBufferDescription d;
        d.Flags = flags;
        d.Bytes = bytes;
        // One channel of 16 bits makes two bytes a frame, so the default 64 bytes hold 32 frames.
        d.Format = {1, 44100, 16};
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; the buffer is returned even when Create fails.
        EXPECT_TRUE(b->Create(Device, d));
        return b;
    }

    platform::TScopedDialogs Dialogs;
    TDirectSound* Device = XalNew<TDirectSound>();
    int Failures = 0;
};

}  // namespace

TEST_F(DirectSoundTest, OpensWarmsUpAndListsItself) {
    // The counter is shared by the whole program, so the test measures differences from here and
    // not absolute values.
    const int32_t live = SoundContext().LiveBuffers;
    Device->Open(nullptr, nullptr, 0);
    ASSERT_NE(Device->Mixer(), nullptr);
    ASSERT_NE(Device->Primary(), nullptr);
    EXPECT_TRUE(Device->Primary()->HasListener());
    // The warm-up buffers are gone; the primary remains.
    EXPECT_EQ(Device->Buffers().size(), 1u);
    EXPECT_EQ(Device->Mixer()->VoiceCount(), 0u);
    EXPECT_EQ(SoundContext().LiveBuffers, live + 1);
    EXPECT_EQ(std::count(SoundContext().DirectSounds->begin(), SoundContext().DirectSounds->end(), Device), 1);
    XalFreeAndNil(Device);
    EXPECT_EQ(SoundContext().LiveBuffers, live);
    EXPECT_TRUE(SoundContext().DirectSounds->empty());
}

TEST_F(DirectSoundTest, RetryTriesAgainIgnoreGivesNoSoundAbortQuits) {
    // Both Retry answers are used up by the two failures and the third attempt opens, hence two
    // boxes.
    Failures = 2;
    Dialogs.Headless.Script({platform::TDialogAnswer::Retry, platform::TDialogAnswer::Retry});
    Device->Open(nullptr, nullptr, 0);
    EXPECT_NE(Device->Mixer(), nullptr);
    EXPECT_EQ(Dialogs.Headless.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Headless.Last().Text, "DIRECTSOUND_INITIALISATION_ERROR");
    XalFreeAndNil(Device);

    Device = XalNew<TDirectSound>();
    Failures = 1;
    Dialogs.Headless.Script({platform::TDialogAnswer::Abort});
    try {
        Device->Open(nullptr, nullptr, 0);
        FAIL() << "opened";
    } catch (const EQuitGame& e) {
        // An orderly end after a failure, with the device's reason; the graphics that came up
        // before are recorded as working (code 1), so the next start asks nothing about them.
        EXPECT_STREQ(e.what(), "Error initializing DirectSound. Check your DirectSound installation. (no device)");
        EXPECT_TRUE(e.IsFailure());
        EXPECT_EQ(e.Code(), 1);
    }
    EXPECT_FALSE(IsNoSoundDeviceIgnored()) << "only Ignore is remembered";
    XalFreeAndNil(Device);

    Device = XalNew<TDirectSound>();
    // More failures than answers: the first attempt and the retry fail, Ignore ends the attempts,
    // and Failures is left at 3.
    Failures = 5;
    Dialogs.Headless.Script({platform::TDialogAnswer::Retry, platform::TDialogAnswer::Ignore});
    try {
        Device->Open(nullptr, nullptr, 0);
        FAIL() << "opened";
    } catch (const EDirectSoundError& e) {
        EXPECT_STREQ(e.what(), "No sound");
    }
    EXPECT_EQ(Device->Mixer(), nullptr);
    XalFreeAndNil(Device);
}

TEST_F(DirectSoundTest, IgnoreIsAskedOnceUntilADeviceOpensAgain) {
    // One call stands for one start of the game: a fresh device, the given number of failed
    // attempts, and true if it opened. Only the no-sound error is turned into false; a quit would
    // pass through and fail the test.
    const auto openWithout = [this](int failures) {
        XalFreeAndNil(Device);
        Device = XalNew<TDirectSound>();
        Failures = failures;
        try {
            Device->Open(nullptr, nullptr, 0);
            return true;
        } catch (const EDirectSoundError&) {
            return false;
        }
    };
    Dialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    EXPECT_FALSE(openWithout(1));
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
    std::string stored;
    EXPECT_TRUE(platform::TUserStore().Read(kSoundSettingsKey, kNoDeviceIgnoredName, stored));
    EXPECT_EQ(stored, "1");

    // The next starts without a device play without sound and ask nothing.
    EXPECT_FALSE(openWithout(1));
    EXPECT_FALSE(openWithout(1));
    EXPECT_EQ(Dialogs.Headless.Shown().size(), 1u);

    // A device that opens forgets the answer: its next loss asks again.
    EXPECT_TRUE(openWithout(0));
    // The stored value is removed, not set to another value, so reading it fails.
    EXPECT_FALSE(platform::TUserStore().Read(kSoundSettingsKey, kNoDeviceIgnoredName, stored));
    Dialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    EXPECT_FALSE(openWithout(1));
    // Shown adds up over the whole test: one box from the first loss and one from this one.
    EXPECT_EQ(Dialogs.Headless.Shown().size(), 2u);
}

TEST_F(DirectSoundTest, ThreeDModeCountsOnlyRealChangesAndStopGivesTheVoiceBack) {
    Device->Open(nullptr, nullptr, 0);
    // A reference, so every later read sees the counter as the buffers move it.
    int32_t& count = SoundContext().Enabled3DBuffers;
    // Taken before the buffer is made: a new 3D buffer starts in normal mode without moving the
    // count.
    const int32_t start = count;
    TDirectSoundBuffer* b = NewBuffer(kDSBufferCtrlVolume | kDSBufferCtrl3D);
    ASSERT_TRUE(b->Has3D());
    b->SetMode(kDS3DModeNormal);  // already current
    EXPECT_EQ(count, start);
    b->SetMode(kDS3DModeDisable);
    EXPECT_EQ(count, start - 1);
    b->Play(0);
    EXPECT_EQ(b->GetMode(), kDS3DModeNormal) << "playing takes the 3D voice again";
    EXPECT_EQ(count, start);
    EXPECT_TRUE(b->GetStatus() & kDSStatusPlaying);
    b->Stop();
    EXPECT_EQ(b->GetMode(), kDS3DModeDisable);
    EXPECT_EQ(count, start - 1);
    EXPECT_EQ(b->GetStatus(), 0u);

    // Without 3D control the mode never changes.
    TDirectSoundBuffer* flat = NewBuffer(kDSBufferCtrlVolume);
    flat->SetMode(kDS3DModeDisable);
    EXPECT_EQ(flat->GetMode(), kDS3DModeNormal);
    EXPECT_EQ(count, start - 1);
    // The first buffer ends with its 3D mode disabled, one below the start; the counter outlives
    // this test, so it is put back by hand.
    count = start;
}

TEST_F(DirectSoundTest, BuffersPlayWhatIsWrittenAndGoWithTheirDevice) {
    Device->Open(nullptr, nullptr, 0);
    TDirectSoundBuffer* b = NewBuffer(kDSBufferCtrlVolume | kDSBufferCtrlPositionNotify, 8);
    const int16_t s[4] = {1000, 1000, 1000, 1000};
    ASSERT_TRUE(b->Write(0, s, 8));
    // Byte 7 is the last of the 8-byte buffer, so the notification falls due when playback reaches
    // the end of the sound.
    b->SetNotificationPositions({7});
    b->Play(kDSPlayLooping);
    EXPECT_TRUE(b->GetStatus() & kDSStatusLooping);
    int16_t out[2 * 6];
    // Six frames are asked of a buffer that holds four, so playback loops and passes byte 7 on the
    // way.
    Device->Mixer()->Mix(out, 6);
    EXPECT_EQ(out[0], 1000);
    EXPECT_TRUE(b->TakeNotification(0));
    // A duplicate holds the same sound.
    auto* twin = XalNew<TDirectSoundBuffer>();
    ASSERT_TRUE(twin->CreateDuplicate(b));
    // With the original stopped, the 1000 mixed below can only come from the duplicate.
    b->Stop();
    twin->Play(0);
    Device->Mixer()->Mix(out, 1);
    EXPECT_EQ(out[0], 1000);
    // Both still listed: the device frees them.
    EXPECT_EQ(Device->Buffers().size(), 3u);
    // The three are the primary, b and twin; the duplicate joined the device's list through b,
    // without being given the device.
    const int32_t live = SoundContext().LiveBuffers;
    XalFreeAndNil(Device);
    EXPECT_EQ(SoundContext().LiveBuffers, live - 3);
}

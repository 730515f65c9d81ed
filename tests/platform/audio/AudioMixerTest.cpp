// The software mixer pulled into memory: volumes, one-shot and looping voices, notification
// positions, 3D placement, refused formats and writes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioMixer.h"

namespace {

using platform::TAudioMixer;
using platform::TAudioVoice;
using platform::TPcmFormat;

// A mono 16-bit voice at the mixer's rate holding a constant level.
TAudioVoice* ConstantVoice(TAudioMixer& m, uint32_t frames, int16_t value, bool is3D = false) {
    TAudioVoice* v = m.CreateVoice({1, m.OutputRate(), 16}, frames * 2, is3D);
    std::vector<int16_t> s(frames, value);
    EXPECT_TRUE(v->Write(0, s.data(), frames * 2));
    return v;
}

std::vector<int16_t> Pull(TAudioMixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    m.Mix(out.data(), frames);
    return out;
}

}  // namespace

TEST(AudioMixer, VolumeInHundredthsOfDecibelScalesTheSamples) {
    struct Case {
        int32_t Volume;
        double Gain;
    } cases[] = {{0, 1.0}, {-602, 0.5}, {-2000, 0.1}, {-10000, 0.0}, {-20000, 0.0}, {300, 1.0}};
    for (const Case& c : cases) {
        TAudioMixer m(8000);
        TAudioVoice* v = ConstantVoice(m, 100, 16000);
        v->SetVolume(c.Volume);
        v->Play(false);
        const std::vector<int16_t> out = Pull(m, 10);
        EXPECT_NEAR(out[0], 16000 * c.Gain, 20) << c.Volume;
        EXPECT_EQ(out[0], out[1]) << "a mono voice is centred";
    }
}

TEST(AudioMixer, OneShotStopsAtItsEndAndLoopingWraps) {
    TAudioMixer m(8000);
    TAudioVoice* once = ConstantVoice(m, 10, 1000);
    once->Play(false);
    std::vector<int16_t> out = Pull(m, 15);
    EXPECT_EQ(out[2 * 9], 1000);
    EXPECT_EQ(out[2 * 10], 0);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->GetPlayCursor(), 0u);

    TAudioVoice* loop = ConstantVoice(m, 10, 1000);
    loop->Play(true);
    out = Pull(m, 25);
    EXPECT_EQ(out[2 * 24], 1000);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(loop->GetPlayCursor(), 5u * 2);
    // Two voices add up.
    once->Play(false);
    out = Pull(m, 1);
    EXPECT_EQ(out[0], 2000);
}

TEST(AudioMixer, NotificationPositionsAreSignalledOnceAsTheCursorPasses) {
    TAudioMixer m(8000);
    TAudioVoice* v = ConstantVoice(m, 16, 0);
    // The last byte of each half.
    v->SetNotificationPositions({15, 31});
    v->Play(true);
    Pull(m, 4);
    EXPECT_FALSE(v->TakeNotification(0));
    Pull(m, 6);
    EXPECT_TRUE(v->TakeNotification(0));
    EXPECT_FALSE(v->TakeNotification(0)) << "auto-reset";
    EXPECT_FALSE(v->TakeNotification(1));
    Pull(m, 10);
    EXPECT_TRUE(v->TakeNotification(1));
    // Once round again: the first half's end is passed after the wrap.
    Pull(m, 12);
    EXPECT_TRUE(v->TakeNotification(0));
    EXPECT_FALSE(v->TakeNotification(7)) << "no such position";
}

TEST(AudioMixer, ThreeDVoicesPanTowardsTheirSideAndFadeWithDistance) {
    TAudioMixer m(8000);
    m.SetListenerPosition({0, 0, 0});
    m.SetListenerOrientation({0, 0, 1}, {0, 1, 0});
    TAudioVoice* v = ConstantVoice(m, 100, 16000, true);
    v->SetMinDistance(1);
    v->Play(true);
    v->SetPosition({1, 0, 0});  // on the right
    std::vector<int16_t> out = Pull(m, 1);
    EXPECT_GT(out[1], out[0] + 1000);
    v->SetPosition({-1, 0, 0});
    out = Pull(m, 1);
    EXPECT_GT(out[0], out[1] + 1000);
    v->SetPosition({0, 0, 1});
    const int16_t near = Pull(m, 1)[0];
    v->SetPosition({0, 0, 10});
    const int16_t far = Pull(m, 1)[0];
    EXPECT_LT(far, near / 5);
    // 3D processing off: centred at the plain volume.
    v->Set3DEnabled(false);
    out = Pull(m, 1);
    EXPECT_EQ(out[0], 16000);
    EXPECT_EQ(out[1], 16000);
}

TEST(AudioMixer, ResamplesAndReadsEightBitStereo) {
    TAudioMixer m(8000);
    TAudioVoice* v = m.CreateVoice({2, 4000, 8}, 8, false);
    const uint8_t frames[8] = {0x80 + 64, 0x80 - 64, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    ASSERT_TRUE(v->Write(0, frames, 8));
    v->Play(false);
    const std::vector<int16_t> out = Pull(m, 4);
    // Half the rate: each source frame lasts two output frames.
    EXPECT_NEAR(out[0], 16384, 2);
    EXPECT_NEAR(out[1], -16384, 2);
    EXPECT_NEAR(out[2], 16384, 2);
    EXPECT_EQ(out[4], 0);
}

TEST(AudioMixer, RefusesFormatsAndWritesItCannotHold) {
    TAudioMixer m;
    std::string why;
    EXPECT_EQ(m.CreateVoice({0, 44100, 16}, 64, false, &why), nullptr);
    EXPECT_EQ(why, "unsupported channel count 0");
    EXPECT_EQ(m.CreateVoice({1, 44100, 24}, 64, false, &why), nullptr);
    EXPECT_EQ(m.CreateVoice({1, 0, 16}, 64, false, &why), nullptr);
    EXPECT_EQ(m.CreateVoice({2, 44100, 16}, 3, false, &why), nullptr);
    EXPECT_EQ(why, "buffer smaller than one frame");
    // A partial last frame is dropped.
    TAudioVoice* v = m.CreateVoice({2, 44100, 16}, 10, false);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Size(), 8u);
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_FALSE(v->Write(0, bytes, 12));
    EXPECT_FALSE(v->Write(8, bytes, 1));
    EXPECT_TRUE(v->Write(6, bytes, 4)) << "wraps to the start";
    EXPECT_EQ(m.VoiceCount(), 1u);
    m.DestroyVoice(v);
    EXPECT_EQ(m.VoiceCount(), 0u);
}

#include "platform/audio/AudioOutput.h"

#include <chrono>
#include <thread>

// The real output on SDL's dummy driver (what headless runs use): it pulls the mixer on its
// own thread until a one-shot voice has played out.
TEST(AudioOutput, TheDummyDriverPullsTheMixerInRealTime) {
    TAudioMixer m(22050);
    platform::TAudioOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(m, error)) << error;
    EXPECT_TRUE(out.IsOpen());
    EXPECT_TRUE(m.IsDrivenByOutput());
    TAudioVoice* v = ConstantVoice(m, 2205, 1000);  // a tenth of a second
    v->Play(false);
    for (int i = 0; i < 300 && v->IsPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(v->IsPlaying());
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(m.IsDrivenByOutput());
}

#include <SDL.h>

#include "platform/TempFolder.h"

// The real output, as a player's machine opens it: every driver SDL has for a sound card (its
// dummy and file drivers aside). A machine without a device skips, saying so.
TEST(AudioOutput, TheRealOutputPlaysWhereADeviceExists) {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        if (name == "dummy" || name == "disk") continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (drivers.empty()) GTEST_SKIP() << "this SDL has no driver for a sound card";
    TScopedEnv real("SDL_AUDIODRIVER", drivers);
    TAudioMixer m(22050);
    platform::TAudioOutput out;
    std::string error;
    const bool opened = out.Open(m, error);
    if (!opened) GTEST_SKIP() << "no sound device (tried " << drivers << "): " << error;
    EXPECT_TRUE(m.IsDrivenByOutput());
    TAudioVoice* v = ConstantVoice(m, 2205, 0);  // a tenth of a second of silence
    v->Play(false);
    for (int i = 0; i < 300 && v->IsPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(v->IsPlaying()) << "the device did not pull the mixer";
    out.Close();
    m.DestroyVoice(v);
}

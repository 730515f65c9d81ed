// The software mixer pulled into memory: volumes, one-shot and looping voices, notification
// positions, 3D placement, refused formats and writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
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

// In place, radix 2.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], t = wk * a[i + k + len / 2];
                a[i + k] = u + t;
                a[i + k + len / 2] = u - t;
            }
        }
    }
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

TEST(AudioMixer, ReadsEightBitStereo) {
    TAudioMixer m(4000);
    TAudioVoice* v = m.CreateVoice({2, 4000, 8}, 8, false);
    const uint8_t frames[8] = {0x80 + 64, 0x80 - 64, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    ASSERT_TRUE(v->Write(0, frames, 8));
    v->Play(false);
    const std::vector<int16_t> out = Pull(m, 4);
    EXPECT_NEAR(out[0], 16384, 2);
    EXPECT_NEAR(out[1], -16384, 2);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
}

// A 1 kHz sine at 22,050 Hz played at 44,100 and 48,000 Hz: the tone comes out at its level, and
// no other frequency (the images of the tone about 22,050 Hz that taking the nearest sample
// leaves at -27 dB) within 50 dB of it; a stereo voice's two sides alike.
TEST(AudioMixer, ResamplingLeavesNoImagesOfTheSound) {
    constexpr uint32_t kSource = 22050;
    constexpr double kTone = 1000, kLevel = 0.5;
    for (const uint32_t rate : {44100u, 48000u}) {
        for (const uint16_t channels : {uint16_t(1), uint16_t(2)}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channel(s)");
            TAudioMixer m(rate);
            // One second: a whole number of periods, so the loop is seamless.
            std::vector<int16_t> sine(size_t(kSource) * channels);
            for (size_t n = 0; n < kSource; ++n)
                for (uint16_t c = 0; c < channels; ++c)
                    sine[n * channels + c] = int16_t(std::lround(kLevel * 32767 * std::sin(2 * M_PI * kTone * double(n) / kSource)));
            TAudioVoice* v = m.CreateVoice({channels, kSource, 16}, uint32_t(sine.size() * 2), false);
            ASSERT_NE(v, nullptr);
            ASSERT_TRUE(v->Write(0, sine.data(), uint32_t(sine.size() * 2)));
            v->Play(true);
            Pull(m, rate / 10);
            constexpr size_t kN = 16384;
            const std::vector<int16_t> out = Pull(m, kN);
            for (int side = 0; side < 2; ++side) {
                // Hann-windowed spectrum, each bin's amplitude in full scale.
                std::vector<std::complex<double>> x(kN);
                for (size_t n = 0; n < kN; ++n)
                    x[n] = (0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(kN))) * out[2 * n + size_t(side)] / 32767.0;
                Fft(x);
                auto amplitude = [&](size_t bin) { return 4 * std::abs(x[bin]) / double(kN); };
                const size_t toneBin = size_t(std::lround(kTone * kN / rate));
                const double tone = std::max({amplitude(toneBin - 1), amplitude(toneBin), amplitude(toneBin + 1)});
                double power = 0;
                for (size_t n = 0; n < kN; ++n) power += std::pow(out[2 * n + size_t(side)] / 32767.0, 2);
                EXPECT_NEAR(std::sqrt(2 * power / kN), kLevel, kLevel * 0.03) << "side " << side;
                double worst = 0;
                size_t at = 0;
                for (size_t b = 2 * toneBin; b < kN / 2; ++b)
                    if (amplitude(b) > worst) worst = amplitude(b), at = b;
                EXPECT_LT(20 * std::log10(worst / tone), -50) << "side " << side << ": " << double(at) * rate / kN
                                                             << " Hz at " << 20 * std::log10(worst / tone) << " dB";
            }
        }
    }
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

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// What the ALSA library says while its devices are probed (each one it cannot open, on a machine
// without a sound card) stays off the console: the program's stderr holds no "ALSA lib" line,
// whether a device opens or not.
TEST(AudioOutput, TheSoundLibrarysProbeMessagesStayOffTheConsole) {
    bool alsa = false;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) alsa = alsa || std::string(SDL_GetAudioDriver(i)) == "alsa";
    if (!alsa) GTEST_SKIP() << "this SDL has no ALSA driver";
    TScopedEnv real("SDL_AUDIODRIVER", "alsa");
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(::fileno(captured), 2);
    {
        TAudioMixer m(22050);
        platform::TAudioOutput out;
        std::string error;
        out.Open(m, error);
        out.Close();
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text(4096, '\0');
    std::rewind(captured);
    text.resize(std::fread(text.data(), 1, text.size(), captured));
    std::fclose(captured);
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

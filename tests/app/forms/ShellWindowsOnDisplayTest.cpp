#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/forms/fmDBConfigForm.h"
#include "app/forms/fmOptionSound.h"
#include "app/forms/fmReadMeFirst.h"
#include "app/forms/fmStartWindow.h"
#include "app/forms/fmVersionInfo.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "platform/forms/FormOnDisplay.h"
#include "platform/forms/ImGuiForms.h"

// Each shell window opens on the display for a few frames and closes.
TEST(ShellWindowsOnDisplay, Splash) {
    TfmVeryFirstWindow w;
    xal_test::ExpectFormDraws(w);
}

TEST(ShellWindowsOnDisplay, StartWindow) {
    TfmStartWindow w;
    xal_test::ExpectFormDraws(w);
}

TEST(ShellWindowsOnDisplay, ReadMeFirst) {
    TfmReadMeFirst w;
    xal_test::ExpectFormDraws(w);
}

TEST(ShellWindowsOnDisplay, SoundSettings) {
    TfmOptionSound w;
    xal_test::ExpectFormDraws(w);
}

TEST(ShellWindowsOnDisplay, Launcher) {
    TfmDBConfigForm w;
    xal_test::ExpectFormDraws(w);
}

TEST(ShellWindowsOnDisplay, VersionInfo) {
    TfmVersionInfo w;
    xal_test::ExpectFormDraws(w);
}

namespace {
struct TMeanColour {
    double R = 0, G = 0, B = 0;
    double Luminance() const { return 0.299 * R + 0.587 * G + 0.114 * B; }
    double Saturation() const { return std::max({R, G, B}) - std::min({R, G, B}); }
};

// The mean colour of a control's drawn rectangle in the frame read back.
TMeanColour MeanOf(const platform::forms::TImGuiForms::TFramePixels& f, const platform::forms::TControl& c) {
    TMeanColour m;
    int n = 0;
    for (int y = std::max(c.Drawn.Top, 0); y < std::min(c.Drawn.Top + c.Drawn.Height, f.Height); ++y)
        for (int x = std::max(c.Drawn.Left, 0); x < std::min(c.Drawn.Left + c.Drawn.Width, f.Width); ++x) {
            const uint8_t* p = &f.Rgba[(size_t(y) * size_t(f.Width) + size_t(x)) * 4];
            m.R += p[0], m.G += p[1], m.B += p[2];
            ++n;
        }
    if (n) m.R /= n, m.G /= n, m.B /= n;
    return m;
}
}  // namespace

// A first run: only "Read Me First" works, and the four others must not look like it. Dimmed
// alone they kept its colour, and a player clicked "Solo game" to no effect.
TEST(ShellWindowsOnDisplay, DisabledChoicesLookDisabled) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no display";
    TfmStartWindow w;
    w.ReadMeButton.Enabled = true;
    for (auto* b : {&w.SoloButton, &w.MultiButton, &w.VideoButton, &w.SoundButton}) b->Enabled = false;
    platform::forms::TImGuiForms host;
    host.KeepLastFrame(true);
    std::string error;
    ASSERT_TRUE(host.DrawFrames(w, 3, &error)) << error;
    const auto& frame = host.LastFrame();
    ASSERT_GT(frame.Width, 0);
    // XAL_TEST_SHOTS=DIR keeps the frame as a picture to look at.
    if (const char* dir = std::getenv("XAL_TEST_SHOTS")) {
        std::ofstream out(std::string(dir) + "/StartWindowFirstRun.ppm", std::ios::binary);
        out << "P6\n" << frame.Width << " " << frame.Height << "\n255\n";
        for (size_t i = 0; i < frame.Rgba.size(); i += 4) out.write(reinterpret_cast<const char*>(&frame.Rgba[i]), 3);
    }
    const TMeanColour on = MeanOf(frame, w.ReadMeButton);
    ASSERT_GT(w.ReadMeButton.Drawn.Width, 0);
    for (auto* b : {&w.SoloButton, &w.MultiButton, &w.VideoButton, &w.SoundButton}) {
        SCOPED_TRACE(b->Caption);
        ASSERT_GT(b->Drawn.Width, 0);
        const TMeanColour off = MeanOf(frame, *b);
        const double distance = std::sqrt((on.R - off.R) * (on.R - off.R) + (on.G - off.G) * (on.G - off.G) +
                                          (on.B - off.B) * (on.B - off.B));
        EXPECT_GT(distance, 30.0) << "on " << on.R << "," << on.G << "," << on.B << " off " << off.R << ","
                                  << off.G << "," << off.B;
        // Greyer and darker than the working choice.
        EXPECT_LT(off.Saturation(), on.Saturation() / 2);
        EXPECT_LT(off.Luminance(), on.Luminance());
    }
}

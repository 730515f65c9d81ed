#include <gtest/gtest.h>

#include "app/forms/fmDBConfigForm.h"
#include "app/forms/fmOptionSound.h"
#include "app/forms/fmReadMeFirst.h"
#include "app/forms/fmStartWindow.h"
#include "app/forms/fmVersionInfo.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "platform/forms/FormOnDisplay.h"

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

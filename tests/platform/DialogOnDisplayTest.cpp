// Message boxes on a display: a box waits for a person only in the attended game with no answer
// policy; a tool, a test, or any run given VARGANTS_DIALOG_ANSWER is answered at once and the
// box is printed, so nothing waits at a box nobody sees on a virtual display.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/TempFolder.h"

using namespace platform;

TEST(DialogOnDisplay, OnlyTheAttendedGameWithoutAPolicyWaitsForAnAnswer) {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    TScopedEnv policy("VARGANTS_DIALOG_ANSWER", "");
    // The choice made when no service is installed (a scope of an earlier test may have left the
    // default one installed by name).
    SetDialogService(nullptr);

    // A tool or a test: the headless service, display or not.
    SetAttendedProgram(false);
    EXPECT_FALSE(DialogsWaitForAnswers());
    EXPECT_NE(dynamic_cast<THeadlessDialogs*>(&Dialogs()), nullptr);
    // The game itself: real boxes.
    SetAttendedProgram(true);
    EXPECT_TRUE(DialogsWaitForAnswers());
    EXPECT_NE(dynamic_cast<TSdlDialogs*>(&Dialogs()), nullptr);

    // A policy answers even the SDL service's boxes: printed, never shown.
    ::setenv("VARGANTS_DIALOG_ANSWER", "retry", 1);
    EXPECT_FALSE(DialogsWaitForAnswers());
    EXPECT_NE(dynamic_cast<THeadlessDialogs*>(&Dialogs()), nullptr);
    TSdlDialogs sdl;
    TDialogRequest r;
    r.Icon = TDialogIcon::Error;
    r.Buttons = TDialogButtons::AbortRetryIgnore;
    r.Caption = "Son";
    r.Text = "Pas de carte";
    testing::internal::CaptureStderr();
    const TDialogAnswer retry = sdl.Show(r);
    r.Buttons = TDialogButtons::YesNo;
    const TDialogAnswer no = sdl.Show(r);
    std::string value = "proposed";
    const bool accepted = sdl.Input(TInputRequest{"Nom", "Votre nom", "proposed"}, value);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(retry, TDialogAnswer::Retry);
    EXPECT_EQ(no, TDialogAnswer::No) << "Retry is not among its buttons: the box's default";
    EXPECT_TRUE(accepted);
    EXPECT_EQ(value, "proposed");
    EXPECT_NE(printed.find("[dialog] Son\nPas de carte\n[dialog answer] Retry\n"), std::string::npos) << printed;

    SetAttendedProgram(false);
}

// A box waiting for a person never keeps the program from ending on SIGTERM: the box (in a child
// process) is closed and the application is terminating; a box answered gives its answer.
TEST(DialogOnDisplay, SigtermClosesAWaitingBox) {
    Application().Reset();
    Application().Initialize();
    int hit = 0;
    EXPECT_EQ(RunMessageBoxAside(
                  [](int& h) {
                      h = 1;
                      return 0;
                  },
                  hit),
              0);
    EXPECT_EQ(hit, 1);
    EXPECT_FALSE(Application().Terminated());

    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    // The person who would answer never comes.
    const int result = RunMessageBoxAside(
        [](int&) {
            for (;;) pause();
            return 0;
        },
        hit);
    const auto waited = std::chrono::steady_clock::now() - start;
    signaller.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hit, -1);
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(Application().Terminated());
    Application().Reset();
}

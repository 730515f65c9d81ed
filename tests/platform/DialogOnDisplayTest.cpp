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

// A box waiting for a person never keeps the program from ending on SIGTERM: the box closes and
// the application is terminating.
TEST(DialogOnDisplay, SigtermClosesAWaitingBox) {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    TScopedEnv policy("VARGANTS_DIALOG_ANSWER", "");
    Application().Reset();
    Application().Initialize();
    TSdlDialogs sdl;
    TDialogRequest r;
    r.Icon = TDialogIcon::Information;
    r.Buttons = TDialogButtons::Ok;
    r.Caption = "Tournament Editor";
    r.Text = "[5]  IEditable sauvegardé dans  [Objets3D].";
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    sdl.Show(r);
    testing::internal::GetCapturedStderr();
    const auto waited = std::chrono::steady_clock::now() - start;
    signaller.join();
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(Application().Terminated());
    Application().Reset();
}

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"

using namespace platform;

TEST(Dialog, HeadlessByDefaultInTests) {
    EXPECT_FALSE(HasDisplay());
}

TEST(Dialog, ScriptedAnswersThenPolicyThenDefaults) {
    TScopedDialogs d;
    d.Headless.Script({TDialogAnswer::Abort, TDialogAnswer::Yes});
    EXPECT_EQ(AskAbortIgnore("Titre", "Texte 1"), TDialogAnswer::Abort);
    EXPECT_TRUE(AskYesNo("Q", "Texte 2"));
    // Nothing scripted: the defaults keep an unattended run going or end it cleanly.
    EXPECT_EQ(AskAbortRetryIgnore("C", "t"), TDialogAnswer::Ignore);
    EXPECT_EQ(ShowDialog(TDialogIcon::Error, TDialogButtons::AbortRetry, "C", "t"), TDialogAnswer::Abort);
    EXPECT_FALSE(AskYesNo("Q", "t"));
    // A policy answer that the dialog does not offer falls back to the default.
    d.Headless.SetPolicyAnswer(TDialogAnswer::Retry);
    EXPECT_EQ(AskAbortRetryIgnore("C", "t"), TDialogAnswer::Retry);
    EXPECT_EQ(AskAbortIgnore("C", "t"), TDialogAnswer::Ignore);

    ShowMessage("Bonjour");
    ASSERT_EQ(d.Headless.Shown().size(), 8u);
    EXPECT_EQ(d.Headless.Shown()[0].Caption, "Titre");
    EXPECT_EQ(d.Headless.Shown()[0].Text, "Texte 1");
    EXPECT_EQ(d.Headless.Shown()[0].Buttons, TDialogButtons::AbortIgnore);
    EXPECT_EQ(d.Headless.Last().Text, "Bonjour");
    EXPECT_EQ(d.Headless.Last().Buttons, TDialogButtons::Ok);
}

TEST(Dialog, AnswerNamesReadFromASetting) {
    TDialogAnswer a;
    ASSERT_TRUE(ParseDialogAnswer("IGNORE", a));
    EXPECT_EQ(a, TDialogAnswer::Ignore);
    EXPECT_FALSE(ParseDialogAnswer("later", a));
    ::setenv("VARGANTS_DIALOG_ANSWER", "abort", 1);
    THeadlessDialogs h;
    h.SetQuiet(true);
    ::unsetenv("VARGANTS_DIALOG_ANSWER");
    TDialogRequest r;
    r.Buttons = TDialogButtons::AbortIgnore;
    EXPECT_EQ(h.Show(r), TDialogAnswer::Abort);
}

TEST(Clock, ManualClockAdvancesByExactSteps) {
    TManualClock c;
    SetClock(&c);
    c.SetNowNs(5);
    const int64_t t0 = MonotonicNs();
    c.AdvanceMs(16);
    EXPECT_EQ(MonotonicNs() - t0, 16000000);
    EXPECT_EQ(TickCountMs(), 16u);
    SetClock(nullptr);
    const int64_t a = MonotonicNs();
    EXPECT_GE(MonotonicNs(), a);
}

TEST(DebugOutput, GoesToTheSinkOnlyWhenSwitchedOn) {
    std::vector<std::string> got;
    SetDebugSink([](std::string_view kind, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(kind) + ":" + std::string(text));
    }, &got);
    SetDebugOutputOn(false);
    DebugOutput("information", "hidden");
    SetDebugOutputOn(true);
    DebugOutput("information", "shown");
    SetDebugOutputOn(false);
    SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(got, std::vector<std::string>{"information:shown"});
}

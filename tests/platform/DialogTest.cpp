/*
 * Checks the dialog layer as it answers without a display, then text wrapping, the clock and the
 * debug output. Free functions such as AskYesNo and ShowDialog reach the Headless object of a
 * TScopedDialogs, while other tests call a THeadlessDialogs directly. An answer comes from the
 * scripted list first, then from the policy, then from the box's own default. The error count, the
 * clock and the debug sink are shared by the whole process, so tests compare with a value read
 * beforehand or put the setting back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/TempFolder.h"

using namespace platform;

TEST(Dialog, HeadlessByDefaultInTests) {
    EXPECT_FALSE(HasDisplay());
}

TEST(Dialog, ScriptedAnswersThenPolicyThenDefaults) {
    TScopedDialogs d;
    // The next two boxes use these up in order: Abort goes to "Texte 1" and Yes to "Texte 2". From
    // the third box on the list is empty.
    d.Headless.Script({TDialogAnswer::Abort, TDialogAnswer::Yes});
    EXPECT_EQ(AskAbortIgnore("Titre", "Texte 1"), TDialogAnswer::Abort);
    EXPECT_TRUE(AskYesNo("Q", "Texte 2"));
    // Nothing scripted: the defaults keep an unattended run going or end it cleanly.
    EXPECT_EQ(AskAbortRetryIgnore("C", "t"), TDialogAnswer::Ignore);
    // The default depends on the buttons offered: Ignore where there is one, Abort when the choice
    // is only Abort or Retry, and no for a yes/no question.
    EXPECT_EQ(ShowDialog(TDialogIcon::Error, TDialogButtons::AbortRetry, "C", "t"), TDialogAnswer::Abort);
    EXPECT_FALSE(AskYesNo("Q", "t"));
    // A policy answer that the dialog does not offer falls back to the default.
    d.Headless.SetPolicyAnswer(TDialogAnswer::Retry);
    EXPECT_EQ(AskAbortRetryIgnore("C", "t"), TDialogAnswer::Retry);
    EXPECT_EQ(AskAbortIgnore("C", "t"), TDialogAnswer::Ignore);

    // Error boxes count towards the run's status unless the caller answered them itself.
    const uint64_t errors = ErrorDialogsShown();
    // The count is compared with a value read just before, because an error box was already shown
    // earlier in this test.
    ShowDialog(TDialogIcon::Error, TDialogButtons::Ok, "C", "t");
    EXPECT_EQ(ErrorDialogsShown(), errors + 1);
    // Goes back to the count read earlier, which drops the one box shown since.
    ForgetErrorDialogsSince(errors);
    EXPECT_EQ(ErrorDialogsShown(), errors);
    // A mark above the current count must not raise it: with errors + 5 the count stays at errors.
    ForgetErrorDialogsSince(errors + 5);
    EXPECT_EQ(ErrorDialogsShown(), errors) << "never counted up";

    ShowMessage("Bonjour");
    // Two scripted boxes, three defaults, two under the Retry policy, one error box and one
    // message make nine. Forgetting an error lowers the count but takes no box out of this log.
    // The assertion also guards the indexing below.
    ASSERT_EQ(d.Headless.Shown().size(), 9u);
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
    // The variable is gone again before Show is called, so the Abort below proves that the policy
    // was read while this object was being set up.
    THeadlessDialogs h;
    h.SetQuiet(true);
    ::unsetenv("VARGANTS_DIALOG_ANSWER");
    TDialogRequest r;
    r.Buttons = TDialogButtons::AbortIgnore;
    EXPECT_EQ(h.Show(r), TDialogAnswer::Abort);
}

// The environment's policy: unset or empty, none; a name, that answer; "default" or a name it
// does not know, each box's default.
TEST(Dialog, PolicyReadFromTheEnvironment) {
    TScopedEnv restored("VARGANTS_DIALOG_ANSWER", "");
    struct TCase {
        const char* Value;  // nil: unset
        // Tells "no policy" from "a policy without an answer of its own": "default" gives Set true
        // and an empty Answer, an empty value gives Set false.
        bool Set;
        std::optional<TDialogAnswer> Answer;
        TDialogAnswer ForAbortRetryIgnore;
    };
    const TCase cases[] = {
        {nullptr, false, std::nullopt, TDialogAnswer::Ignore}, {"", false, std::nullopt, TDialogAnswer::Ignore},
        {"default", true, std::nullopt, TDialogAnswer::Ignore}, {"Retry", true, TDialogAnswer::Retry, TDialogAnswer::Retry},
        {"abort", true, TDialogAnswer::Abort, TDialogAnswer::Abort}, {"later", true, std::nullopt, TDialogAnswer::Ignore},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "(unset)");
        // The final 1 lets setenv replace the value left by the previous case. A null pointer is
        // no valid value for it, hence the separate unsetenv.
        if (c.Value) ::setenv("VARGANTS_DIALOG_ANSWER", c.Value, 1);
        else ::unsetenv("VARGANTS_DIALOG_ANSWER");
        const TDialogPolicy p = DialogPolicyFromEnvironment();
        EXPECT_EQ(p.Set, c.Set);
        EXPECT_EQ(p.Answer, c.Answer);
        // A new object for each case, since the policy is taken from the environment at set-up and
        // not at each box.
        THeadlessDialogs h;
        h.SetQuiet(true);
        TDialogRequest r;
        r.Buttons = TDialogButtons::AbortRetryIgnore;
        EXPECT_EQ(h.Show(r), c.ForAbortRetryIgnore);
        // A person is never waited for while a policy answers, attended program or not.
        SetAttendedProgram(true);
        if (c.Set) EXPECT_FALSE(DialogsWaitForAnswers());
        // The attended flag outlives this loop, so it goes back to false for the next case and the
        // next test.
        SetAttendedProgram(false);
        EXPECT_FALSE(DialogsWaitForAnswers());
    }
}

// A flood of boxes (one per message of a peer) keeps only the most recent ones, and counts all.
TEST(Dialog, TheHeadlessLogKeepsTheLastBoxesAndCountsThemAll) {
    THeadlessDialogs h;
    h.SetQuiet(true);
    const size_t kept = THeadlessDialogs::kKeptDialogs;
    // The boxes are numbered from 0, so the 44 oldest, "0" to "43", drop out. The first one left
    // is "44" and the last is kept + 43.
    for (size_t i = 0; i < kept + 44; ++i) {
        TDialogRequest r;
        r.Text = std::to_string(i);
        h.Show(r);
        std::string value;
        // Prompts go to a log of their own with the same limit. They do not add to ShownCount,
        // which ends at kept + 44 and not at twice that.
        h.Input(TInputRequest{"", std::to_string(i), ""}, value);
    }
    EXPECT_EQ(h.ShownCount(), kept + 44);
    ASSERT_EQ(h.Shown().size(), kept);
    EXPECT_EQ(h.Shown().front().Text, "44");
    EXPECT_EQ(h.Last().Text, std::to_string(kept + 43));
    ASSERT_EQ(h.Inputs().size(), kept);
    EXPECT_EQ(h.Inputs().front().Prompt, "44");
    // Empties the log only; the running total stays.
    h.ClearShown();
    EXPECT_TRUE(h.Shown().empty());
    EXPECT_EQ(h.ShownCount(), kept + 44);
}

TEST(Dialog, LongTextsAreWrappedForTheMessageBox) {
    // Columns is the longest line allowed, but a longer word stands uncut on its own line. At 9
    // columns "one two" takes 7 and " three" would make 13, so the line breaks; "three four" would
    // take 10, one too many. Line breaks in the text stay, and runs of spaces shrink to one.
    struct TCase {
        std::string Text;
        size_t Columns;
        std::string Expected;
    };
    const TCase cases[] = {
        {"short text", 72, "short text"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"kept\nbreaks and   runs", 20, "kept\nbreaks and runs"},
        {"a verylongwordindeed b", 6, "a\nverylongwordindeed\nb"},
        {"", 10, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(WrapDialogText(c.Text, c.Columns), c.Expected) << c.Text;
    const std::string sound =
        "No sound device could be opened. Abort quits, Retry tries again, Ignore plays without sound (the option "
        "-son=0 starts without it).";
    // No width is given, so the default applies. Each line must fit in 72 characters, and the
    // lines joined again by single spaces must give the original text, so wrapping may only turn
    // spaces into breaks.
    std::string wrapped = WrapDialogText(sound), line, joined;
    for (std::istringstream lines(wrapped); std::getline(lines, line);) {
        EXPECT_LE(line.size(), 72u) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, sound);
    EXPECT_NE(wrapped.find('\n'), std::string::npos);
}

TEST(Clock, ManualClockAdvancesByExactSteps) {
    TManualClock c;
    SetClock(&c);
    // Starts off a whole millisecond: after the step the time is 16,000,005 ns, which TickCountMs
    // cuts down to 16.
    c.SetNowNs(5);
    const int64_t t0 = MonotonicNs();
    c.AdvanceMs(16);
    EXPECT_EQ(MonotonicNs() - t0, 16000000);
    EXPECT_EQ(TickCountMs(), 16u);
    // Takes the manual clock out before it goes out of scope. Two reads of the default clock may
    // be equal, so the check below allows that.
    SetClock(nullptr);
    const int64_t a = MonotonicNs();
    EXPECT_GE(MonotonicNs(), a);
}

TEST(DebugOutput, GoesToTheSinkOnlyWhenSwitchedOn) {
    std::vector<std::string> got;
    // The lambda captures nothing and gets the vector through ctx. It copies both views into a new
    // string, so nothing kept depends on the caller's text.
    SetDebugSink([](std::string_view kind, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(kind) + ":" + std::string(text));
    }, &got);
    SetDebugOutputOn(false);
    DebugOutput("information", "hidden");
    SetDebugOutputOn(true);
    DebugOutput("information", "shown");
    SetDebugOutputOn(false);
    // The sink points at a local vector and must be gone before the test returns.
    SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(got, std::vector<std::string>{"information:shown"});
}

/*
 * Drives forms without a window: clicks, keys and typed values go in, and modal results, events
 * and stored values are read back. The modal tests put a headless service in place for the length
 * of a scope; its answers name a control to click or a result, so the form's own handlers still
 * run. Timers are checked against times passed in by hand and a clock that moves when slept on.
 * The form service, the clock and the application are shared by all tests, so one that replaces or
 * ends any of them has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/TempFolder.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

namespace {

// A small dialog: a box, a group holding a button, OK and Cancel.
struct TSample {
    // Form stays first: members are initialised in declaration order, and Group needs Form just as
    // Inner needs Group.
    TForm Form{"Sample", "Sample"};
    TCheckBox& Box = Form.Add<TCheckBox>("Box", "Box");
    TGroupBox& Group = Form.Add<TGroupBox>("Group", "Group");
    TButton& Inner = Group.Add<TButton>("Inner", "Inner");
    TButton& Ok = Form.Add<TButton>("OK", "OK", TModalResult::Ok);
    TButton& Cancel = Form.Add<TButton>("Cancel", "Cancel", TModalResult::Cancel);
    int Clicks = 0;
    TSample() {
        // The handler holds this, so a sample has to stay where it was built. Inner has no modal
        // result; the count is the only trace of its click.
        Inner.OnClick = [this](TControl&) { ++Clicks; };
        Ok.Default = true;
        Cancel.Cancel = true;
    }
};

}  // namespace

TEST(FormModel, ClicksReachOnlyUsableControls) {
    TSample s;
    EXPECT_TRUE(s.Form.Click("Inner"));
    EXPECT_EQ(s.Clicks, 1);
    EXPECT_EQ(s.Inner.Form(), &s.Form) << "a control of a group belongs to the form";

    s.Group.Enabled = false;  // a disabled group disables what it holds
    EXPECT_FALSE(s.Form.Click("Inner"));
    s.Group.Enabled = true;
    s.Inner.Visible = false;
    EXPECT_FALSE(s.Form.Click("Inner"));
    EXPECT_FALSE(s.Form.Click("Nothing"));
    EXPECT_EQ(s.Clicks, 1);

    // Enter goes to the button marked Default, Escape to the one marked Cancel. The later press
    // overwrites the result, with no reset between.
    EXPECT_EQ(s.Form.ModalResult, TModalResult::None);
    EXPECT_TRUE(s.Form.PressEnter());
    EXPECT_EQ(s.Form.ModalResult, TModalResult::Ok);
    EXPECT_TRUE(s.Form.PressEscape());
    EXPECT_EQ(s.Form.ModalResult, TModalResult::Cancel);
    EXPECT_THROW(s.Form.Get<TEdit>("Box"), std::logic_error);
}

TEST(FormModel, UserInputIsClampedAndFiresChangeOnlyOnChange) {
    TForm form("Values");
    auto& bar = form.Add<TTrackBar>("Bar", "Bar", 0, 100, 150);
    auto& num = form.Add<TNumberEdit>("Num", "Num", 2.6, 0, 10);
    auto& real = form.Add<TNumberEdit>("Real", "Real", 0, -1, 1);
    real.Decimals = 2;
    auto& radio = form.Add<TRadioGroup>("Radio", "Radio", std::vector<std::string>{"a", "b"});
    auto& edit = form.Add<TEdit>("Edit", "Edit");
    edit.MaxLength = 3;
    int changes = 0;
    // Attached once the controls are built, so bringing 150 down to 100 and rounding 2.6 to 3 are
    // not counted.
    form.ForEach([&](TControl& c) { c.OnChange = [&](TControl&) { ++changes; }; });

    EXPECT_EQ(bar.Position(), 100) << "set out of range";
    EXPECT_EQ(num.Value(), 3) << "integer edits round";
    EXPECT_TRUE(bar.InputPosition(-5));
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(bar.InputPosition(0));  // no change, no event
    EXPECT_TRUE(real.InputValue(0.25));
    EXPECT_DOUBLE_EQ(real.Value(), 0.25);
    EXPECT_TRUE(real.InputValue(std::nan("")));
    EXPECT_DOUBLE_EQ(real.Value(), -1) << "not a number falls to the minimum";
    // The bar went from 100 to 0, the real edit from 0 to 0.25 and then to -1. InputPosition(0)
    // returned true because the input was accepted, not because it changed something.
    EXPECT_EQ(changes, 3);

    // An index past the two items selects nothing, where the bar and the number edits clamp to
    // their range.
    radio.SetItemIndex(7);
    EXPECT_EQ(radio.ItemIndex(), -1);
    EXPECT_FALSE(radio.InputIndex(2));
    EXPECT_TRUE(radio.InputItem("b"));
    EXPECT_EQ(radio.Selected(), "b");
    EXPECT_TRUE(edit.InputText("abcdef"));
    EXPECT_EQ(edit.Text, "abc");
    edit.ReadOnly = true;
    EXPECT_FALSE(edit.InputText("x"));
    // Two more: the choice of "b" and the text cut to "abc". Refused inputs fire nothing.
    EXPECT_EQ(changes, 5);
}

TEST(FormModel, CloseAsksFirstAndEndsWithCancel) {
    TSample s;
    bool allow = false;
    int closed = 0;
    // Asked before anything is hidden: on false the form stays shown and OnClose is not called, so
    // two calls to Close leave closed at 1.
    s.Form.OnCloseQuery = [&](TForm&) { return allow; };
    s.Form.OnClose = [&](TForm&) { ++closed; };
    s.Form.Show();
    EXPECT_FALSE(s.Form.Close());
    EXPECT_TRUE(s.Form.Visible());
    allow = true;
    EXPECT_TRUE(s.Form.Close());
    EXPECT_FALSE(s.Form.Visible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(s.Form.ModalResult, TModalResult::Cancel);
}

TEST(FormService, HeadlessAnswersScriptThenPolicyThenDefault) {
    TScopedForms scope;
    TSample s;
    s.Form.HeadlessAnswers = {"Cancel"};

    // Values set before the click; an answer meant for another form waits for it.
    scope.Headless.Script({"Sample", "OK", TModalResult::None, [](TForm& f) { f.Get<TCheckBox>("Box").Checked = true; }});
    // Still queued when Sample is shown again, it does not block that form, which falls back to
    // its own "Cancel". Other has no button and ends directly with the given result.
    scope.Headless.Script({"Other", "", TModalResult::Yes, nullptr});
    EXPECT_EQ(ShowModal(s.Form), TModalResult::Ok);
    EXPECT_TRUE(s.Box.Checked);
    EXPECT_FALSE(s.Form.Visible());

    EXPECT_EQ(ShowModal(s.Form), TModalResult::Cancel) << "the form's own default";
    TForm other("Other");
    EXPECT_EQ(ShowModal(other), TModalResult::Yes);

    // Names are tried in order: "Missing" is no control of the form, so "OK" is clicked. The
    // policy goes before the form's HeadlessAnswers, which still say "Cancel".
    scope.Headless.SetPolicy("Sample", {"Missing", "OK"});
    EXPECT_EQ(ShowModal(s.Form), TModalResult::Ok);
    ASSERT_EQ(scope.Headless.Answered().size(), 4u);
    EXPECT_EQ(scope.Headless.Answered()[0], "Sample: \"OK\" (scripted)");
    EXPECT_EQ(scope.Headless.Answered()[1], "Sample: \"Cancel\" (default)");
    EXPECT_EQ(scope.Headless.Answered()[3], "Sample: \"OK\" (policy)");
}

TEST(FormService, FormAnswersAskedWithADisplayWaitForNoOne) {
    TScopedEnv display("DISPLAY", ":99");
    TScopedEnv headless("VARGANTS_HEADLESS", "");
    // With no service set, Forms() picks one from the environment. It picks anew when the variable
    // changes below, without a second reset.
    SetFormService(nullptr);
    {
        TScopedEnv answers("VARGANTS_FORM_ANSWERS", "default");
        ASSERT_TRUE(platform::HasDisplay());
        EXPECT_NE(dynamic_cast<THeadlessForms*>(&Forms()), nullptr) << "answered by policy, display or not";
    }
    TScopedEnv answers("VARGANTS_FORM_ANSWERS", "");
    EXPECT_EQ(dynamic_cast<THeadlessForms*>(&Forms()), nullptr) << "a person answers";
}

TEST(FormService, AnswerThatDoesNotEndTheFormClosesIt) {
    TScopedForms scope;
    TSample s;
    s.Form.HeadlessAnswers = {"Inner"};  // a click without a result
    // The click ran its handler but gave no result, and the list holds nothing more, so the form
    // is closed as cancelled.
    EXPECT_EQ(ShowModal(s.Form), TModalResult::Cancel);
    EXPECT_EQ(s.Clicks, 1);
    // Defaults that cannot be used are passed over; the next one answers.
    s.Form.HeadlessAnswers = {"Inner", "Gone", "OK"};
    s.Inner.Enabled = false;
    EXPECT_EQ(ShowModal(s.Form), TModalResult::Ok);
    EXPECT_EQ(s.Clicks, 1);
    s.Form.HeadlessAnswers = {"Inner"};
    EXPECT_EQ(ShowModal(s.Form), TModalResult::Cancel);
    EXPECT_EQ(scope.Headless.Answered().back(), "Sample: closed (nothing else answers it)");
}

TEST(FormService, RunUntilStopsWhenDoneAndNestedModalsGetTheirOwnAnswers) {
    TScopedForms scope;
    TForm launcher("Launcher");
    TForm nested("Nested");
    nested.Add<TButton>("Yes", "Yes", TModalResult::Yes);
    nested.HeadlessAnswers = {"Yes"};
    bool done = false;
    TModalResult nestedResult = TModalResult::None;
    // Opens a modal form from inside the launcher's run. The nested form answers with its own
    // "Yes" and leaves the launcher's "Go" for later.
    launcher.Add<TButton>("Ask", "Ask").OnClick = [&](TControl&) { nestedResult = ShowModal(nested); };
    launcher.Add<TButton>("Go", "Go").OnClick = [&](TControl&) { done = true; };
    launcher.HeadlessAnswers = {"Go"};
    scope.Headless.Script({"Launcher", "Ask", TModalResult::None, nullptr});
    // The script clicks "Ask" first; then the default "Go" sets done. Neither button carries a
    // modal result, so it is the condition that ends the run.
    Forms().RunUntil(launcher, [&] { return done; });
    EXPECT_TRUE(done);
    EXPECT_EQ(nestedResult, TModalResult::Yes);
    EXPECT_TRUE(launcher.Visible()) << "a run form stays shown until its owner hides it";
    EXPECT_EQ(scope.Headless.Shown(), (std::vector<std::string>{"Launcher", "Nested"}));
}

// A form's timer ticks at its interval, once however late it is looked at, never inside its
// own handler and not while disabled; a headless answer that waits runs the timers as they fall
// due, so what they bring is there before its click, and gives up at its bound.
TEST(FormService, TimersTickAndAHeadlessAnswerWaitsThroughThem) {
    TForm form("Timed");
    int ticks = 0;
    int64_t inner = 0;
    TFormTimer& timer = form.AddTimer("Timer1", 200, [&] {
        ++ticks;
        form.RunTimers(inner);
    });
    // RunTimers takes the time in nanoseconds and returns how long remains until the next tick, or
    // -1 when no timer is enabled.
    EXPECT_EQ(form.RunTimers(0), 200'000'000) << "counts from the first look";
    EXPECT_EQ(form.RunTimers(199'000'000), 1'000'000);
    EXPECT_EQ(ticks, 0);
    inner = 60'000'000'000;
    // 25 intervals have passed since the first look, yet there is one tick, and the next is due a
    // full 200 ms from now. The handler's own look, at 60 s, would tick again if re-entry were
    // allowed.
    EXPECT_EQ(form.RunTimers(5'000'000'000), 200'000'000);
    EXPECT_EQ(ticks, 1);
    timer.Enabled = false;
    EXPECT_EQ(form.RunTimers(9'000'000'000), -1);
    EXPECT_EQ(ticks, 1);

    platform::TManualClock clock;
    clock.SleepsMoveTime = true;
    platform::SetClock(&clock);
    TScopedForms scope;
    TButton& go = form.Add<TButton>("Go", "Go", TModalResult::Ok);
    // The fifth tick comes at 5 x 200 = 1000 ms, past the first bound of 500 ms and well within
    // the second of 5000.
    timer.OnTimer = [&] { go.Enabled = ++ticks >= 5; };
    for (const int waitMs : {500, 5000}) {
        ticks = 0;
        go.Enabled = false;
        // Counting starts again at the form's first look.
        timer.Enabled = false;
        // Looking while the timer is disabled drops the due time left by the previous round.
        // Otherwise the first tick could come sooner than 200 ms after since, and the total of 1 s
        // would not hold.
        form.RunTimers(clock.NowNs());
        timer.Enabled = true;
        TFormAnswer a;
        a.Form = "Timed";
        a.Click = "Go";
        a.WaitFor = [&](TForm&) { return go.Enabled; };
        a.WaitMs = waitMs;
        scope.Headless.Script(a);
        const int64_t since = clock.NowNs();
        const TModalResult r = ShowModal(form);
        if (waitMs == 500) {
            // Ticks fall at 200 and 400 ms; the bound comes before the third, with the button
            // still disabled.
            EXPECT_EQ(r, TModalResult::Cancel);
            EXPECT_EQ(ticks, 2);
            EXPECT_EQ(scope.Headless.Answered().front(), "Timed: waited 500 ms, in vain (scripted)");
        } else {
            EXPECT_EQ(r, TModalResult::Ok);
            EXPECT_EQ(ticks, 5);
            EXPECT_EQ(clock.NowNs() - since, 1'000'000'000);
        }
    }
    // The clock is a local of this test and must not stay installed once it is gone.
    platform::SetClock(nullptr);
}

TEST(FormService, TerminatedApplicationEndsAModalFormWithCancel) {
    TScopedForms scope;
    TSample s;
    s.Form.HeadlessAnswers = {"OK"};
    platform::Application().Terminate();
    EXPECT_EQ(ShowModal(s.Form), TModalResult::Cancel);
    // Without this, the modal forms of later tests would be cancelled as well.
    platform::Application().Reset();
}

TEST(DialogInput, ScriptedTextsThenTheProposedText) {
    platform::TScopedDialogs dialogs;
    // An empty optional is a cancel: false is returned and the text is left alone. Once both
    // entries are used up, the third call accepts the proposed text.
    dialogs.Headless.ScriptInput({std::string("typed"), std::nullopt});
    std::string v = "proposed";
    EXPECT_TRUE(platform::InputBox("Name", "Preset name:", v));
    EXPECT_EQ(v, "typed");
    v = "kept";
    EXPECT_FALSE(platform::InputBox("Name", "Preset name:", v));
    EXPECT_EQ(v, "kept");
    EXPECT_TRUE(platform::InputBox("Name", "Preset name:", v));
    EXPECT_EQ(v, "kept");
    ASSERT_EQ(dialogs.Headless.Inputs().size(), 3u);
    EXPECT_EQ(dialogs.Headless.Inputs()[0].Value, "proposed");
}

TEST(DialogInput, DisplayServiceAsksThroughAForm) {
    // No answer policy: the display's service asks (its form answered by the form script).
    TScopedEnv policy("VARGANTS_DIALOG_ANSWER", "");
    TScopedForms forms;
    // The service builds this form itself; the script depends on its name, "InputBox", and on its
    // edit being called "Value".
    forms.Headless.Script({"InputBox", "OK", TModalResult::None, [](TForm& f) { f.Get<TEdit>("Value").InputText("new"); }});
    platform::TSdlDialogs sdl;
    std::string v = "old";
    EXPECT_TRUE(sdl.Input({"Caption", "Prompt", v}, v));
    EXPECT_EQ(v, "new");
    forms.Headless.Script({"InputBox", "Cancel", TModalResult::None, nullptr});
    EXPECT_FALSE(sdl.Input({"Caption", "Prompt", v}, v));
    EXPECT_EQ(v, "new");
}

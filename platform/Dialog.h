#pragma once
// Message boxes. One service answers every dialog of the program: the SDL backend shows a
// real box; the headless backend logs the text to stderr and answers from its policy (a
// setting, or a script of answers in tests). A box waits for a person only in the game itself,
// with a display, and when VARGANTS_DIALOG_ANSWER names no policy: tools, tests and any run
// given a policy are answered at once, so nothing ever waits at a box nobody sees (a virtual
// display).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class TDialogIcon { Information, Warning, Error, Question };
// AbortIgnoreAll: the assertion box, whose All answer ignores every later assertion.
enum class TDialogButtons { Ok, AbortIgnore, AbortRetry, AbortRetryIgnore, YesNo, AbortIgnoreAll };
enum class TDialogAnswer { Ok, Abort, Retry, Ignore, Yes, No, All };

const char* DialogAnswerName(TDialogAnswer a);
// Reads "ok", "abort", "retry", "ignore", "yes", "no" or "all" (any case); false when unknown.
bool ParseDialogAnswer(const std::string& text, TDialogAnswer& answer);

// The answer policy of the environment, VARGANTS_DIALOG_ANSWER: unset or empty, no policy; an
// answer's name, that answer wherever the box offers it; "default" (or a name it does not know,
// which it says on stderr once), each box's unattended default.
struct TDialogPolicy {
    bool Set = false;
    std::optional<TDialogAnswer> Answer;
};
TDialogPolicy DialogPolicyFromEnvironment();
// True when `a` is one of the buttons of the set.
bool DialogOffers(TDialogButtons buttons, TDialogAnswer a);
// The text broken at spaces into lines of at most `columns` characters (a longer word stands on a
// line of its own): the system's message box does not wrap, and a long sentence ran past both
// edges of the screen.
std::string WrapDialogText(const std::string& text, size_t columns = 72);

struct TDialogRequest {
    TDialogIcon Icon = TDialogIcon::Information;
    TDialogButtons Buttons = TDialogButtons::Ok;
    std::string Caption;
    std::string Text;
    // When set, the box stays on top of every window (the assertion box).
    bool SystemModal = false;
};

// An input box: a prompt, an edit holding `Value`, OK and Cancel.
struct TInputRequest {
    std::string Caption;
    std::string Prompt;
    std::string Value;
};

class TDialogService {
public:
    virtual ~TDialogService() = default;
    virtual TDialogAnswer Show(const TDialogRequest& request) = 0;
    // True with the edited text in `value` on OK; false (value unchanged) on Cancel. The base
    // accepts the proposed text without asking.
    virtual bool Input(const TInputRequest& request, std::string& value);
};

// Logs each dialog to stderr and answers without waiting. The answer is the first scripted
// one, else the policy answer for the button set, else a default that lets an unattended run
// go on or end cleanly (Ok, Ignore, Abort for Abort/Retry, No). An answer that is not among
// the dialog's buttons is replaced by that default.
class THeadlessDialogs : public TDialogService {
public:
    // The most recent dialogs and input boxes kept for Shown() and Inputs(): a run that meets
    // one box per message (a flood from a peer) must not grow without end.
    static constexpr size_t kKeptDialogs = 256;

    // The policy answer comes from VARGANTS_DIALOG_ANSWER when it names an answer.
    THeadlessDialogs();
    // Choose(request), then logged.
    TDialogAnswer Show(const TDialogRequest& request) override;
    // The answer, with the request kept in Shown(), not logged.
    TDialogAnswer Choose(const TDialogRequest& request);

    void SetPolicyAnswer(TDialogAnswer a) { FPolicy = a; FHasPolicy = true; }
    void ClearPolicyAnswer() { FHasPolicy = false; }
    // Answers used in order, one per dialog, before the policy.
    void Script(std::initializer_list<TDialogAnswer> answers);
    size_t ScriptLeft() const { return FScript.size(); }
    // The last kKeptDialogs dialogs shown, oldest first; ShownCount() counts every one.
    const std::deque<TDialogRequest>& Shown() const { return FShown; }
    const TDialogRequest& Last() const { return FShown.back(); }
    uint64_t ShownCount() const { return FShownCount; }
    void ClearShown() { FShown.clear(); }
    void SetQuiet(bool quiet) { FQuiet = quiet; }

    // Input boxes take the scripted texts in order (std::nullopt: Cancel), then accept the
    // proposed text.
    bool Input(const TInputRequest& request, std::string& value) override;
    void ScriptInput(std::initializer_list<std::optional<std::string>> texts);
    size_t InputScriptLeft() const { return FInputScript.size(); }
    // The last kKeptDialogs input boxes, oldest first.
    const std::deque<TInputRequest>& Inputs() const { return FInputs; }

    static TDialogAnswer DefaultAnswer(TDialogButtons buttons);

protected:
    virtual void Log(const TDialogRequest& request, TDialogAnswer answer);

private:
    std::deque<TDialogAnswer> FScript;
    std::deque<TDialogRequest> FShown;
    uint64_t FShownCount = 0;
    std::deque<std::optional<std::string>> FInputScript;
    std::deque<TInputRequest> FInputs;
    TDialogAnswer FPolicy = TDialogAnswer::Ok;
    bool FHasPolicy = false;
    bool FQuiet = false;
};

// SDL2 message boxes; falls back to the headless answer when SDL cannot show one, and leaves
// every box to it while VARGANTS_DIALOG_ANSWER names a policy. The text of a box shown goes to
// stderr too, for whoever started the program from a terminal. Input boxes are forms drawn by
// the form service.
// Runs `box` (shows a message box, answers 0 or an error, and the button hit) in a child process
// while this one watches for SIGINT and SIGTERM: a box's own loop never returns to the program's,
// so a signal would wait for a person to answer. A signal closes the box (`hit` -1, answer 0) and
// leaves the application terminating; -1 when the child gave no answer.
int RunMessageBoxAside(const std::function<int(int& hit)>& box, int& hit);

class TSdlDialogs : public TDialogService {
public:
    TDialogAnswer Show(const TDialogRequest& request) override;
    bool Input(const TInputRequest& request, std::string& value) override;

private:
    TDialogAnswer Ask(const TDialogRequest& request);
    THeadlessDialogs FFallback;
};

// Whether the environment variable is set to something (empty counts as unset).
bool EnvSet(const char* name);
// True when an X11 or Wayland display is named and VARGANTS_HEADLESS is not set.
bool HasDisplay();

// The game's entry point says a person sits at the program; tools and tests never do, so their
// boxes are answered by the policy (or each box's default) and printed, even on a display.
void SetAttendedProgram(bool attended);
// True when a box may wait for an answer: an attended program, a display, and no policy in
// VARGANTS_DIALOG_ANSWER.
bool DialogsWaitForAnswers();

// The current service when none is installed: SDL boxes when DialogsWaitForAnswers(), else the
// headless one. SetDialogService(nullptr) goes back to that choice; the caller keeps ownership
// of what it installs.
TDialogService& Dialogs();
void SetDialogService(TDialogService* service);

// Installs a headless service for the life of the scope (tests).
class TScopedDialogs {
public:
    TScopedDialogs() { FPrevious = &Dialogs(); SetDialogService(&Headless); Headless.SetQuiet(true); }
    ~TScopedDialogs() { SetDialogService(FPrevious); }
    TScopedDialogs(const TScopedDialogs&) = delete;
    TScopedDialogs& operator=(const TScopedDialogs&) = delete;
    THeadlessDialogs Headless;

private:
    TDialogService* FPrevious;
};

// How many error boxes the program has shown so far: a job compares it before and after
// its work to know whether the user let an error go.
uint64_t ErrorDialogsShown();
// Sets the count back to `count` when it went past it: the errors of a work whose caller answers
// them itself (a damaged cache built again) are no error of the run.
void ForgetErrorDialogsSince(uint64_t count);
TDialogAnswer ShowDialog(TDialogIcon icon, TDialogButtons buttons, const std::string& caption,
                         const std::string& text);
// An information box with one OK button, captioned with the program's title.
void ShowMessage(const std::string& text);
TDialogAnswer AskAbortIgnore(const std::string& caption, const std::string& text);
TDialogAnswer AskAbortRetryIgnore(const std::string& caption, const std::string& text);
bool AskYesNo(const std::string& caption, const std::string& text);
// The input box: true with the text in `value` on OK; `value` is also the proposed text.
bool InputBox(const std::string& caption, const std::string& prompt, std::string& value);

// The title of message boxes that have no caption of their own.
extern const char* const kProgramTitle;

}  // namespace platform

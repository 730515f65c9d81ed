#pragma once
// Message boxes. One service answers every dialog of the program: the SDL backend shows a
// real box when a display exists; the headless backend logs the text and answers from its
// policy (a setting, or a script of answers in tests). Headless is the default when there is
// no display, when VARGANTS_HEADLESS is set, and in the test suites.

#include <cstddef>
#include <cstdint>
#include <deque>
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
// True when `a` is one of the buttons of the set.
bool DialogOffers(TDialogButtons buttons, TDialogAnswer a);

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
    // The policy answer comes from VARGANTS_DIALOG_ANSWER when it names an answer.
    THeadlessDialogs();
    TDialogAnswer Show(const TDialogRequest& request) override;

    void SetPolicyAnswer(TDialogAnswer a) { FPolicy = a; FHasPolicy = true; }
    void ClearPolicyAnswer() { FHasPolicy = false; }
    // Answers used in order, one per dialog, before the policy.
    void Script(std::initializer_list<TDialogAnswer> answers);
    size_t ScriptLeft() const { return FScript.size(); }
    // Every dialog shown so far, oldest first.
    const std::vector<TDialogRequest>& Shown() const { return FShown; }
    const TDialogRequest& Last() const { return FShown.back(); }
    void ClearShown() { FShown.clear(); }
    void SetQuiet(bool quiet) { FQuiet = quiet; }

    // Input boxes take the scripted texts in order (std::nullopt: Cancel), then accept the
    // proposed text.
    bool Input(const TInputRequest& request, std::string& value) override;
    void ScriptInput(std::initializer_list<std::optional<std::string>> texts);
    size_t InputScriptLeft() const { return FInputScript.size(); }
    const std::vector<TInputRequest>& Inputs() const { return FInputs; }

    static TDialogAnswer DefaultAnswer(TDialogButtons buttons);

protected:
    virtual void Log(const TDialogRequest& request, TDialogAnswer answer);

private:
    std::deque<TDialogAnswer> FScript;
    std::vector<TDialogRequest> FShown;
    std::deque<std::optional<std::string>> FInputScript;
    std::vector<TInputRequest> FInputs;
    TDialogAnswer FPolicy = TDialogAnswer::Ok;
    bool FHasPolicy = false;
    bool FQuiet = false;
};

// SDL2 message boxes; falls back to the headless answer when SDL cannot show one.
// Input boxes are forms drawn by the form service.
class TSdlDialogs : public TDialogService {
public:
    TDialogAnswer Show(const TDialogRequest& request) override;
    bool Input(const TInputRequest& request, std::string& value) override;

private:
    THeadlessDialogs FFallback;
};

// True when an X11 or Wayland display is named and VARGANTS_HEADLESS is not set.
bool HasDisplay();

// The current service; chosen on first use from HasDisplay(). SetDialogService(nullptr)
// goes back to that choice; the caller keeps ownership of what it installs.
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

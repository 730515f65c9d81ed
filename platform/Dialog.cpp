/*
 * Asks questions and reports messages through an exchangeable dialog service. ShowDialog and
 * InputBox build a request and hand it to Dialogs(), which gives the installed service or else a
 * default one: windows when a person can answer, automatic answers otherwise. The windowed service
 * shows its message box in a child process and falls back to automatic answers when the
 * environment sets a policy or the box cannot be shown. Message texts and answers go to stderr,
 * unless the headless service is quiet. The process-wide settings sit in one shared state object.
 */
#include "platform/Dialog.h"

#include <SDL.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/TerminatingSignal.h"
#include "platform/TextCase.h"
#include "platform/forms/FormService.h"

namespace platform {

const char* const kProgramTitle = "Vargants Arena";

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

namespace {

struct TAnswerName {
    TDialogAnswer Answer;
    const char* Name;
};
// Used in both directions, for printing and for parsing: an answer without an entry prints as "?"
// and cannot be named in the environment.
constexpr TAnswerName kAnswerNames[] = {
    {TDialogAnswer::Ok, "Ok"},         {TDialogAnswer::Abort, "Abort"}, {TDialogAnswer::Retry, "Retry"},
    {TDialogAnswer::Ignore, "Ignore"}, {TDialogAnswer::Yes, "Yes"},     {TDialogAnswer::No, "No"},
    {TDialogAnswer::All, "All"},
};

// What the dialogs of the process share: the installed service, the default ones made on first
// use (they live as long as the process), whether a person sits at it, and the error count.
struct TDialogState {
    TDialogService* Service = nullptr;
    THeadlessDialogs* DefaultHeadless = nullptr;
    TSdlDialogs* DefaultSdl = nullptr;
    bool Attended = false;
    bool UnknownPolicySaid = false;
    uint64_t ErrorDialogs = 0;
};

TDialogState& State() {
    static TDialogState state;
    return state;
}

// The choice is made afresh on each call, so the service can change when the program becomes
// attended or the environment changes. Both defaults may then exist side by side, each with its
// own state.
TDialogService& DefaultService() {
    TDialogState& s = State();
    if (DialogsWaitForAnswers()) {
        if (!s.DefaultSdl) s.DefaultSdl = new TSdlDialogs();
        return *s.DefaultSdl;
    }
    if (!s.DefaultHeadless) s.DefaultHeadless = new THeadlessDialogs();
    return *s.DefaultHeadless;
}

void LogDialogText(const TDialogRequest& request) {
    std::fprintf(stderr, "[dialog] %s\n%s\n", request.Caption.c_str(), request.Text.c_str());
    std::fflush(stderr);
}

void LogDialogAnswer(TDialogAnswer answer) {
    std::fprintf(stderr, "[dialog answer] %s\n", DialogAnswerName(answer));
    std::fflush(stderr);
}

}  // namespace

TDialogPolicy DialogPolicyFromEnvironment() {
    TDialogPolicy p;
    const char* v = std::getenv("VARGANTS_DIALOG_ANSWER");
    if (!v || !*v) return p;
    // Set tells that the variable holds something, Answer that it names a known answer. The word
    // default sets the first without the second: no window waits, and each box gets its own
    // default.
    p.Set = true;
    TDialogAnswer a;
    if (ParseDialogAnswer(v, a)) {
        p.Answer = a;
    } else if (!SameTextAZ(v, "default") && !State().UnknownPolicySaid) {
        State().UnknownPolicySaid = true;
        std::fprintf(stderr, "VARGANTS_DIALOG_ANSWER=%s names no answer: each box gets its default\n", v);
    }
    return p;
}

const char* DialogAnswerName(TDialogAnswer a) {
    for (const auto& n : kAnswerNames)
        if (n.Answer == a) return n.Name;
    return "?";
}

bool ParseDialogAnswer(const std::string& text, TDialogAnswer& answer) {
    for (const auto& n : kAnswerNames)
        if (SameTextAZ(text, n.Name)) {
            answer = n.Answer;
            return true;
        }
    return false;
}

bool DialogOffers(TDialogButtons buttons, TDialogAnswer a) {
    switch (buttons) {
        case TDialogButtons::Ok: return a == TDialogAnswer::Ok;
        case TDialogButtons::AbortIgnore: return a == TDialogAnswer::Abort || a == TDialogAnswer::Ignore;
        case TDialogButtons::AbortRetry: return a == TDialogAnswer::Abort || a == TDialogAnswer::Retry;
        case TDialogButtons::AbortRetryIgnore:
            return a == TDialogAnswer::Abort || a == TDialogAnswer::Retry || a == TDialogAnswer::Ignore;
        case TDialogButtons::YesNo: return a == TDialogAnswer::Yes || a == TDialogAnswer::No;
        case TDialogButtons::AbortIgnoreAll:
            return a == TDialogAnswer::Abort || a == TDialogAnswer::Ignore || a == TDialogAnswer::All;
    }
    return false;
}

// ---- headless ----

THeadlessDialogs::THeadlessDialogs() {
    // The policy answer is taken once, when the object is made; a later change of the variable
    // does not reach it.
    if (const TDialogPolicy p = DialogPolicyFromEnvironment(); p.Answer) SetPolicyAnswer(*p.Answer);
}

TDialogAnswer THeadlessDialogs::DefaultAnswer(TDialogButtons buttons) {
    switch (buttons) {
        case TDialogButtons::Ok: return TDialogAnswer::Ok;
        case TDialogButtons::AbortIgnore: return TDialogAnswer::Ignore;
        // Retry would ask again for ever without anyone to fix the cause.
        case TDialogButtons::AbortRetry: return TDialogAnswer::Abort;
        case TDialogButtons::AbortRetryIgnore: return TDialogAnswer::Ignore;
        case TDialogButtons::YesNo: return TDialogAnswer::No;
        // Ignore only this once: an unattended run still reports the next assertion.
        case TDialogButtons::AbortIgnoreAll: return TDialogAnswer::Ignore;
    }
    return TDialogAnswer::Ok;
}

void THeadlessDialogs::Script(std::initializer_list<TDialogAnswer> answers) {
    for (TDialogAnswer a : answers) FScript.push_back(a);
}

// TSdlDialogs prints the text and the answer itself, so it calls Choose on its fallback where this
// method would print them twice.
TDialogAnswer THeadlessDialogs::Show(const TDialogRequest& request) {
    const TDialogAnswer a = Choose(request);
    Log(request, a);
    return a;
}

TDialogAnswer THeadlessDialogs::Choose(const TDialogRequest& request) {
    // Only the latest kKeptDialogs requests are kept, while FShownCount goes on counting all of
    // them.
    if (FShown.size() == kKeptDialogs) FShown.pop_front();
    FShown.push_back(request);
    ++FShownCount;
    TDialogAnswer a = DefaultAnswer(request.Buttons);
    // A scripted answer goes before the policy, and the policy before the box's default.
    if (!FScript.empty()) {
        a = FScript.front();
        FScript.pop_front();
    } else if (FHasPolicy) {
        a = FPolicy;
    }
    // An answer without a button is replaced: a policy of Yes gives Ignore on an Abort/Ignore box.
    // A scripted answer is used up even when it is replaced.
    if (!DialogOffers(request.Buttons, a)) a = DefaultAnswer(request.Buttons);
    return a;
}

void THeadlessDialogs::Log(const TDialogRequest& request, TDialogAnswer answer) {
    if (FQuiet) return;
    LogDialogText(request);
    LogDialogAnswer(answer);
}

bool TDialogService::Input(const TInputRequest&, std::string& value) {
    (void)value;
    return true;
}

void THeadlessDialogs::ScriptInput(std::initializer_list<std::optional<std::string>> texts) {
    for (const auto& t : texts) FInputScript.push_back(t);
}

bool THeadlessDialogs::Input(const TInputRequest& request, std::string& value) {
    if (FInputs.size() == kKeptDialogs) FInputs.pop_front();
    FInputs.push_back(request);
    // Without a script the proposed text is accepted. A scripted empty optional stands for Cancel,
    // which returns false and leaves value alone.
    std::optional<std::string> answer = request.Value;
    if (!FInputScript.empty()) {
        answer = FInputScript.front();
        FInputScript.pop_front();
    }
    if (!FQuiet) {
        std::fprintf(stderr, "[input] %s\n%s\n[input answer] %s\n", request.Caption.c_str(), request.Prompt.c_str(),
                     answer ? ("\"" + *answer + "\"").c_str() : "Cancel");
        std::fflush(stderr);
    }
    if (!answer) return false;
    value = *answer;
    return true;
}

// ---- SDL ----

bool TSdlDialogs::Input(const TInputRequest& request, std::string& value) {
    if (DialogPolicyFromEnvironment().Set) return FFallback.Input(request, value);
    forms::TForm form("InputBox", request.Caption.empty() ? kProgramTitle : request.Caption);
    form.Width = 360;
    form.Height = 110;
    form.Add<forms::TLabel>("Prompt", request.Prompt);
    auto& edit = form.Add<forms::TEdit>("Value", "##value", request.Value);
    edit.Width = 340;
    auto& ok = form.Add<forms::TButton>("OK", "OK", forms::TModalResult::Ok);
    ok.Default = true;
    ok.Width = 80;
    auto& cancel = form.Add<forms::TButton>("Cancel", "Cancel", forms::TModalResult::Cancel);
    cancel.Cancel = true;
    cancel.Width = 80;
    cancel.SameLine = true;
    form.HeadlessAnswers = {"OK"};
    if (forms::ShowModal(form) != forms::TModalResult::Ok) return false;
    value = edit.Text;
    return true;
}

// Lays words out greedily. With 10 columns, "one two three" breaks before "three", as 7 + 1 + 5 =
// 13 is too wide. Newlines in the text are kept, spaces at the start or end of a line are dropped,
// and a word longer than a line stays whole. Widths are counted in bytes.
std::string WrapDialogText(const std::string& text, size_t columns) {
    std::string out;
    size_t lineStart = 0;  // in out
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            out += '\n';
            lineStart = out.size();
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const size_t word = end - i;
        const size_t line = out.size() - lineStart;
        if (line > 0 && line + 1 + word > columns) {
            out += '\n';
            lineStart = out.size();
        } else if (line > 0) {
            out += ' ';
        }
        out.append(text, i, word);
        i = end;
        // Runs of spaces between words count as one.
        while (i < text.size() && text[i] == ' ') ++i;
    }
    return out;
}

TDialogAnswer TSdlDialogs::Show(const TDialogRequest& request) {
    // The text goes to stderr before the box can wait, and the answer after it.
    LogDialogText(request);
    const TDialogAnswer a = Ask(request);
    LogDialogAnswer(a);
    return a;
}

// SDL's X11 box (or its zenity) opens a display connection of its own, so the child needs nothing
// of the parent's windows.
int RunMessageBoxAside(const std::function<int(int& hit)>& box, int& hit) {
    // Runs box in a forked child and reads its return value and the pressed button back through a
    // pipe as two ints. The parent stays free to notice a terminating signal meanwhile. If the
    // pipe or the fork fails, box runs in this process and blocks it.
    int fds[2];
    if (pipe(fds) != 0) return box(hit);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return box(hit);
    }
    if (child == 0) {
        close(fds[0]);
        int out[2] = {-1, -1};
        out[0] = box(out[1]);
        const ssize_t written = write(fds[1], out, sizeof out);
        // _exit leaves out the exit handlers and stdio buffers that the child inherited, which
        // belong to the parent.
        _exit(written == ssize_t(sizeof out) ? 0 : 1);
    }
    // With the parent's copy of the write end left open, read would never report the end of the
    // pipe after the child died, and the loop would go on waiting.
    close(fds[1]);
    int out[2] = {-1, -1};
    size_t got = 0;
    bool signalled = false;
    while (got < sizeof out) {
        pollfd p{fds[0], POLLIN, 0};
        // The timeout of 50 ms lets TakeTerminatingSignal be asked again and again while the box
        // stands open.
        const int ready = poll(&p, 1, 50);
        if (ready > 0) {
            const ssize_t n = read(fds[0], reinterpret_cast<char*>(out) + got, sizeof out - got);
            if (n <= 0) break;  // the child ended without an answer
            got += size_t(n);
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        // Asked only while the answer is incomplete, so a finished answer is not thrown away for a
        // signal.
        if (got < sizeof out && TakeTerminatingSignal()) {
            signalled = true;
            kill(child, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    // Collects the ended child so that no zombie remains; a wait interrupted by a signal is
    // started again.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (signalled) {
        // Reported as a box closed without a button, not as a failure: Ask then gives Abort for an
        // assertion box and the automatic answer for the others.
        hit = -1;
        return 0;
    }
    if (got < sizeof out) return -1;  // the child ended without an answer
    hit = out[1];
    return out[0];
}


TDialogAnswer TSdlDialogs::Ask(const TDialogRequest& request) {
    if (DialogPolicyFromEnvironment().Set) return FFallback.Choose(request);
    struct TButton {
        TDialogAnswer Answer;
        const char* Label;
    };
    // The position in this list doubles as the SDL button id, so hit leads straight back to the
    // answer.
    std::vector<TButton> buttons;
    switch (request.Buttons) {
        case TDialogButtons::Ok: buttons = {{TDialogAnswer::Ok, "OK"}}; break;
        case TDialogButtons::AbortIgnore:
            buttons = {{TDialogAnswer::Abort, "Abort"}, {TDialogAnswer::Ignore, "Ignore"}};
            break;
        case TDialogButtons::AbortRetry:
            buttons = {{TDialogAnswer::Abort, "Abort"}, {TDialogAnswer::Retry, "Retry"}};
            break;
        case TDialogButtons::AbortRetryIgnore:
            buttons = {{TDialogAnswer::Abort, "Abort"}, {TDialogAnswer::Retry, "Retry"}, {TDialogAnswer::Ignore, "Ignore"}};
            break;
        case TDialogButtons::YesNo: buttons = {{TDialogAnswer::Yes, "Yes"}, {TDialogAnswer::No, "No"}}; break;
        case TDialogButtons::AbortIgnoreAll:
            buttons = {{TDialogAnswer::Abort, "Abort"}, {TDialogAnswer::Ignore, "Ignore"}, {TDialogAnswer::All, "All"}};
            break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = int(i);
        b.text = buttons[i].Label;
        // Return presses the first button, Escape in general the last: on a Yes/No box they mean
        // Yes and No. A lone OK gets both.
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Closing the assertion box is Abort, never All.
        const bool escape = request.Buttons == TDialogButtons::AbortIgnoreAll ? i == 0 : i + 1 == buttons.size();
        if (escape) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    switch (request.Icon) {
        case TDialogIcon::Error: box.flags = SDL_MESSAGEBOX_ERROR; break;
        case TDialogIcon::Warning: box.flags = SDL_MESSAGEBOX_WARNING; break;
        default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    box.title = request.Caption.empty() ? kProgramTitle : request.Caption.c_str();
    // box holds only pointers, so the message and the button data must stay in scope until the box
    // has closed.
    const std::string message = WrapDialogText(request.Text);
    box.message = message.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int hit = -1;
    if (RunMessageBoxAside([&box](int& h) { return SDL_ShowMessageBox(&box, &h); }, hit) != 0) {
        std::fprintf(stderr, "[dialog] not shown: %s\n", SDL_GetError());
        return FFallback.Choose(request);
    }
    // -1 means that no button was pressed. The range check keeps any other odd id from indexing
    // the list.
    if (hit < 0 || size_t(hit) >= buttons.size())
        return request.Buttons == TDialogButtons::AbortIgnoreAll ? TDialogAnswer::Abort : FFallback.Choose(request);
    return buttons[size_t(hit)].Answer;
}

// ---- the current service ----

bool HasDisplay() {
    if (EnvSet("VARGANTS_HEADLESS")) return false;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

void SetAttendedProgram(bool attended) { State().Attended = attended; }

bool DialogsWaitForAnswers() { return State().Attended && HasDisplay() && !DialogPolicyFromEnvironment().Set; }

TDialogService& Dialogs() { return State().Service ? *State().Service : DefaultService(); }
// Only the pointer is stored; null goes back to the default service.
void SetDialogService(TDialogService* service) { State().Service = service; }

uint64_t ErrorDialogsShown() { return State().ErrorDialogs; }
void ForgetErrorDialogsSince(uint64_t count) {
    // Lowers the count, never raises it: with 5 counted, 3 gives 3 and 7 leaves 5.
    if (State().ErrorDialogs > count) State().ErrorDialogs = count;
}

TDialogAnswer ShowDialog(TDialogIcon icon, TDialogButtons buttons, const std::string& caption,
                         const std::string& text) {
    // Counted before the box opens, so the number is right even while it waits. Only the Error
    // icon counts, which includes both Ask functions with Abort but not AskYesNo.
    if (icon == TDialogIcon::Error) ++State().ErrorDialogs;
    TDialogRequest r;
    r.Icon = icon;
    r.Buttons = buttons;
    r.Caption = caption;
    r.Text = text;
    return Dialogs().Show(r);
}

void ShowMessage(const std::string& text) {
    ShowDialog(TDialogIcon::Information, TDialogButtons::Ok, kProgramTitle, text);
}

TDialogAnswer AskAbortIgnore(const std::string& caption, const std::string& text) {
    return ShowDialog(TDialogIcon::Error, TDialogButtons::AbortIgnore, caption, text);
}

TDialogAnswer AskAbortRetryIgnore(const std::string& caption, const std::string& text) {
    return ShowDialog(TDialogIcon::Error, TDialogButtons::AbortRetryIgnore, caption, text);
}

bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) {
    TInputRequest r;
    r.Caption = caption;
    r.Prompt = prompt;
    // The caller's text is both the proposal in the box and, on acceptance, the place of the
    // result.
    r.Value = value;
    return Dialogs().Input(r, value);
}

bool AskYesNo(const std::string& caption, const std::string& text) {
    return ShowDialog(TDialogIcon::Question, TDialogButtons::YesNo, caption, text) == TDialogAnswer::Yes;
}

}  // namespace platform

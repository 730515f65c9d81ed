#pragma once
// Showing forms. One service shows every form of the program: the ImGui service draws them in
// windows of their own when a display exists; the headless service answers each form without
// waiting, like the dialog service answers message boxes: the first scripted answer meant for
// that form, else the policy answer for its name (VARGANTS_FORM_ANSWERS), else the controls the
// form declares as its headless answers, and when that does not end it, a close request. Each
// answer is logged.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/Form.h"

namespace platform::forms {

class TFormService {
public:
    virtual ~TFormService() = default;
    // Shows the form and waits until it has a modal result, is closed or the application is
    // terminated (then Cancel). The platform application's messages are handled meanwhile.
    virtual TModalResult ShowModal(TForm& form) = 0;
    // Shows the form without a modal result and handles messages until `done` is true, the
    // form is closed or hidden, or the application is terminated. The form stays shown.
    virtual void RunUntil(TForm& form, const std::function<bool()>& done) = 0;
    // A form shown while the program works on (the splash): drawn once now; Hide removes it.
    virtual void ShowModeless(TForm& form) = 0;
    virtual void Hide(TForm& form) = 0;
};

// One headless answer: optional values set first, then, with WaitFor, the form's timers run as
// they fall due until it holds (WaitMs at most), then Then, then a click on a control, or a
// result.
struct TFormAnswer {
    TFormAnswer(std::string form = {}, std::string click = {}, TModalResult result = TModalResult::None,
                std::function<void(TForm&)> before = {})
        : Form(std::move(form)), Click(std::move(click)), Result(result), Before(std::move(before)) {}
    // The form it is meant for ("" any form).
    std::string Form;
    // The control clicked; empty: the form ends with Result (Close when None: a close request).
    std::string Click;
    TModalResult Result = TModalResult::None;
    std::function<void(TForm&)> Before;
    std::function<bool(TForm&)> WaitFor;
    int WaitMs = 0;
    std::function<void(TForm&)> Then;
};

class THeadlessForms : public TFormService {
public:
    // Policy answers from VARGANTS_FORM_ANSWERS="FormName=Control|Control;OtherForm=Control":
    // the controls clicked in order, in place of the form's own headless answers.
    THeadlessForms();
    TModalResult ShowModal(TForm& form) override;
    void RunUntil(TForm& form, const std::function<bool()>& done) override;
    void ShowModeless(TForm& form) override;
    void Hide(TForm& form) override;

    // Answers used in order; an answer meant for another form waits for that form.
    void Script(TFormAnswer answer) { FScript.push_back(std::move(answer)); }
    size_t ScriptLeft() const { return FScript.size(); }
    void SetPolicy(const std::string& form, std::vector<std::string> controls) { FPolicy[form] = std::move(controls); }
    // Every answer given so far, "Form: what" (the form's name), oldest first.
    const std::vector<std::string>& Answered() const { return FAnswered; }
    // Forms shown so far (modal, run or modeless), by name, oldest first.
    const std::vector<std::string>& Shown() const { return FShown; }
    void SetQuiet(bool quiet) { FQuiet = quiet; }

private:
    void Answer(TForm& form, const std::function<bool()>& finished);
    // Runs the form's timers as they fall due until `until` holds or `ms` passed; whether it held.
    bool WaitWithTimers(TForm& form, const std::function<bool()>& until, int ms);
    void Log(const std::string& line);
    std::deque<TFormAnswer> FScript;
    std::map<std::string, std::vector<std::string>> FPolicy;
    std::vector<std::string> FAnswered;
    std::vector<std::string> FShown;
    bool FQuiet = false;
};

// The current service; chosen on first use: the ImGui service when HasDisplay() and no form
// answers are asked (VARGANTS_FORM_ANSWERS), else the headless one. SetFormService(nullptr) goes back
// to that choice; the caller keeps ownership of what it installs.
TFormService& Forms();
void SetFormService(TFormService* service);

// Installs a quiet headless service for the life of the scope (tests).
class TScopedForms {
public:
    TScopedForms();
    ~TScopedForms();
    TScopedForms(const TScopedForms&) = delete;
    TScopedForms& operator=(const TScopedForms&) = delete;
    THeadlessForms Headless;

private:
    TFormService* FPrevious;
};

inline TModalResult ShowModal(TForm& form) { return Forms().ShowModal(form); }

}  // namespace platform::forms

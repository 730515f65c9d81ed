#include "platform/forms/FormService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/forms/ImGuiForms.h"

namespace platform::forms {

namespace {

// The program's one form service, as the dialogs keep theirs.
struct TFormsState {
    TFormService* Service = nullptr;
    THeadlessForms* DefaultHeadless = nullptr;
    TImGuiForms* DefaultImGui = nullptr;
};

TFormsState& State() {
    static TFormsState state;
    return state;
}

TFormService& DefaultService() {
    // Forms answered by policy (VARGANTS_FORM_ANSWERS set, even to "default") wait for no one,
    // display or not, as the dialogs do under VARGANTS_DIALOG_ANSWER.
    if (HasDisplay() && !EnvSet("VARGANTS_FORM_ANSWERS")) {
        if (!State().DefaultImGui) State().DefaultImGui = new TImGuiForms();
        return *State().DefaultImGui;
    }
    if (!State().DefaultHeadless) State().DefaultHeadless = new THeadlessForms();
    return *State().DefaultHeadless;
}

// A form answered more often than this is closed: a click that never ends it must not loop.
constexpr int kMaxAnswers = 64;

}  // namespace

THeadlessForms::THeadlessForms() {
    const char* v = std::getenv("VARGANTS_FORM_ANSWERS");
    if (!v) return;
    std::string all = v;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos && eq > 0) {
            std::vector<std::string> controls;
            const std::string list = item.substr(eq + 1);
            size_t from = 0;
            while (from <= list.size()) {
                size_t bar = list.find('|', from);
                if (bar == std::string::npos) bar = list.size();
                if (bar > from) controls.push_back(list.substr(from, bar - from));
                from = bar + 1;
            }
            SetPolicy(item.substr(0, eq), std::move(controls));
        }
        start = end + 1;
    }
}

void THeadlessForms::Log(const std::string& line) {
    FAnswered.push_back(line);
    if (FQuiet) return;
    std::fprintf(stderr, "[form] %s\n", line.c_str());
    std::fflush(stderr);
}

void THeadlessForms::Answer(TForm& form, const std::function<bool()>& finished) {
    // The default answers, once each, after the scripted ones.
    std::deque<std::string> defaults;
    std::string defaultSource = "default";
    auto p = FPolicy.find(form.Name());
    if (p != FPolicy.end()) {
        defaults.assign(p->second.begin(), p->second.end());
        defaultSource = "policy";
    } else {
        defaults.assign(form.HeadlessAnswers.begin(), form.HeadlessAnswers.end());
    }
    for (int n = 0; n < kMaxAnswers && !finished(); ++n) {
        if (Application().Terminated() || !form.Visible()) return;
        // Between two answers the form's timers get the ticks that fell due.
        form.RunTimers(Clock().NowNs());
        if (finished() || !form.Visible()) return;
        TFormAnswer a;
        std::string source;
        if (!FScript.empty() && (FScript.front().Form.empty() || FScript.front().Form == form.Name())) {
            a = std::move(FScript.front());
            FScript.pop_front();
            source = "scripted";
        } else if (!defaults.empty()) {
            a.Click = defaults.front();
            defaults.pop_front();
            source = defaultSource;
            // A default that cannot be used is passed over quietly: the next one may answer.
            const TControl* c = form.Find(a.Click);
            if (!c || !c->IsUsable()) continue;
        } else {
            Log(form.Name() + ": closed (nothing else answers it)");
            form.Close();
            return;
        }
        if (a.Before) a.Before(form);
        if (a.WaitFor) {
            const int64_t since = Clock().NowNs();
            const bool held = WaitWithTimers(form, [&] { return a.WaitFor(form); }, a.WaitMs);
            Log(form.Name() + ": waited " + std::to_string((Clock().NowNs() - since) / 1000000) + " ms" +
                (held ? "" : ", in vain") + " (" + source + ")");
        }
        if (Application().Terminated() || !form.Visible() || finished()) return;
        if (a.Then) a.Then(form);
        if (!a.Click.empty()) {
            // Logged before the click: what the click opens is logged after it.
            const TControl* c = form.Find(a.Click);
            const bool usable = c && c->IsUsable();
            Log(form.Name() + ": \"" + a.Click + "\" (" + source + (usable ? ")" : ", not usable)"));
            if (usable) form.Click(a.Click);
        } else if (a.Result != TModalResult::None) {
            form.ModalResult = a.Result;
            Log(form.Name() + ": " + ModalResultName(a.Result) + " (" + source + ")");
        } else {
            Log(form.Name() + ": closed (" + source + ")");
            form.Close();
        }
    }
    if (!finished() && form.Visible()) form.Close();
}

bool THeadlessForms::WaitWithTimers(TForm& form, const std::function<bool()>& until, int ms) {
    const int64_t end = Clock().NowNs() + int64_t(std::max(ms, 0)) * 1000000;
    // A form without timers still gets looked at every so often.
    constexpr int64_t kLongestStepNs = 50'000'000;
    // A clock that does not move with sleeps (a test's) must not hold the loop for ever.
    int stillSteps = 0;
    int64_t last = -1;
    while (!until()) {
        // Signals (Ctrl-C) and posted messages end or reach the program meanwhile.
        Application().ProcessMessages(false);
        const int64_t now = Clock().NowNs();
        if (now >= end || Application().Terminated() || !form.Visible()) return false;
        stillSteps = now == last ? stillSteps + 1 : 0;
        last = now;
        if (stillSteps > 1000) return false;
        int64_t step = form.RunTimers(now);
        if (until()) return true;
        if (step < 0 || step > kLongestStepNs) step = kLongestStepNs;
        Clock().SleepNs(std::max<int64_t>(std::min(step, end - now), 1000000));
    }
    return true;
}

TModalResult THeadlessForms::ShowModal(TForm& form) {
    FShown.push_back(form.Name());
    form.ModalResult = TModalResult::None;
    form.Show();
    Answer(form, [&] { return form.ModalResult != TModalResult::None; });
    if (form.ModalResult == TModalResult::None) form.ModalResult = TModalResult::Cancel;
    form.Hide();
    return form.ModalResult;
}

void THeadlessForms::RunUntil(TForm& form, const std::function<bool()>& done) {
    FShown.push_back(form.Name());
    if (!form.Visible()) form.Show();
    Answer(form, done);
}

void THeadlessForms::ShowModeless(TForm& form) {
    FShown.push_back(form.Name());
    if (!FQuiet) {
        std::fprintf(stderr, "[form] %s: shown while the program works\n", form.Name().c_str());
        std::fflush(stderr);
    }
    form.Show();
}

void THeadlessForms::Hide(TForm& form) { form.Hide(); }

TFormService& Forms() { return State().Service ? *State().Service : DefaultService(); }
void SetFormService(TFormService* service) { State().Service = service; }

TScopedForms::TScopedForms() : FPrevious(&Forms()) {
    SetFormService(&Headless);
    Headless.SetQuiet(true);
}

TScopedForms::~TScopedForms() { SetFormService(FPrevious); }

}  // namespace platform::forms

#pragma once
// A window as a model: caption and size, the controls in drawing order, the modal result, and
// the events of showing and closing. Forms are shown through the form service (FormService.h),
// which draws them when a display exists and answers them by policy when none does; the
// headless answers are the controls a form declares for it (HeadlessAnswers).

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

namespace platform::forms {

// A form's timer: OnTimer every IntervalMs while the form is shown or hidden under a child
// (the service that shows the form drives it, on a display as headless). It counts from the
// first time the service looks at it; a late service fires it once, not once per missed tick.
struct TFormTimer {
    std::string Name;
    int IntervalMs = 1000;
    bool Enabled = true;
    std::function<void()> OnTimer;
    int64_t DueNs = 0;  // 0: not counting yet
    bool Firing = false;
};

class TForm {
public:
    using TFormEvent = std::function<void(TForm&)>;

    // `name` identifies the form in logs and in scripted answers; `caption` is its title.
    explicit TForm(std::string name, std::string caption = {});
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const std::string& Name() const { return FName; }

    std::string Caption;
    // Client area in pixels.
    int Width = 400;
    int Height = 300;
    bool Borderless = false;
    bool Resizable = false;
    // Where the window first shows, its frame's top left on the screen; -1: cascaded with the
    // other windows (the user may move it afterwards).
    int FirstLeft = -1;
    int FirstTop = -1;

    // The controls clicked, in order, when no one can answer (headless runs) until the form
    // ends; a control that cannot be used is passed over. Empty: the form is closed.
    std::vector<std::string> HeadlessAnswers;

    template <class T, class... A>
    T& Add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Adopt(std::move(c));
        return ref;
    }
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return FControls; }
    // Depth first, in drawing order.
    void ForEach(const std::function<void(TControl&)>& fn) const;
    // Null when no control has that name.
    TControl* Find(const std::string& name) const;
    // The named control as T; throws std::logic_error when missing or of another kind.
    template <class T>
    T& Get(const std::string& name) const {
        T* c = dynamic_cast<T*>(Find(name));
        if (!c) throw std::logic_error("form " + FName + " has no control " + name + " of that kind");
        return *c;
    }

    // A user click on the named control; false when it is missing or cannot be used.
    bool Click(const std::string& name);
    // Enter and Escape: the default and the cancel button.
    bool PressEnter();
    bool PressEscape();

    TFormTimer& AddTimer(std::string name, int intervalMs, std::function<void()> onTimer);
    const std::vector<std::unique_ptr<TFormTimer>>& Timers() const { return FTimers; }
    // Fires every enabled timer whose time has come at `nowNs` (a timer inside its own handler,
    // a child form's loop, is not fired again). The nanoseconds until the next one is due, or
    // -1 when the form has no enabled timer.
    int64_t RunTimers(int64_t nowNs);

    TModalResult ModalResult = TModalResult::None;
    bool Visible() const { return FVisible; }

    // Shown: sets the visible flag, then fires OnShow (the service calls it).
    void Show();
    // Hidden without closing (no OnClose).
    void Hide();
    // A close request (the window's close box, Escape without a cancel button): OnCloseQuery
    // may refuse it; otherwise OnClose runs, the form is hidden and a modal form that has no
    // result yet ends with Cancel. False when refused.
    bool Close();

    TFormEvent OnShow;
    TFormEvent OnHide;
    TFormEvent OnClose;
    std::function<bool(TForm&)> OnCloseQuery;

    // Set by the view while the form has a window: told of every change of the visible flag,
    // so hiding a form inside an event hides its window at once.
    std::function<void(bool visible)> ViewVisibility;
    // Set by the view while the form has a window: a form destroyed first takes its window along.
    std::function<void()> ViewRelease;

private:
    void Adopt(std::unique_ptr<TControl> c);
    std::string FName;
    std::vector<std::unique_ptr<TControl>> FControls;
    std::vector<std::unique_ptr<TFormTimer>> FTimers;
    bool FVisible = false;
};

}  // namespace platform::forms

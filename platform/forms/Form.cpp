/*
 * Holds the behaviour of a form apart from drawing: its control tree, timers, keyboard buttons and
 * visibility. Lookups and key presses go through one depth-first walk, so drawing order settles
 * ties. Visibility changes reach the view's hook before the form's own event.
 */
#include "platform/forms/Form.h"

#include <algorithm>

namespace platform::forms {

namespace {

// Visits a group before its children. The callback must not add or remove controls, since that
// would invalidate the iteration.
void Walk(const std::vector<std::unique_ptr<TControl>>& controls, const std::function<void(TControl&)>& fn) {
    for (const auto& c : controls) {
        fn(*c);
        if (auto* g = dynamic_cast<TGroupBox*>(c.get())) Walk(g->Children(), fn);
    }
}

}  // namespace

TForm::TForm(std::string name, std::string caption) : Caption(std::move(caption)), FName(std::move(name)) {}

TForm::~TForm() {
    if (ViewRelease) ViewRelease();
}

void TForm::Adopt(std::unique_ptr<TControl> c) {
    TControl* top = c.get();
    FControls.push_back(std::move(c));
    top->FForm = this;
    // A group may arrive already filled, so the controls inside it need their form set too.
    if (auto* g = dynamic_cast<TGroupBox*>(top)) Walk(g->Children(), [this](TControl& child) { child.FForm = this; });
}

void TForm::ForEach(const std::function<void(TControl&)>& fn) const { Walk(FControls, fn); }

TControl* TForm::Find(const std::string& name) const {
    TControl* found = nullptr;
    ForEach([&](TControl& c) {
        // The walk cannot stop early; the test on found makes the first of two equal names win.
        if (!found && c.Name() == name) found = &c;
    });
    return found;
}

TFormTimer& TForm::AddTimer(std::string name, int intervalMs, std::function<void()> onTimer) {
    auto t = std::make_unique<TFormTimer>();
    t->Name = std::move(name);
    t->IntervalMs = std::max(intervalMs, 1);
    t->OnTimer = std::move(onTimer);
    FTimers.push_back(std::move(t));
    return *FTimers.back();
}

int64_t TForm::RunTimers(int64_t nowNs) {
    int64_t next = -1;
    // By index: a handler may add timers.
    for (size_t i = 0; i < FTimers.size(); ++i) {
        // The reference survives a handler adding timers, because the vector holds pointers and
        // the timers themselves do not move.
        TFormTimer& t = *FTimers[i];
        if (!t.Enabled) {
            // Forgetting the due time makes a timer enabled again wait a full interval.
            t.DueNs = 0;
            continue;
        }
        // Widened before multiplying: from 2148 ms on, the nanoseconds exceed a 32-bit int.
        const int64_t interval = int64_t(t.IntervalMs) * 1000000;
        if (t.DueNs == 0) t.DueNs = nowNs + interval;
        if (nowNs >= t.DueNs && !t.Firing) {
            // Counted from now, not from the missed time: a 1000 ms timer due at 5 s but reached
            // at 8.2 s fires once, then at 9.2 s.
            t.DueNs = nowNs + interval;
            t.Firing = true;
            if (t.OnTimer) t.OnTimer();
            t.Firing = false;
        }
        const int64_t wait = std::max<int64_t>(t.DueNs - nowNs, 0);
        // Enabled is tested again because the handler may have switched its own timer off.
        if (t.Enabled && (next < 0 || wait < next)) next = wait;
    }
    return next;
}

bool TForm::Click(const std::string& name) {
    TControl* c = Find(name);
    return c && c->Click();
}

bool TForm::PressEnter() {
    TButton* target = nullptr;
    ForEach([&](TControl& c) {
        auto* b = dynamic_cast<TButton*>(&c);
        if (!target && b && b->Default && b->IsUsable()) target = b;
    });
    // Clicked after the walk has finished, so the handler is free to change the controls.
    return target && target->Click();
}

bool TForm::PressEscape() {
    TButton* target = nullptr;
    ForEach([&](TControl& c) {
        auto* b = dynamic_cast<TButton*>(&c);
        if (!target && b && b->Cancel && b->IsUsable()) target = b;
    });
    return target && target->Click();
}

void TForm::Show() {
    FVisible = true;
    if (ViewVisibility) ViewVisibility(true);
    if (OnShow) OnShow(*this);
}

void TForm::Hide() {
    if (!FVisible) return;
    FVisible = false;
    if (ViewVisibility) ViewVisibility(false);
    if (OnHide) OnHide(*this);
}

bool TForm::Close() {
    if (OnCloseQuery && !OnCloseQuery(*this)) return false;
    if (OnClose) OnClose(*this);
    // Comes after OnClose, so a result set by that handler is kept.
    if (ModalResult == TModalResult::None) ModalResult = TModalResult::Cancel;
    Hide();
    return true;
}

}  // namespace platform::forms

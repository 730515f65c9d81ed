/*
 * Models form controls as plain objects that hold their state and call handlers directly. The
 * input methods store the new value before firing, so a handler reads the new state, and they
 * return false when the input is refused. Check boxes report through OnClick; combos, edits and
 * track bars report through OnChange. Because setters are silent, a handler can correct its own
 * control without calling itself again.
 */
#pragma once
// Stand-in controls for the two settings windows until the shared form layer lands; the same
// operations (fields and setters fire nothing, Input* and Click refuse an unusable control and
// fire the event).

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace settingsform {

class TControl {
public:
    using TEvent = std::function<void(TControl&)>;
    TControl(std::string name = {}, std::string caption = {}) : Caption(std::move(caption)), FName(std::move(name)) {}
    std::string Caption;
    bool Enabled = true;
    bool Visible = true;
    TEvent OnClick;
    TEvent OnChange;
    bool IsUsable() const { return Enabled && Visible; }
    virtual bool Click() {
        if (!IsUsable()) return false;
        if (OnClick) OnClick(*this);
        return true;
    }
    virtual ~TControl() = default;

protected:
    void FireChange() {
        if (OnChange) OnChange(*this);
    }
    std::string FName;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
};
class TGroupBox : public TControl {
public:
    using TControl::TControl;
};
class TButton : public TControl {
public:
    using TControl::TControl;
};

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    bool Checked = false;
    bool InputChecked(bool checked) {
        if (!IsUsable()) return false;
        Checked = checked;
        if (OnClick) OnClick(*this);
        return true;
    }
    // Goes through InputChecked, so a click toggles the box and fires OnClick once.
    bool Click() override { return InputChecked(!Checked); }
};

class TComboBox : public TControl {
public:
    using TControl::TControl;
    std::vector<std::string> Items;
    int ItemIndex() const { return FItemIndex; }
    // An index outside the items clears the choice to -1, while InputIndex refuses it and keeps
    // the old choice.
    void SetItemIndex(int i) { FItemIndex = i >= 0 && i < int(Items.size()) ? i : -1; }
    bool InputIndex(int i) {
        if (!IsUsable() || i < 0 || i >= int(Items.size())) return false;
        FItemIndex = i;
        FireChange();
        return true;
    }

private:
    int FItemIndex = -1;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    std::string Text;
    bool InputText(const std::string& text) {
        if (!IsUsable()) return false;
        Text = text;
        FireChange();
        return true;
    }
};

class TNumberEdit : public TControl {
public:
    using TControl::TControl;
    double Min = 0, Max = 0;
    double Value() const { return FValue; }
    // Equal limits, as by default, mean no limit; with 0..8, a value of 12 is stored as 8 and
    // InputValue still returns true.
    void SetValue(double v) { FValue = Min == Max ? v : std::clamp(v, Min, Max); }
    bool InputValue(double v) {
        if (!IsUsable()) return false;
        SetValue(v);
        FireChange();
        return true;
    }

private:
    double FValue = 0;
};

class TTrackBar : public TControl {
public:
    using TControl::TControl;
    int Min = 0, Max = 10;
    int Position() const { return FPosition; }
    // std::clamp needs its upper bound not below its lower one; with Max under Min, the position
    // becomes Min.
    void SetPosition(int p) { FPosition = std::clamp(p, Min, std::max(Min, Max)); }
    bool InputPosition(int p) {
        if (!IsUsable()) return false;
        SetPosition(p);
        FireChange();
        return true;
    }

private:
    int FPosition = 0;
};

}  // namespace settingsform

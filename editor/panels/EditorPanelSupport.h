#pragma once
// What the editor's panels share: finding their own controls in the group they were given, and
// numbers shown and read in the user's locale, as the people editing a map type them.

#include <stdexcept>
#include <string>

#include "platform/forms/Controls.h"

// The control of that name anywhere inside the group (depth first), or null.
platform::forms::TControl* FindPanelControl(const platform::forms::TGroupBox& group, const std::string& name);
// The same as T; null when it is missing or of another kind.
template <class T>
T* FindPanelControl(const platform::forms::TGroupBox& group, const std::string& name) {
    return dynamic_cast<T*>(FindPanelControl(group, name));
}

// The named control as T; std::logic_error naming the group when it is missing or of another
// kind (the panel was given a group its BuildControls did not fill).
template <class T>
T& GetPanelControl(const platform::forms::TGroupBox& group, const std::string& name) {
    T* c = FindPanelControl<T>(group, name);
    if (!c) throw std::logic_error("group " + group.Name() + " has no control " + name + " of that kind");
    return *c;
}

// A label's caption written only when it changes.
void SetPanelLabel(platform::forms::TLabel* label, const std::string& text);

// Fixed-point text: `precision` significant digits, `digits` decimals, `decimalPoint` as the
// separator; a number of more whole digits than `precision` takes the exponent form.
std::string FormatPanelNumber(double value, int digits, int precision, char decimalPoint);
// The decimal separator of the user's locale ('.' when the locale cannot be read).
char UserDecimalPoint();

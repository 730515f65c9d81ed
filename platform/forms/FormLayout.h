#pragma once
// How big a form's window is. The controls are measured as the view draws them (Dear ImGui,
// its default font; no display needed), and the window takes the larger of the form's own size
// and its content, within the screen. The buttons that end the form (its footer) always stay
// in view below the rest, which scrolls when the screen is too small for it. Implemented with the
// view that draws the forms (ImGuiForms.cpp), so measuring and drawing cannot drift apart.

#include <cstddef>

#include "platform/forms/Form.h"

namespace platform::forms {

struct TFormSize {
    int Width = 0;
    int Height = 0;
};

// The index of the first footer control: the trailing run of top-level visible buttons that
// end the form or answer Enter or Escape (OK, Cancel...). Controls().size() when none.
size_t FooterStart(const TForm& form);

struct TFormLayout {
    // What the controls need, padding included: all of them, and the footer alone.
    TFormSize Content;
    int FooterHeight = 0;
    // The client area the window gets.
    TFormSize Window;
    // The part above the footer is larger than its room and scrolls.
    bool Scrolls = false;
};

// The room a window may take on a screen of that size: its title bar and borders come off.
TFormSize RoomOnScreen(const TForm& form, TFormSize screen);
// The window for content of that size on that screen.
TFormLayout FitForm(const TForm& form, TFormSize content, int footerHeight, TFormSize screen);
// Measures the form's controls (an ImGui context of its own for the time of the call) and fits
// the window to the screen.
TFormLayout LayOutForm(const TForm& form, TFormSize screen);

}  // namespace platform::forms

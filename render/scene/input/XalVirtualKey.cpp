/*
 * Tests whether keys described in data are down in a given input state. Loading turns the
 * characters of a keyboard key into key codes, and IsDown then works from the codes alone. A multi
 * key passes the question on to its two keys, which may themselves be multi keys.
 */
#include "render/scene/input/XalVirtualKey.h"

XAL_IMPLEMENT_CLASS(TXalVirtualKey)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalVirtualKeyClavier)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalMultiVirtualKey)

void TXalVirtualKeyClavier::BindProperties(TPropertyBinder<TXalVirtualKeyClavier>& b) {
    b.prop("Key1", &TXalVirtualKeyClavier::Key1);
    b.prop("Key2", &TXalVirtualKeyClavier::Key2);
    b.prop("Shift1", &TXalVirtualKeyClavier::Shift1);
    b.prop("Ctrl1", &TXalVirtualKeyClavier::Ctrl1);
    b.prop("Shift2", &TXalVirtualKeyClavier::Shift2);
    b.prop("Ctrl2", &TXalVirtualKeyClavier::Ctrl2);
    b.prop("Char1", &TXalVirtualKeyClavier::Char1);
    b.prop("Char2", &TXalVirtualKeyClavier::Char2);
}

void TXalMultiVirtualKey::BindProperties(TPropertyBinder<TXalMultiVirtualKey>& b) {
    // Keys written inside it are its own; named keys stay the database's.
    b.prop("Key1", &TXalMultiVirtualKey::Key1).owned();
    b.prop("Key2", &TXalMultiVirtualKey::Key2).owned();
}

int32_t TXalVirtualKeyClavier::CharToKey(const std::string& text) {
    if (text.empty()) return 0;
    const char c = text[0];
    // 'q' becomes 'Q', code 81.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return 0;
}

void TXalVirtualKeyClavier::XalLoaded() {
    inherited::XalLoaded();
    // The character wins over a code given in data. One that CharToKey does not know, such as "!",
    // sets the code to 0 and so turns this alternative off.
    if (!Char1.empty()) Key1 = CharToKey(Char1);
    if (!Char2.empty()) Key2 = CharToKey(Char2);
}

namespace {
bool KeyWithModifiersDown(const platform::TInputState& s, int32_t key, bool shift, bool ctrl) {
    // Modifiers must match exactly: with shift false, holding Shift makes the key count as up.
    return key != 0 && s.IsKeyDown(key) && s.IsShiftDown() == shift && s.IsControlDown() == ctrl;
}
}  // namespace

bool TXalVirtualKeyClavier::IsDown(const platform::TInputState& state) const {
    return KeyWithModifiersDown(state, Key1, Shift1, Ctrl1) || KeyWithModifiersDown(state, Key2, Shift2, Ctrl2);
}

bool TXalMultiVirtualKey::IsDown(const platform::TInputState& state) const {
    return (Key1 && Key1->IsDown(state)) || (Key2 && Key2->IsDown(state));
}

void TXalMultiVirtualKey::XalLoaded() {
    inherited::XalLoaded();
    for (TXalVirtualKey* k : {Key1, Key2})
        if (k && GetQDLName(k).empty()) k->XalLoaded();
}

void TXalMultiVirtualKey::ReleaseResources() {
    // Owned keys are released while the object's properties are still in place, before the
    // inherited release.
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

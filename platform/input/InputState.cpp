/*
 * Keeps a live picture of keyboard, mouse and window focus from SDL events, and translates keys
 * between SDL keycodes, virtual keys and text names. HandleSdlEvent is the one place where events
 * change the state; Replay builds an SDL event from a recorded one and sends it the same way, so
 * both follow the same rules. Mouse buttons share the Keys array with the keyboard, each under its
 * virtual key. In the translations, 0 means that there is no matching key.
 */
#include "platform/input/InputState.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

void TInputState::SetKeyDown(int32_t vk, bool down) {
    // Out-of-range keys are dropped here, so callers need not check before writing.
    if (vk < 0 || vk >= 256) return;
    // Only the 0x80 bit says whether a key is down; the other bits of the byte are left alone.
    if (down) Keys[vk] |= 0x80;
    else Keys[vk] &= uint8_t(~0x80);
}

namespace {

struct TKeyPair {
    SDL_Keycode Sdl;
    int32_t Vk;
};

// Keys that are neither letters, digits nor function keys.
constexpr TKeyPair kOtherKeys[] = {
    {SDLK_BACKSPACE, kVkBack},      {SDLK_TAB, kVkTab},          {SDLK_RETURN, kVkReturn},
    {SDLK_PAUSE, kVkPause},         {SDLK_CAPSLOCK, kVkCapital}, {SDLK_ESCAPE, kVkEscape},
    {SDLK_SPACE, kVkSpace},         {SDLK_PAGEUP, kVkPrior},     {SDLK_PAGEDOWN, kVkNext},
    {SDLK_END, kVkEnd},             {SDLK_HOME, kVkHome},        {SDLK_LEFT, kVkLeft},
    {SDLK_UP, kVkUp},               {SDLK_RIGHT, kVkRight},      {SDLK_DOWN, kVkDown},
    {SDLK_INSERT, kVkInsert},       {SDLK_DELETE, kVkDelete},    {SDLK_KP_MULTIPLY, kVkMultiply},
    {SDLK_KP_PLUS, kVkAdd},         {SDLK_KP_MINUS, kVkSubtract}, {SDLK_KP_PERIOD, kVkDecimal},
    {SDLK_KP_DIVIDE, kVkDivide},    {SDLK_LSHIFT, kVkLShift},    {SDLK_RSHIFT, kVkRShift},
    {SDLK_LCTRL, kVkLControl},      {SDLK_RCTRL, kVkRControl},   {SDLK_LALT, kVkLMenu},
    {SDLK_RALT, kVkRMenu},          {SDLK_SEMICOLON, 186},       {SDLK_EQUALS, 187},
    {SDLK_COMMA, 188},              {SDLK_MINUS, 189},           {SDLK_PERIOD, 190},
    {SDLK_SLASH, 191},              {SDLK_BACKQUOTE, 192},       {SDLK_LEFTBRACKET, 219},
    {SDLK_BACKSLASH, 220},          {SDLK_RIGHTBRACKET, 221},    {SDLK_QUOTE, 222},
    {SDLK_PRINTSCREEN, kVkSnapshot}, {SDLK_SCROLLLOCK, kVkScroll},
};

// The index is the digit. A table is needed because SDL numbers keypad 0 after keypad 9, so the
// digit cannot be added to SDLK_KP_0.
constexpr SDL_Keycode kKeypadDigits[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                           SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
// Index 0 is F1, so F5 is found at index 4 and becomes kVkF1 + 4.
constexpr SDL_Keycode kFunctionKeys[12] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                           SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};

// The generic key a left or right modifier also sets, as Windows keeps both.
int32_t GenericModifier(int32_t vk) {
    switch (vk) {
        case kVkLShift: case kVkRShift: return kVkShift;
        case kVkLControl: case kVkRControl: return kVkControl;
        case kVkLMenu: case kVkRMenu: return kVkMenu;
        // 0 tells HandleSdlEvent that the key is no modifier and has no generic key to update.
        default: return 0;
    }
}

// The other side's key of a left or right modifier.
int32_t OtherSide(int32_t vk) {
    switch (vk) {
        case kVkLShift: return kVkRShift;
        case kVkRShift: return kVkLShift;
        case kVkLControl: return kVkRControl;
        case kVkRControl: return kVkLControl;
        case kVkLMenu: return kVkRMenu;
        case kVkRMenu: return kVkLMenu;
        default: return 0;
    }
}

int32_t VirtualButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return kVkLButton;
        case SDL_BUTTON_RIGHT: return kVkRButton;
        case SDL_BUTTON_MIDDLE: return kVkMButton;
        default: return 0;
    }
}

// The reverse of VirtualButton, used by Replay to rebuild a button event from its virtual key.
uint8_t SdlButton(int32_t vk) {
    switch (vk) {
        case kVkLButton: return SDL_BUTTON_LEFT;
        case kVkRButton: return SDL_BUTTON_RIGHT;
        case kVkMButton: return SDL_BUTTON_MIDDLE;
        default: return 0;
    }
}

}  // namespace

int32_t VirtualKeyFromSdlKeycode(int32_t keycode) {
    // SDL's letter keycodes are the lower-case characters, whatever Shift does, so 'c' becomes
    // kVkA + 2.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return kVkA + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return kVk0 + (keycode - SDLK_0);
    for (int i = 0; i < 10; ++i)
        if (keycode == kKeypadDigits[i]) return kVkNumpad0 + i;
    for (int i = 0; i < 12; ++i)
        if (keycode == kFunctionKeys[i]) return kVkF1 + i;
    for (const TKeyPair& k : kOtherKeys)
        if (k.Sdl == keycode) return k.Vk;
    return 0;
}

int32_t SdlKeycodeFromVirtualKey(int32_t vk) {
    if (vk >= kVkA && vk < kVkA + 26) return SDLK_a + (vk - kVkA);
    if (vk >= kVk0 && vk < kVk0 + 10) return SDLK_0 + (vk - kVk0);
    if (vk >= kVkNumpad0 && vk < kVkNumpad0 + 10) return kKeypadDigits[vk - kVkNumpad0];
    if (vk >= kVkF1 && vk < kVkF1 + 12) return kFunctionKeys[vk - kVkF1];
    // The generic modifiers are absent from kOtherKeys, which lists only the sided keys, so they
    // are mapped to the left key. The trip back therefore gives the left key: kVkShift returns as
    // kVkLShift.
    if (vk == kVkShift) return SDLK_LSHIFT;
    if (vk == kVkControl) return SDLK_LCTRL;
    if (vk == kVkMenu) return SDLK_LALT;
    for (const TKeyPair& k : kOtherKeys)
        if (k.Vk == vk) return k.Sdl;
    return 0;
}

int32_t VirtualKeyFromName(const std::string& name) {
    // One-character names are settled first, so "f" is the letter F and not the start of a
    // function key. Digits mean the main row, not the keypad.
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return kVkA + (std::toupper(c) - 'A');
        if (std::isdigit(c)) return kVk0 + (c - '0');
    }
    std::string n;
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    // "F5" is lowered to "f5", read as 5 and returned as kVkF1 + 4. A number outside 1 to 12, as
    // in "f13", falls through to the name list and ends as 0.
    if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
        const int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 12) return kVkF1 + f - 1;
    }
    static constexpr std::pair<const char*, int32_t> kNames[] = {
        {"left", kVkLeft},     {"right", kVkRight},   {"up", kVkUp},         {"down", kVkDown},
        {"space", kVkSpace},   {"shift", kVkShift},   {"ctrl", kVkControl},  {"control", kVkControl},
        {"alt", kVkMenu},      {"escape", kVkEscape}, {"return", kVkReturn}, {"enter", kVkReturn},
        {"tab", kVkTab},       {"home", kVkHome},     {"end", kVkEnd},       {"pageup", kVkPrior},
        {"pagedown", kVkNext}, {"insert", kVkInsert}, {"delete", kVkDelete}, {"add", kVkAdd},
        {"subtract", kVkSubtract}, {"multiply", kVkMultiply}, {"snapshot", kVkSnapshot}, {"scroll", kVkScroll},
        {"pause", kVkPause}, {"lbutton", kVkLButton}, {"rbutton", kVkRButton}, {"mbutton", kVkMButton},
    };
    // The list holds lower-case names and is compared with the lowered text, so case does not
    // matter. An empty name matches nothing and gives 0.
    for (const auto& [text, vk] : kNames)
        if (n == text) return vk;
    return 0;
}

// Clears whole bytes, not just the 0x80 bit, and mouse buttons too since they live in Keys. The
// mouse position and wheel total stay.
void TInputStateTracker::ReleaseAllKeys() { std::memset(FState.Keys, 0, sizeof FState.Keys); }

// The result tells whether the event is of a kind tracked here, not whether the state changed: a
// key without a virtual key still gives true.
bool TInputStateTracker::HandleSdlEvent(const void* sdlEvent) {
    if (!sdlEvent) return false;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const int32_t vk = VirtualKeyFromSdlKeycode(e.key.keysym.sym);
            if (vk == 0) return true;
            FState.SetKeyDown(vk, down);
            if (const int32_t generic = GenericModifier(vk)) {
                // The generic key stays down while either side is.
                const int32_t other = OtherSide(vk);
                // With both Shift keys held, releasing the left one clears kVkLShift but leaves
                // kVkShift down, because kVkRShift still is; releasing the right one then clears
                // it.
                FState.SetKeyDown(generic, down || FState.IsKeyDown(other));
            }
            return true;
        }
        case SDL_MOUSEMOTION:
            FState.MouseX = float(e.motion.x);
            FState.MouseY = float(e.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            FState.MouseX = float(e.button.x);
            FState.MouseY = float(e.button.y);
            FState.SetKeyDown(VirtualButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        case SDL_MOUSEWHEEL: {
            int32_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // The total adds up over events: two notches up and one down leave one kWheelDelta. A
            // flipped direction is undone first, so the sign means the same on each device.
            FState.WheelTotal += notches * kWheelDelta;
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: FState.WindowActive = true; return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    FState.WindowActive = false;
                    // Releases that happen while another window has the focus are not delivered
                    // here, so held keys would otherwise stay down. Regaining the focus does not
                    // restore them.
                    ReleaseAllKeys();
                    return true;
                case SDL_WINDOWEVENT_ENTER: FState.MouseInScreen = true; return true;
                case SDL_WINDOWEVENT_LEAVE: FState.MouseInScreen = false; return true;
                default: return false;
            }
        default: return false;
    }
}

void TInputStateTracker::Replay(const TInputEvent& event) {
    SDL_Event e;
    // Fields that a case below does not set read as zero. A kind matching no case leaves type 0,
    // which HandleSdlEvent ignores.
    std::memset(&e, 0, sizeof e);
    using K = TInputEvent::TKind;
    switch (event.Kind) {
        case K::KeyDown:
        case K::KeyUp:
            e.type = event.Kind == K::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = event.Kind == K::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            // A code with no SDL key gives keycode 0, which maps back to no virtual key, so the
            // replay changes nothing.
            e.key.keysym.sym = SdlKeycodeFromVirtualKey(event.Code);
            break;
        case K::MouseMove:
            e.type = SDL_MOUSEMOTION;
            // Fractions are cut off, as SDL events carry whole pixels: 12.7 is replayed as 12.
            e.motion.x = int32_t(event.X);
            e.motion.y = int32_t(event.Y);
            // Relative motion is measured from the position before this event, so it must be taken
            // before HandleSdlEvent overwrites MouseX and MouseY.
            e.motion.xrel = e.motion.x - int32_t(FState.MouseX);
            e.motion.yrel = e.motion.y - int32_t(FState.MouseY);
            break;
        case K::ButtonDown:
        case K::ButtonUp:
            e.type = event.Kind == K::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SdlButton(event.Code);
            e.button.state = event.Kind == K::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = int32_t(event.X);
            e.button.y = int32_t(event.Y);
            break;
        case K::Wheel:
            e.type = SDL_MOUSEWHEEL;
            e.wheel.y = event.Notches;
            // The normal direction keeps the recorded sign: Notches of -2 lowers WheelTotal by
            // twice kWheelDelta.
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            break;
        case K::FocusGained:
        case K::FocusLost:
            e.type = SDL_WINDOWEVENT;
            e.window.event = event.Kind == K::FocusGained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
            break;
    }
    // The event goes straight to the tracker, not through SDL's queue, so the state is up to date
    // on return. A replayed focus loss also releases the keys.
    HandleSdlEvent(&e);
}

}  // namespace platform

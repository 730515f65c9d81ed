/*
 * Turns SDL keyboard and mouse events into Windows-style messages and, in a separate step, writes
 * such a message into a TInputState. The message is the only link between the two steps: the id,
 * virtual key and packed position are all that ApplyMessage sees. Left and right modifiers are
 * folded into the generic key when the message is made, and ApplyMessage marks the left key beside
 * it.
 */
#include "platform/input/InputMessages.h"

#include <SDL.h>

namespace platform {

namespace {

// The key Windows reports for a left or right modifier.
int32_t GenericKey(int32_t vk) {
    switch (vk) {
        case kVkLShift: case kVkRShift: return kVkShift;
        case kVkLControl: case kVkRControl: return kVkControl;
        case kVkLMenu: case kVkRMenu: return kVkMenu;
        default: return vk;
    }
}

// Relies on each button's ids being consecutive: down, up, double click. For the left button that
// is 0x0201, 0x0202 and 0x0203. Returns 0 for other buttons, which the caller takes as no message.
uint32_t ButtonMessage(uint8_t button, bool down, bool doubleClick) {
    uint32_t base;
    switch (button) {
        case SDL_BUTTON_LEFT: base = kMsgLButtonDown; break;
        case SDL_BUTTON_RIGHT: base = kMsgRButtonDown; break;
        case SDL_BUTTON_MIDDLE: base = kMsgMButtonDown; break;
        default: return 0;
    }
    if (!down) return base + 1;
    return doubleClick ? base + 2 : base;
}

}  // namespace

bool MessageFromSdlEvent(const void* sdlEvent, TAppMessage& out) {
    if (!sdlEvent) return false;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int32_t vk = GenericKey(VirtualKeyFromSdlKeycode(e.key.keysym.sym));
            if (vk <= 0 || vk > 255) return false;
            const bool down = e.type == SDL_KEYDOWN;
            const uint16_t mod = e.key.keysym.mod;
            // Alt itself is tested by key, so its release counts as a system key even when the
            // modifier bits no longer show Alt. Ctrl with Alt gives plain key messages.
            const bool sys = vk == kVkMenu || ((mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0);
            out.Id = sys ? (down ? kMsgSysKeyDown : kMsgSysKeyUp) : (down ? kMsgKeyDown : kMsgKeyUp);
            out.WParam = vk;
            // Bit 30: the key was down before (auto-repeat); bit 31: released.
            out.LParam = intptr_t((e.key.repeat ? 1u << 30 : 0u) | (down ? 0u : 3u << 30) | 1u);
            return true;
        }
        case SDL_MOUSEMOTION:
            out = {kMsgMouseMove, 0, MakePointParam(e.motion.x, e.motion.y)};
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Only the second click is a double click; a third in a row is an ordinary press
            // again.
            const uint32_t id = ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks == 2);
            if (id == 0) return false;
            out = {id, 0, MakePointParam(e.button.x, e.button.y)};
            return true;
        }
        case SDL_MOUSEWHEEL: {
            int32_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // Purely horizontal scrolling has no vertical notches and makes no message.
            if (notches == 0) return false;
            int x = 0, y = 0;
            // The position comes from SDL's current mouse state, not from the wheel event.
            SDL_GetMouseState(&x, &y);
            out = {kMsgMouseWheel, MakeWheelParam(notches * kWheelDelta), MakePointParam(x, y)};
            return true;
        }
        default: return false;
    }
}

void ApplyMessage(TInputState& state, const TAppMessage& m) {
    if (IsKeyMessage(m.Id)) {
        // Checked before the cast, so a large value cannot wrap into the key range.
        if (m.WParam < 0 || m.WParam > 255) return;
        const int32_t vk = int32_t(m.WParam);
        const bool down = m.Id == kMsgKeyDown || m.Id == kMsgSysKeyDown;
        state.SetKeyDown(vk, down);
        // The keyboard state keeps the left key beside the generic one.
        if (vk == kVkShift) state.SetKeyDown(kVkLShift, down);
        if (vk == kVkControl) state.SetKeyDown(kVkLControl, down);
        if (vk == kVkMenu) state.SetKeyDown(kVkLMenu, down);
        return;
    }
    if (!IsMouseMessage(m.Id)) return;
    // A wheel message leaves the state as it was, position included.
    if (m.Id != kMsgMouseWheel) {
        state.MouseX = float(PointParamX(m.LParam));
        state.MouseY = float(PointParamY(m.LParam));
    }
    switch (m.Id) {
        case kMsgLButtonDown: case kMsgLButtonDblClk: state.SetKeyDown(kVkLButton, true); break;
        case kMsgLButtonUp: state.SetKeyDown(kVkLButton, false); break;
        case kMsgRButtonDown: case kMsgRButtonDblClk: state.SetKeyDown(kVkRButton, true); break;
        case kMsgRButtonUp: state.SetKeyDown(kVkRButton, false); break;
        case kMsgMButtonDown: case kMsgMButtonDblClk: state.SetKeyDown(kVkMButton, true); break;
        case kMsgMButtonUp: state.SetKeyDown(kVkMButton, false); break;
        default: break;
    }
}

}  // namespace platform

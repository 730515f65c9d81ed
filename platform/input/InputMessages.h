#pragma once
// The window library's keyboard and mouse events as the window messages the game's input
// tables name: message id, wParam (virtual key, button flags or wheel delta) and lParam (mouse
// position, x in the low word, y in the high word), and the keyboard state as it reads while
// such a message is handled.

#include <cstdint>

#include "platform/Application.h"
#include "platform/input/InputState.h"

namespace platform {

enum : uint32_t {
    kMsgSetCursor = 0x0020,
    kMsgPaint = 0x000F,
    kMsgHitTest = 0x0084,
    kMsgKeyDown = 0x0100,
    kMsgKeyUp = 0x0101,
    kMsgSysKeyDown = 0x0104,
    kMsgSysKeyUp = 0x0105,
    kMsgSysCommand = 0x0112,
    kMsgMouseMove = 0x0200,
    kMsgLButtonDown = 0x0201,
    kMsgLButtonUp = 0x0202,
    kMsgLButtonDblClk = 0x0203,
    kMsgRButtonDown = 0x0204,
    kMsgRButtonUp = 0x0205,
    kMsgRButtonDblClk = 0x0206,
    kMsgMButtonDown = 0x0207,
    kMsgMButtonUp = 0x0208,
    kMsgMButtonDblClk = 0x0209,
    kMsgMouseWheel = 0x020A,
};

// System commands (wParam of kMsgSysCommand).
enum : uint32_t {
    kScMinimize = 0xF020,
    kScMaximize = 0xF030,
    kScClose = 0xF060,
    kScKeyMenu = 0xF100,
    kScRestore = 0xF120,
};

inline bool IsKeyMessage(uint32_t id) {
    return id == kMsgKeyDown || id == kMsgKeyUp || id == kMsgSysKeyDown || id == kMsgSysKeyUp;
}
inline bool IsKeyUpMessage(uint32_t id) { return id == kMsgKeyUp || id == kMsgSysKeyUp; }
inline bool IsMouseMessage(uint32_t id) { return id >= kMsgMouseMove && id <= kMsgMouseWheel; }

// x in the low word, y in the high word, each an unsigned 16-bit value.
inline intptr_t MakePointParam(int32_t x, int32_t y) {
    return intptr_t((uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)));
}
inline int32_t PointParamX(intptr_t lParam) { return int32_t(uint32_t(lParam) & 0xFFFF); }
inline int32_t PointParamY(intptr_t lParam) { return int32_t((uint32_t(lParam) >> 16) & 0xFFFF); }
// The signed wheel delta carried in the high word of a wheel message's wParam.
inline int32_t WheelDeltaParam(intptr_t wParam) { return int32_t(int16_t(uint16_t((uint32_t(wParam) >> 16) & 0xFFFF))); }
inline intptr_t MakeWheelParam(int32_t delta) { return intptr_t(uint32_t(uint16_t(int16_t(delta))) << 16); }

// The message of one SDL_Event (kept opaque, as the tracker does). Keys become key messages
// with the generic virtual key (Shift, Ctrl, Alt rather than their left or right key), as
// system-key messages while Alt is held without Ctrl or for Alt itself; buttons, moves and the
// wheel become mouse messages (a second click in a row is a double click). False for an event
// that is no keyboard or mouse message, or a key the game has no code for.
bool MessageFromSdlEvent(const void* sdlEvent, TAppMessage& out);

// The keyboard as it reads while `m` is handled: a key message sets or clears its key (both the
// generic and the left key of a modifier), a button message its button's virtual key; mouse
// messages move the mouse. Other messages change nothing. Keys outside 0 … 255 are ignored.
void ApplyMessage(TInputState& state, const TAppMessage& m);

}  // namespace platform

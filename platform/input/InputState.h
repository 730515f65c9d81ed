#pragma once
// The input state the game reads: the keyboard as 256 key bytes indexed by the virtual-key codes
// the data names (bit 7 set while down, as the Windows keyboard state), the three mouse buttons
// as their virtual keys 1, 2 and 4, the mouse position in back-buffer pixels, the wheel as a
// running total of notches × 120, whether the mouse is over the 2D interface or inside the
// screen, and whether the game window is active. A tracker keeps one such state up to date
// from the window library's events; a snapshot is a plain copy of it.

#include <cstdint>
#include <string>

namespace platform {

// Virtual-key codes (the values of "VirtualKeys.qdl" and of the key tables).
enum : int32_t {
    kVkLButton = 1,
    kVkRButton = 2,
    kVkMButton = 4,
    kVkBack = 8,
    kVkTab = 9,
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkMenu = 18,
    kVkPause = 19,
    kVkCapital = 20,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPrior = 33,
    kVkNext = 34,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkSnapshot = 44,
    kVkInsert = 45,
    kVkDelete = 46,
    kVk0 = 48,  // '0' … '9' are 48 … 57
    kVkA = 65,  // 'A' … 'Z' are 65 … 90
    kVkNumpad0 = 96,  // … 105
    kVkMultiply = 106,
    kVkAdd = 107,
    kVkSubtract = 109,
    kVkDecimal = 110,
    kVkDivide = 111,
    kVkF1 = 112,  // … F12 = 123
    kVkScroll = 145,
    kVkLShift = 160,
    kVkRShift = 161,
    kVkLControl = 162,
    kVkRControl = 163,
    kVkLMenu = 164,
    kVkRMenu = 165,
};

// One wheel notch in the total, as the Windows wheel message counts it.
inline constexpr int32_t kWheelDelta = 120;

struct TInputState {
    uint8_t Keys[256] = {};
    float MouseX = 0, MouseY = 0;
    int32_t WheelTotal = 0;
    bool MouseInInterface2D = false;
    bool MouseInScreen = true;
    bool WindowActive = true;

    // Codes outside 0 … 255 are never down.
    bool IsKeyDown(int32_t vk) const { return vk >= 0 && vk < 256 && (Keys[vk] & 0x80) != 0; }
    void SetKeyDown(int32_t vk, bool down);
    bool IsLeftMouseButtonDown() const { return IsKeyDown(kVkLButton); }
    bool IsRightMouseButtonDown() const { return IsKeyDown(kVkRButton); }
    bool IsMiddleMouseButtonDown() const { return IsKeyDown(kVkMButton); }
    bool IsShiftDown() const { return IsKeyDown(kVkShift); }
    bool IsControlDown() const { return IsKeyDown(kVkControl); }
    bool IsAltDown() const { return IsKeyDown(kVkMenu); }
    bool IsMouseInScene3D() const { return MouseInScreen && !MouseInInterface2D; }
};

// One input event, without the window library's types: what a replayed script or a test sends.
struct TInputEvent {
    enum class TKind : uint8_t { KeyDown, KeyUp, MouseMove, ButtonDown, ButtonUp, Wheel, FocusGained, FocusLost };
    TKind Kind = TKind::MouseMove;
    int32_t Code = 0;  // virtual key (keys and buttons)
    float X = 0, Y = 0;  // mouse position (moves and buttons)
    int32_t Notches = 0;  // wheel: away from the user is positive
};

// The virtual key of a window-library key code (SDL_Keycode); 0 when the game has none for it.
int32_t VirtualKeyFromSdlKeycode(int32_t keycode);
// The key code the window library uses for a virtual key; 0 when none.
int32_t SdlKeycodeFromVirtualKey(int32_t vk);
// Letters, digits, F1 … F12, arrows and a few names ("Left", "Space", "Shift", "Escape", …) to
// virtual keys, letters in any case; 0 when unknown.
int32_t VirtualKeyFromName(const std::string& name);

class TInputStateTracker {
public:
    // Applies one window-library event (an SDL_Event, kept opaque here so the library stays
    // inside the platform layer). False for an event that is not input.
    bool HandleSdlEvent(const void* sdlEvent);
    // The same event made as the window library would deliver it, then handled the same way.
    void Replay(const TInputEvent& event);
    const TInputState& State() const { return FState; }
    TInputState& State() { return FState; }
    // Keys and buttons up (focus lost: their releases go to another window).
    void ReleaseAllKeys();

private:
    TInputState FState;
};

}  // namespace platform

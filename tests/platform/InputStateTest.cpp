/*
 * Replays input events into a TInputStateTracker and reads the resulting keys, buttons, mouse
 * position and wheel total from its state. Further tests check that key names, virtual key codes
 * and SDL keycodes agree with one another. Each state test uses its own tracker, and the order of
 * its events matters, because every event changes the state left by the one before.
 */
#include <gtest/gtest.h>

#include "platform/input/InputState.h"

#include <SDL.h>

using platform::TInputEvent;
using K = platform::TInputEvent::TKind;

TEST(InputState, EventsGiveKeysButtonsMouseAndWheelTotal) {
    platform::TInputStateTracker t;
    t.Replay({K::KeyDown, platform::kVkA});
    t.Replay({K::KeyDown, platform::kVkLeft});
    t.Replay({K::KeyDown, platform::kVkRShift});
    t.Replay({K::ButtonDown, platform::kVkMButton, 30, 40});
    // The last field counts notches, and they add up with their sign: 2 - 1 = 1 notch, so the
    // total is 120.
    t.Replay({K::Wheel, 0, 0, 0, 2});
    t.Replay({K::Wheel, 0, 0, 0, -1});
    const platform::TInputState& s = t.State();
    EXPECT_TRUE(s.IsKeyDown('A'));
    EXPECT_TRUE(s.IsKeyDown(platform::kVkLeft));
    EXPECT_TRUE(s.IsShiftDown());  // either side sets the generic key
    EXPECT_TRUE(s.IsMiddleMouseButtonDown());
    EXPECT_FALSE(s.IsLeftMouseButtonDown());
    EXPECT_EQ(s.MouseX, 30);
    EXPECT_EQ(s.MouseY, 40);
    EXPECT_EQ(s.WheelTotal, 120);  // cumulative, one notch = 120
    // Key codes run from 0 to 255; the values just outside answer as not held.
    EXPECT_FALSE(s.IsKeyDown(-1));
    EXPECT_FALSE(s.IsKeyDown(256));

    t.Replay({K::KeyDown, platform::kVkLShift});
    // Releasing one side must not clear the generic Shift while the other is down.
    t.Replay({K::KeyUp, platform::kVkRShift});
    EXPECT_TRUE(t.State().IsShiftDown());  // the left one is still held
    t.Replay({K::KeyUp, platform::kVkLShift});
    EXPECT_FALSE(t.State().IsShiftDown());
    t.Replay({K::MouseMove, 0, 5, 6});
    EXPECT_EQ(t.State().MouseX, 5);
    t.Replay({K::ButtonUp, platform::kVkMButton, 5, 6});
    EXPECT_FALSE(t.State().IsMiddleMouseButtonDown());
}

TEST(InputState, LosingTheFocusReleasesEveryKeyAndMarksTheWindowInactive) {
    platform::TInputStateTracker t;
    t.Replay({K::KeyDown, platform::kVkUp});
    // A key let go while another window has the focus may never be reported here, so without this
    // release it would seem held for good.
    t.Replay({K::FocusLost});
    EXPECT_FALSE(t.State().WindowActive);
    EXPECT_FALSE(t.State().IsKeyDown(platform::kVkUp));
    t.Replay({K::FocusGained});
    EXPECT_TRUE(t.State().WindowActive);
}

TEST(InputState, KeyNames) {
    EXPECT_EQ(platform::VirtualKeyFromName("z"), 'Z');
    EXPECT_EQ(platform::VirtualKeyFromName("7"), '7');
    EXPECT_EQ(platform::VirtualKeyFromName("Left"), platform::kVkLeft);
    // The function keys follow one another, so F12 is F1 + 11.
    EXPECT_EQ(platform::VirtualKeyFromName("F12"), platform::kVkF1 + 11);
    // Zero stands for an unknown name.
    EXPECT_EQ(platform::VirtualKeyFromName("nothing"), 0);
    // Goes from virtual key to SDL keycode and back, with a sample each of letters, digits,
    // keypad, function and arrow keys.
    for (int vk : {int('A'), int('0'), int(platform::kVkNumpad0 + 3), int(platform::kVkF1), int(platform::kVkDown)})
        EXPECT_EQ(platform::VirtualKeyFromSdlKeycode(platform::SdlKeycodeFromVirtualKey(vk)), vk);
}

// The developer keys the input scripts press: Print Screen (44), Scroll Lock (145), keypad *.
TEST(InputState, ScriptAndWindowKeysOfTheDeveloperCommands) {
    const struct {
        const char* Name;
        SDL_Keycode Sdl;
        int Vk;
    } cases[] = {{"Snapshot", SDLK_PRINTSCREEN, 44}, {"Scroll", SDLK_SCROLLLOCK, 145}, {"Multiply", SDLK_KP_MULTIPLY, 106}};
    // Scripts give names and the window gives SDL keycodes; both must lead to the same virtual
    // key, or a script would not press what a person does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(platform::VirtualKeyFromName(c.Name), c.Vk);
        EXPECT_EQ(platform::VirtualKeyFromSdlKeycode(c.Sdl), c.Vk);
    }
}

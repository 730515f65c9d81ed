#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/input/InputMessages.h"

using namespace platform;

namespace {
SDL_Event KeyEvent(uint32_t type, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}
}  // namespace

// Keys become the messages and generic virtual keys of the input tables; Alt makes system keys
// unless Ctrl is held with it.
TEST(InputMessages, KeysBecomeKeyMessages) {
    struct TCase {
        uint32_t Type;
        SDL_Keycode Sym;
        uint16_t Mod;
        uint32_t Id;
        intptr_t Key;
    } const cases[] = {
        {SDL_KEYDOWN, SDLK_k, KMOD_NONE, kMsgKeyDown, 'K'},
        {SDL_KEYUP, SDLK_k, KMOD_NONE, kMsgKeyUp, 'K'},
        {SDL_KEYDOWN, SDLK_RSHIFT, KMOD_RSHIFT, kMsgKeyDown, kVkShift},
        {SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL, kMsgKeyDown, kVkControl},
        {SDL_KEYDOWN, SDLK_LALT, KMOD_NONE, kMsgSysKeyDown, kVkMenu},
        {SDL_KEYUP, SDLK_LALT, KMOD_NONE, kMsgSysKeyUp, kVkMenu},
        {SDL_KEYDOWN, SDLK_k, KMOD_LALT, kMsgSysKeyDown, 'K'},
        {SDL_KEYUP, SDLK_k, KMOD_LALT, kMsgSysKeyUp, 'K'},
        {SDL_KEYDOWN, SDLK_k, KMOD_LALT | KMOD_LCTRL, kMsgKeyDown, 'K'},
        {SDL_KEYDOWN, SDLK_F9, KMOD_NONE, kMsgKeyDown, 120},
    };
    for (const TCase& c : cases) {
        const SDL_Event e = KeyEvent(c.Type, c.Sym, c.Mod);
        TAppMessage m;
        ASSERT_TRUE(MessageFromSdlEvent(&e, m)) << c.Sym;
        EXPECT_EQ(m.Id, c.Id) << c.Sym;
        EXPECT_EQ(m.WParam, c.Key) << c.Sym;
    }
    const SDL_Event unknown = KeyEvent(SDL_KEYDOWN, SDLK_APPLICATION);
    TAppMessage m;
    EXPECT_FALSE(MessageFromSdlEvent(&unknown, m));
    EXPECT_FALSE(MessageFromSdlEvent(nullptr, m));
}

TEST(InputMessages, MouseEventsCarryTheirPointAndWheelDelta) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.clicks = 1;
    e.button.x = 300;
    e.button.y = 40000;  // beyond a signed 16-bit word: read back unsigned
    TAppMessage m;
    ASSERT_TRUE(MessageFromSdlEvent(&e, m));
    EXPECT_EQ(m.Id, kMsgRButtonDown);
    EXPECT_EQ(PointParamX(m.LParam), 300);
    EXPECT_EQ(PointParamY(m.LParam), 40000);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 2;
    ASSERT_TRUE(MessageFromSdlEvent(&e, m));
    EXPECT_EQ(m.Id, kMsgLButtonDblClk);
    e.type = SDL_MOUSEBUTTONUP;
    ASSERT_TRUE(MessageFromSdlEvent(&e, m));
    EXPECT_EQ(m.Id, kMsgLButtonUp);
    e.button.button = 7;  // a side button the game has no message for
    EXPECT_FALSE(MessageFromSdlEvent(&e, m));

    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = -2;
    ASSERT_TRUE(MessageFromSdlEvent(&w, m));
    EXPECT_EQ(m.Id, kMsgMouseWheel);
    EXPECT_EQ(WheelDeltaParam(m.WParam), -2 * kWheelDelta);
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ASSERT_TRUE(MessageFromSdlEvent(&w, m));
    EXPECT_EQ(WheelDeltaParam(m.WParam), 2 * kWheelDelta);
}

// The keyboard state while a message is handled: generic and left modifier keys together,
// buttons as their virtual keys, nothing outside 0 … 255.
TEST(InputMessages, KeyboardStateFollowsTheMessages) {
    TInputState s;
    ApplyMessage(s, {kMsgKeyDown, kVkShift, 0});
    EXPECT_TRUE(s.IsShiftDown());
    EXPECT_TRUE(s.IsKeyDown(kVkLShift));
    ApplyMessage(s, {kMsgSysKeyDown, kVkMenu, 0});
    EXPECT_TRUE(s.IsAltDown());
    ApplyMessage(s, {kMsgKeyUp, kVkShift, 0});
    EXPECT_FALSE(s.IsShiftDown());
    ApplyMessage(s, {kMsgLButtonDblClk, 0, MakePointParam(12, 34)});
    EXPECT_TRUE(s.IsLeftMouseButtonDown());
    EXPECT_EQ(s.MouseX, 12.0f);
    EXPECT_EQ(s.MouseY, 34.0f);
    ApplyMessage(s, {kMsgLButtonUp, 0, MakePointParam(12, 34)});
    EXPECT_FALSE(s.IsLeftMouseButtonDown());
    const TInputState before = s;
    for (intptr_t bad : {intptr_t(-1), intptr_t(256), intptr_t(1) << 40}) ApplyMessage(s, {kMsgKeyDown, bad, 0});
    EXPECT_EQ(0, std::memcmp(before.Keys, s.Keys, sizeof s.Keys));
}

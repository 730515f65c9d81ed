/*
 * Exercises the path from a key code and its modifier state to a binding, then the enabling rules
 * and the dispatch of key messages. The table is split into five banks of 260 slots (plain, Shift,
 * Ctrl, Alt, Ctrl+Shift), and a binding's slot is the bank offset plus the key code. The tests
 * create bindings in the fixture's Keys, then look them up, read their enabled state or replay
 * messages against them. The table-wide flags DevKeysAllowed and KeysDisabled are shared state
 * that changes the answer of bindings already created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/UiInputFixture.h"

using namespace platform;

using KeyTable = UiInputFixture;

// Alt has a bank of its own but counts only when neither Shift nor Ctrl is held: Shift+Alt gives
// 260 and Ctrl+Alt 520, the same as without Alt.
TEST_F(KeyTable, ModifierOffsets) {
    struct TCase {
        bool Shift, Ctrl, Alt;
        int32_t Offset;
    } const cases[] = {
        {false, false, false, 0},   {true, false, false, 260}, {false, true, false, 520},
        {false, false, true, 780},  {true, true, false, 1040}, {true, false, true, 260},
        {false, true, true, 520},   {true, true, true, 1040},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TXalKeyHandler::GetModifierOffset(c.Shift, c.Ctrl, c.Alt), c.Offset) << c.Shift << c.Ctrl << c.Alt;
}

// Shift+Alt+K finds the Shift slot of K, Ctrl+Shift+Alt+K the Ctrl+Shift slot; F9 never binds;
// keys outside the table find nothing.
TEST_F(KeyTable, FindBindingBySlot) {
    TXalKey* shiftK = TXalKey::Create(Keys, "K: shift", 260 + 'K');
    TXalKey* ctrlShiftK = TXalKey::Create(Keys, "K: ctrl shift", 1040 + 'K');
    TXalKey* altK = TXalKey::Create(Keys, "K: alt", 780 + 'K');
    for (int32_t offset : {0, 260, 520, 780, 1040}) TXalKey::Create(Keys, "F9", offset + TXalKeyHandler::kNeverBoundKey);
    // The argument order here is key, Shift, Alt, Ctrl, while GetModifierOffset takes Shift, Ctrl,
    // Alt. Shift+Alt+K leads to 260 + 75 = 335, the slot of shiftK.
    EXPECT_EQ(Keys->FindBinding('K', true, true, false), shiftK);
    EXPECT_EQ(Keys->FindBinding('K', true, true, true), ctrlShiftK);
    EXPECT_EQ(Keys->FindBinding('K', false, true, false), altK);
    EXPECT_EQ(Keys->FindBinding('K', false, false, false), nullptr);
    for (bool s : {false, true})
        for (bool c : {false, true})
            for (bool a : {false, true}) EXPECT_EQ(Keys->FindBinding(120, s, a, c), nullptr);
    for (int32_t bad : {-1, 256, 1299, 100000}) EXPECT_EQ(Keys->FindBinding(bad, true, true, true), nullptr);
    // Five banks of 260 end at slot 1299, so 1300 is the first index past the table.
    EXPECT_EQ(TXalKey::Create(Keys, "outside", 1300), nullptr);
    EXPECT_EQ(TXalKey::Create(Keys, "outside", -1), nullptr);
}

// Two conditions must both hold: a developer key needs DevKeysAllowed, and while KeysDisabled is
// set a key needs WorksWhileDisabled. Hence devAlways stays off in the middle block, although it
// works while disabled.
TEST_F(KeyTable, DisabledAndDeveloperKeys) {
    TXalKey* game = TXalKey::CreateGameKey('G', nullptr, "G: game");
    TXalKey* always = TXalKey::CreateGameKey('H', nullptr, "H: always");
    always->WorksWhileDisabled = true;
    TXalKey* dev = TXalKey::CreateDevKey('D', nullptr, "D: dev");
    TXalKey* devAlways = TXalKey::CreateIfFree('E', nullptr, "E: dev");
    devAlways->WorksWhileDisabled = true;
    ASSERT_TRUE(game && always && dev && devAlways);
    EXPECT_TRUE(devAlways->DevKey);
    Keys->DevKeysAllowed = false;
    EXPECT_TRUE(game->IsEnabled());
    EXPECT_FALSE(dev->IsEnabled());
    EXPECT_FALSE(devAlways->IsEnabled());
    Keys->KeysDisabled = true;
    EXPECT_FALSE(game->IsEnabled());
    EXPECT_TRUE(always->IsEnabled());
    EXPECT_FALSE(devAlways->IsEnabled());
    Keys->DevKeysAllowed = true;
    EXPECT_FALSE(dev->IsEnabled());
    EXPECT_TRUE(devAlways->IsEnabled());
    Keys->KeysDisabled = false;
    EXPECT_TRUE(dev->IsEnabled());
    EXPECT_EQ(Keys->FindBinding('D', false, false, false), dev);
}

// The create functions keep the first binding of a slot; Create itself replaces it, the
// replaced binding staying alive with the table.
TEST_F(KeyTable, FirstBindingStays) {
    TXalKey* first = TXalKey::CreateGameKey('Q', nullptr, "Q: first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TXalKey::CreateGameKey('Q', nullptr, "Q: second"), nullptr);
    EXPECT_EQ(TXalKey::CreateDevKey('Q', nullptr, "Q: third"), nullptr);
    EXPECT_EQ(TXalKey::CreateIfFree('Q', nullptr, "Q: fourth"), nullptr);
    EXPECT_EQ(Keys->GetSlot('Q'), first);
    // The help text comes before the slot here, whereas the other create functions take the slot
    // first.
    TXalKey* replacing = TXalKey::Create(Keys, "Q: forced", 'Q');
    EXPECT_EQ(Keys->GetSlot('Q'), replacing);
    EXPECT_EQ(first->Help, "Q: first");
}

// Replayed key messages run the bindings with the modifiers of their own snapshot; auto-repeat
// runs the key-down handler again; a released key reaches the cheat codes before its binding.
TEST_F(KeyTable, DispatchRunsHandlers) {
    std::vector<std::string> log;
    auto* cheats = XalNew<TCheatCodeManager>();
    TCheatCodeManager::SetGlobal(cheats);
    TXalKey* k = TXalKey::Create(Keys, "K: test", 'K');
    k->OnKeyDown = [&](TXalKey* sender) { log.push_back(sender == k ? "down" : "?"); };
    // Two presses and one release leave a single K typed, so the cheat codes are fed by the
    // release and not by the presses.
    k->OnKeyUp = [&](TXalKey*) { log.push_back("up typed=" + cheats->Typed()); };
    TXalKey* shiftK = TXalKey::CreateGameKey(260 + 'K', [&](TXalKey*) { log.push_back("shift up"); }, "K: shift");
    ASSERT_NE(shiftK, nullptr);
    TXalKey::Create(Keys, "M: nothing assigned", 'M');
    KeyDown('K');
    KeyDown('K');
    KeyUp('K');
    KeyDown(kVkShift);
    KeyDown('K');
    KeyUp('K');
    KeyUp(kVkShift);
    KeyDown('M');
    KeyUp('M');
    // Codes 300 and -4 are no virtual keys; they must pass through dispatch without reaching a
    // slot or adding to the log.
    Send(kMsgKeyDown, 300);
    Send(kMsgKeyUp, -4);
    Send(kMsgSysKeyDown, TXalKeyHandler::kNeverBoundKey);
    Turn();
    EXPECT_EQ(log, (std::vector<std::string>{"down", "down", "up typed=K", "shift up"}));
    // The global pointer is cleared before the object is freed, so nothing can reach the manager
    // through it afterwards.
    TCheatCodeManager::SetGlobal(nullptr);
    XalFree(cheats);
}

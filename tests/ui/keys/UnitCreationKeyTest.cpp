#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/UiInputFixture.h"
#include "ui/keys/XalKey_For_UnitCreation.h"

using UnitCreationKey = UiInputFixture;

// Shift + the letter calls the creation with the entry; a slot already taken keeps its binding.
TEST_F(UnitCreationKey, BindsShiftLetterOnceAndCreatesItsEntry) {
    std::vector<std::pair<int, int>> created;
    auto record = [&](int f, int i) { created.emplace_back(f, i); };
    TXalKey_For_UnitCreation* key = TXalKey_For_UnitCreation::Create(1, 'F', "Fantassin", 3, record);
    ASSERT_NE(key, nullptr);
    TXalKey* slot = Keys->GetSlot(TXalKeyHandler::kShiftOffset + 'F');
    ASSERT_EQ(slot, key->Key);
    EXPECT_EQ(slot->Help, "F:Fantassin");
    EXPECT_EQ(TXalKey_For_UnitCreation::Create(2, 'F', "Autre", 0, record), nullptr);
    EXPECT_EQ(Keys->GetSlot(TXalKeyHandler::kShiftOffset + 'F'), slot);
    slot->OnKeyDown(slot);
    EXPECT_EQ(created, (std::vector<std::pair<int, int>>{{1, 3}}));
    // Without a creation handler the key does nothing.
    TXalKey_For_UnitCreation* idle = TXalKey_For_UnitCreation::Create(0, 'G', "Rien", 0, nullptr);
    ASSERT_NE(idle, nullptr);
    idle->OnKey();
    EXPECT_EQ(created.size(), 1u);
}

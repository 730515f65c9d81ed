#include <gtest/gtest.h>

#include <set>

#include "effects/EffectsClasses.h"

// Every class the library lists is listed once, and none is both named by data and internal.
TEST(EffectsClasses, ListsHoldEachClassOnce) {
    std::set<TXalClassRef> seen;
    for (TXalClassRef c : EffectsClassList()) EXPECT_TRUE(seen.insert(c).second) << c->ClassName();
    for (TXalClassRef c : EffectsInternalClassList()) EXPECT_TRUE(seen.insert(c).second) << c->ClassName();
    RegisterEffectsClasses();
    RegisterEffectsClasses();
}

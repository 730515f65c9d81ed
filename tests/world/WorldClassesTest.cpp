#include <gtest/gtest.h>

#include <set>

#include "world/WorldClasses.h"

// Every class the library lists is listed once, and none is both named by data and internal.
TEST(WorldClasses, ListsHoldEachClassOnce) {
    std::set<TXalClassRef> seen;
    for (TXalClassRef c : WorldClassList()) EXPECT_TRUE(seen.insert(c).second) << c->ClassName();
    for (TXalClassRef c : WorldInternalClassList()) EXPECT_TRUE(seen.insert(c).second) << c->ClassName();
    RegisterWorldClasses();
    RegisterWorldClasses();
}

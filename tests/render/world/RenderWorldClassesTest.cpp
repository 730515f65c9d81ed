#include <gtest/gtest.h>

#include <set>

#include "render/world/RenderWorldClasses.h"

// Every class the library lists is listed once, and none is both named by data and internal.
TEST(RenderWorldClasses, ListsHoldEachClassOnce) {
    std::set<TXalClassRef> seen;
    for (TXalClassRef c : RenderWorldClassList()) EXPECT_TRUE(seen.insert(c).second) << c->ClassName();
    for (TXalClassRef c : RenderWorldInternalClassList()) EXPECT_TRUE(seen.insert(c).second) << c->ClassName();
    RegisterRenderWorldClasses();
    RegisterRenderWorldClasses();
}

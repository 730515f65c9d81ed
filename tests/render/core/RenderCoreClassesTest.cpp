#include <gtest/gtest.h>

#include <string>

#include "render/core/RenderCoreClasses.h"

// Every class this library declares is sound and, when data may build it, in the class list.
TEST(RenderCoreClasses, ListedAndSound) {
    std::vector<TXalClassRef> ours;
    for (TXalClassRef c : XalAllClasses()) {
        const std::string file = c->Origin().SourceFile;
        if (file.find("render/core/") != std::string::npos && file.find("tests/") == std::string::npos) ours.push_back(c);
    }
    ASSERT_GE(ours.size(), RenderCoreClassList().size());
    std::string problems;
    for (const std::string& p : XalCheckClasses(ours, RenderCoreClassList())) problems += p + "\n";
    EXPECT_EQ(problems, "");
    EXPECT_NO_THROW(RegisterRenderCoreClasses());
}

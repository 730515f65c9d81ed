#include <gtest/gtest.h>

#include <string>

#include "render/world/RenderWorldClasses.h"

// Every decal-support class is sound and, when data may build it, listed.
TEST(DecalClasses, ListedAndSound) {
    std::vector<TXalClassRef> ours;
    for (TXalClassRef c : XalAllClasses()) {
        const std::string file = c->Origin().SourceFile;
        if (file.find("render/world/decals/") != std::string::npos && file.find("tests/") == std::string::npos)
            ours.push_back(c);
    }
    ASSERT_GE(ours.size(), 7u);
    std::string problems;
    for (const std::string& p : XalCheckClasses(ours, RenderWorldClassList())) problems += p + "\n";
    EXPECT_EQ(problems, "");
}

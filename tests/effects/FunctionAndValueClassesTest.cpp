#include <gtest/gtest.h>

#include <string>

#include "effects/EffectsClasses.h"

// Every function-object and value-accessor class is sound and, when data may build it, listed.
TEST(FunctionAndValueClasses, ListedAndSound) {
    std::vector<TXalClassRef> ours;
    for (TXalClassRef c : XalAllClasses()) {
        const std::string file = c->Origin().SourceFile;
        if ((file.find("effects/functions/") != std::string::npos || file.find("effects/values/") != std::string::npos) &&
            file.find("tests/") == std::string::npos)
            ours.push_back(c);
    }
    ASSERT_GE(ours.size(), 56u);
    std::string problems;
    for (const std::string& p : XalCheckClasses(ours, EffectsClassList())) problems += p + "\n";
    EXPECT_EQ(problems, "");
}

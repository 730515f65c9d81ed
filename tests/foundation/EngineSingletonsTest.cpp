/*
 * Checks that CreateEngineSingletons runs the five creator callbacks it is handed in a fixed
 * order, with the collector object, the flags and the logger already reachable from inside the
 * callbacks that look them up. A second call must leave the existing singletons in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CFFlags.h"
#include "foundation/EngineSingletons.h"
#include "foundation/XalGC.h"
#include "foundation/XalLZO.h"
#include "foundation/XalLogger.h"
#include "foundation/XalProfile.h"

namespace {
std::vector<std::string> gSteps;
}

TEST(EngineSingletons, CreatedOnceInOrderWithTheUpperLayersAtTheirPlace) {
    gSteps.clear();
    TEngineSingletonCreators upper;
    upper.DataSources = [] {
        gSteps.push_back("data");
        EXPECT_NE(XalGC_SuperXalObjectInstance(), nullptr);
        EXPECT_NE(CFFlags(), nullptr);
    };
    upper.Parser = [] {
        gSteps.push_back("parser");
        EXPECT_NE(XalLogger(), nullptr);
    };
    upper.Loading = [] { gSteps.push_back("loading"); };
    upper.Saving = [] { gSteps.push_back("saving"); };
    upper.ClassRegistration = [] { gSteps.push_back("classes"); };
    CreateEngineSingletons(upper);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"data", "parser", "loading", "saving", "classes"}));
    EXPECT_TRUE(ProfileCategoriesReady());
    TCFFlags* flags = CFFlags();
    TXalLogger* logger = XalLogger();
    TXalGC* gc = XalGCInstance();
    // Called with no creators this time: the pointers saved above must still be the live
    // singletons, so a repeated call replaces nothing.
    CreateEngineSingletons();
    EXPECT_EQ(CFFlags(), flags);
    EXPECT_EQ(XalLogger(), logger);
    EXPECT_EQ(XalGCInstance(), gc);
    ReleaseXalGCSingletons();
}

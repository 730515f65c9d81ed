#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "foundation/object/EngineSingletons.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/XalLZO.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalProfile.h"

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
    // Another test may already have made some of them: release only the ones made here.
    const bool hadFlags = CFFlags() != nullptr;
    const bool hadLogger = XalLogger() != nullptr;
    const bool hadNonStreamble = NonStreambleClassList() != nullptr;
    const bool hadProfiles = ProfileCategoriesReady();
    CreateEngineSingletons(upper);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"data", "parser", "loading", "saving", "classes"}));
    EXPECT_TRUE(ProfileCategoriesReady());
    TCFFlags* flags = CFFlags();
    TXalLogger* logger = XalLogger();
    TXalGC* gc = XalGCInstance();
    CreateEngineSingletons();
    EXPECT_EQ(CFFlags(), flags);
    EXPECT_EQ(XalLogger(), logger);
    EXPECT_EQ(XalGCInstance(), gc);
    if (!hadNonStreamble) XalFree(NonStreambleClassList());
    if (!hadLogger) XalFree(XalLogger());
    if (!hadFlags) XalFree(CFFlags());
    if (!hadProfiles) DoneProfileCategories();
    ReleaseXalGCSingletons();
}

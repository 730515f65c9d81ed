/*
 * Checks that CreateEngineSingletons calls the creators of the upper layers in a fixed order, at
 * points where certain singletons already exist, and that a second call keeps the objects of the
 * first. The creators record their names in a shared list and look for the earlier singletons
 * themselves. Singletons left by another test are kept.
 */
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
#include "foundation/text/StringNibbleEncoding.h"

namespace {
// Shared at file level because the creator lambdas capture nothing.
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
    upper.Loading = [] {
        gSteps.push_back("loading");
        EXPECT_NE(TStringNibbleEncoding_Identifier::Instance(), nullptr);
    };
    upper.Saving = [] { gSteps.push_back("saving"); };
    upper.ClassRegistration = [] { gSteps.push_back("classes"); };
    // Another test may already have made some of them: release only the ones made here.
    const bool hadFlags = CFFlags() != nullptr;
    const bool hadLogger = XalLogger() != nullptr;
    const bool hadNonStreamble = NonStreambleClassList() != nullptr;
    const bool hadProfiles = ProfileCategoriesReady();
    const bool hadEncoding = TStringNibbleEncoding_Identifier::Instance() != nullptr;
    CreateEngineSingletons(upper);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"data", "parser", "loading", "saving", "classes"}));
    EXPECT_TRUE(ProfileCategoriesReady());
    TCFFlags* flags = CFFlags();
    TXalLogger* logger = XalLogger();
    TXalGC* gc = XalGCInstance();
    TStringNibbleEncoding_Identifier* encoding = TStringNibbleEncoding_Identifier::Instance();
    // Called without upper creators this time; the four pointers saved above must not change.
    CreateEngineSingletons();
    EXPECT_EQ(TStringNibbleEncoding_Identifier::Instance(), encoding);
    EXPECT_EQ(CFFlags(), flags);
    EXPECT_EQ(XalLogger(), logger);
    EXPECT_EQ(XalGCInstance(), gc);
    if (!hadEncoding) XalFree(TStringNibbleEncoding_Identifier::Instance());
    if (!hadNonStreamble) XalFree(NonStreambleClassList());
    if (!hadLogger) XalFree(XalLogger());
    if (!hadFlags) XalFree(CFFlags());
    if (!hadProfiles) DoneProfileCategories();
    // The collectors go last and without a check, after the XalFree calls that may still hand them
    // objects.
    ReleaseXalGCSingletons();
}

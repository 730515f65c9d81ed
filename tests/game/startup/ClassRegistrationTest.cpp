#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include "app/AppClassList.h"
#include "app/settings/XalLigneCommandeQDL.h"
#include "foundation/text/TextCase.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_RegisterClass_SkullRing.h"
#include "qdl/db/QDLBinHelper.h"

namespace {

std::vector<std::string> AllNames() {
    std::vector<std::string> all;
    for (int g = 1; g <= kClassGroupCount; ++g) {
        const auto names = ClassGroupNames(g);
        all.insert(all.end(), names.begin(), names.end());
    }
    return all;
}

std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// A name lost or copied in the long lists would leave a data class unknown or shift a group.
TEST(ClassRegistration, TheFourteenGroupsHoldEveryNameInItsPlace) {
    const std::vector<size_t> sizes = {29, 58, 46, 51, 47, 62, 66, 57, 37, 68, 83, 139, 46, 98};
    for (int g = 1; g <= kClassGroupCount; ++g) EXPECT_EQ(ClassGroupNames(g).size(), sizes[size_t(g - 1)]) << g;
    EXPECT_TRUE(ClassGroupNames(0).empty());
    EXPECT_TRUE(ClassGroupNames(15).empty());
    const auto all = AllNames();
    EXPECT_EQ(all.size(), 887u);
    std::multiset<std::string> counted(all.begin(), all.end());
    std::set<std::string> twice;
    for (const auto& n : counted)
        if (counted.count(n) == 2) twice.insert(n);
    EXPECT_EQ(twice, (std::set<std::string>{"TModeleBoundingBoxSimple_Carac", "TOptionGraphic_General",
                                            "TOptionGraphic_Config", "TOptionGraphic_NiveauDeDetail", "TPlancherInfo",
                                            "TOrder_NewEffetSimultanee", "TDecisionDescriptorArretDeJeu",
                                            "TSoundCanal"}));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 879u);
    EXPECT_EQ(ClassGroupNames(1).front(), "TCameraDynamicProperty");
    EXPECT_EQ(ClassGroupNames(14).back(), "TOrder_NewEffet_ScaleWithAccesseur");
}

TEST(ClassRegistration, EveryBoundNameBuildsInAnyCaseAndRegisteringAgainAddsNothing) {
    // A library's own list may register a name the game's table still waits for (a program run
    // earlier in this process registers the sound classes): the table only must not.
    std::set<std::string> registeredBefore;
    for (const std::string& name : PendingClassNames())
        if (FindRegisteredClass(name)) registeredBefore.insert(name);
    const int bound = RegisterGameClasses();
    const size_t registered = RegisteredClasses().size();
    const auto pending = PendingClassNames();
    const auto all = AllNames();
    const std::set<std::string> distinct(all.begin(), all.end());
    int built = 0;
    int boundDistinct = 0;
    for (const std::string& name : distinct) {
        if (std::find(pending.begin(), pending.end(), name) != pending.end()) {
            if (!registeredBefore.count(name)) {
                EXPECT_EQ(FindRegisteredClass(name), nullptr) << name;
            }
            continue;
        }
        ++boundDistinct;
        SCOPED_TRACE(name);
        ASSERT_NE(FindRegisteredClass(Lower(name)), nullptr);
        EXPECT_EQ(FindRegisteredClass(XalUpperAZ(name)), FindRegisteredClass(name));
        if (!WhyNotCreatable(Lower(name)).empty()) continue;
        TSuperXalObject* o = CreateRegisteredForLoad(Lower(name));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ClassName(), name);
        XalFree(o);
        ++built;
    }
    EXPECT_GT(built, 0);
    EXPECT_EQ(boundDistinct + int(pending.size()), 879);
    EXPECT_GE(bound, boundDistinct);
    // Pending names are listed once, even the ones the lists name twice.
    for (const std::string& name : pending) EXPECT_EQ(std::count(pending.begin(), pending.end(), name), 1) << name;
    EXPECT_EQ(RegisterGameClasses(), bound);
    EXPECT_EQ(RegisteredClasses().size(), registered);
}

bool DefinedByATest(TXalClassRef c) {
    const std::string file = c->Origin().SourceFile;
    return file.find("tests/") != std::string::npos;
}

// This program links every library whole: every descriptor of each is checked, those of the
// framework and the game included.
TEST(ClassRegistration, EveryDescriptorOfEveryLibraryPassesTheRegistryChecks) {
    const std::vector<std::string> problems = ProgramRegistrySelfTest(&DefinedByATest);
    std::string text;
    for (const std::string& p : problems) text += p + "\n";
    EXPECT_TRUE(problems.empty()) << text;

    // The self-test did see the upper libraries' classes.
    const auto& all = XalAllClasses();
    const std::unordered_set<TXalClassRef> enrolled(all.begin(), all.end());
    for (const auto* list : {&AppClassList(), &AppInternalClassList(), &GameClassList(), &GameInternalClassList()})
        for (TXalClassRef c : *list) EXPECT_TRUE(enrolled.count(c)) << c->ClassName();
    // The engine base's list leads with the option file's class, read right after registration.
    EXPECT_EQ(AppClassList().front(), TXalLigneCommandeQDL::StaticClass());
}

}  // namespace

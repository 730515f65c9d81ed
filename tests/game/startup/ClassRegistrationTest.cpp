#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include "app/AppClassList.h"
#include "editor/EditorClasses.h"
#include "effects/EffectsClasses.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "session/SessionClasses.h"
#include "sound/SoundClasses.h"
#include "ui/UiClasses.h"
#include "units/UnitsClasses.h"
#include "world/WorldClasses.h"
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

// A name copied in the long lists would shift a group.
TEST(ClassRegistration, TheFourteenGroupsHoldEveryNameInItsPlace) {
    for (int g = 1; g <= kClassGroupCount; ++g) EXPECT_FALSE(ClassGroupNames(g).empty()) << g;
    EXPECT_TRUE(ClassGroupNames(0).empty());
    EXPECT_TRUE(ClassGroupNames(15).empty());
    const auto all = AllNames();
    std::multiset<std::string> counted(all.begin(), all.end());
    std::set<std::string> twice;
    for (const auto& n : counted)
        if (counted.count(n) == 2) twice.insert(n);
    EXPECT_EQ(twice, (std::set<std::string>{"TModeleBoundingBoxSimple_Carac", "TOptionGraphic_General",
                                            "TOptionGraphic_Config", "TOptionGraphic_NiveauDeDetail", "TPlancherInfo",
                                            "TOrder_NewEffetSimultanee", "TDecisionDescriptorArretDeJeu",
                                            "TSoundCanal"}));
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
    EXPECT_EQ(size_t(boundDistinct) + pending.size(), distinct.size());
    EXPECT_GE(bound, boundDistinct);
    // Pending names are listed once, even the ones the lists name twice.
    for (const std::string& name : pending) EXPECT_EQ(std::count(pending.begin(), pending.end(), name), 1) << name;
    EXPECT_EQ(RegisterGameClasses(), bound);
    EXPECT_EQ(RegisteredClasses().size(), registered);
}

// Edits (letters put in, left out or changed) between two names, at most `limit` + 1 counted.
size_t NameDistance(const std::string& a, const std::string& b, size_t limit) {
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
    std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        row.swap(next);
    }
    return row[b.size()];
}

// The groups are the game's second list of the classes data names, as strings, in the order
// that fixes the network numbers; the libraries keep the first, each its own. A group name that
// no library's class answers is pending; one that misses a library's class by a letter or two is
// a slip of the second list, which would leave the class unknown to data and out of its place.
// Each such pair is named.
TEST(ClassRegistration, NoGroupNameMissesALibrarysClassByALetter) {
    const std::vector<TXalClassRef>* lists[] = {
        &AppClassList(),          &RenderCoreClassList(),   &RenderSceneClassList(),   &WorldClassList(),
        &EffectsClassList(),      &RenderWorldClassList(),  &UnitsClassList(),         &UiClassList(),
        &SoundClassList(),        &SessionClassList(),      &EditorClassList(),        &GameClassList(),
        &AppInternalClassList(),  &RenderCoreInternalClassList(), &RenderSceneInternalClassList(),
        &WorldInternalClassList(), &EffectsInternalClassList(), &RenderWorldInternalClassList(),
        &UnitsInternalClassList(), &UiInternalClassList(),  &SoundInternalClassList(), &SessionInternalClassList(),
        &EditorInternalClassList(), &GameInternalClassList()};
    std::vector<std::string> classes;
    for (TXalClassRef c : DataLanguageClassLists()) classes.push_back(c->ClassName());
    for (const auto* list : lists)
        for (TXalClassRef c : *list) classes.push_back(c->ClassName());
    std::string slips;
    for (const std::string& pending : PendingClassNames())
        for (const std::string& c : classes)
            if (NameDistance(XalUpperAZ(pending), XalUpperAZ(c), 2) <= 2) slips += " " + pending + "~" + c;
    EXPECT_EQ(slips, "") << "group names that miss a class by a letter or two";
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

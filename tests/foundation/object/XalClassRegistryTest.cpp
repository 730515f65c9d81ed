/*
 * Checks the descriptors that the class macros make against the real C++ inheritance. Seed
 * classes, some sound and some with a deliberate mistake, are handed to XalCheckClasses in short
 * explicit lists, so a case meets just the fault it names. The last test starts from live objects
 * instead and asks whether the descriptor an object answers is that of its own C++ type. Enrolment
 * happens before main, so the tests need no set-up of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

// Small throw-away classes, each seeding one fault the registry checks must report.
namespace {

class TSeedRoot : public TSuperXalObject {
    XAL_CLASS(TSeedRoot, TSuperXalObject)
public:
    int32_t FA = 0;
};

class TSeedMid : public TSeedRoot {
    XAL_CLASS(TSeedMid, TSeedRoot)
};

// Wrong base: names its grandparent, which the compile-time check accepts.
class TSeedSkip : public TSeedMid {
    // The descriptor chain goes from TSeedSkip straight to TSeedRoot, while the C++ chain passes
    // through TSeedMid; the report must name that lost link.
    XAL_CLASS(TSeedSkip, TSeedRoot)
};

// Forgot its macro: answers TSeedRoot's descriptor.
class TSeedNoMacro : public TSeedRoot {};

// Its own declaration is right; the fault sits in its parent. TSeedNoMacro has no descriptor that
// could be put in a list, so the check can meet it only through a child such as this one.
class TSeedUnder : public TSeedNoMacro {
    XAL_CLASS(TSeedUnder, TSeedNoMacro)
};

// One name twice (the registry folds the case of a to z).
class TSeedTwin : public TSuperXalObject {
    XAL_CLASS(TSeedTwin, TSuperXalObject)
};
class TSEEDTWIN : public TSuperXalObject {
    XAL_CLASS(TSEEDTWIN, TSuperXalObject)
};

// Left out of the class list on purpose: the internal mark below is what excuses it.
class TSeedInternal : public TSeedRoot {
    XAL_CLASS(TSeedInternal, TSeedRoot)
};

// The pure method makes it abstract, which excuses it from the class list without any mark.
class TSeedAbstract : public TSeedRoot {
    XAL_CLASS(TSeedAbstract, TSeedRoot)
public:
    virtual void Pure() = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSeedRoot)
void TSeedRoot::BindProperties(TPropertyBinder<TSeedRoot>& b) { b.prop("A", &TSeedRoot::FA); }
XAL_IMPLEMENT_CLASS(TSeedMid)
XAL_IMPLEMENT_CLASS(TSeedSkip)
XAL_IMPLEMENT_CLASS(TSeedUnder)
XAL_IMPLEMENT_CLASS(TSeedTwin)
XAL_IMPLEMENT_CLASS(TSEEDTWIN)
XAL_IMPLEMENT_CLASS(TSeedInternal)
XAL_MARK_INTERNAL(TSeedInternal)
XAL_IMPLEMENT_CLASS(TSeedAbstract)

namespace {

TXalClassRef Root() { return TSuperXalObject::StaticClass(); }

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(XalClassRegistry, EveryDeclaredClassIsEnrolledBeforeMain) {
    const auto& all = XalAllClasses();
    // A count of exactly 1 catches both a class that was not enrolled and one enrolled twice.
    for (TXalClassRef c : {Root(), TSeedRoot::StaticClass(), TSeedSkip::StaticClass(), TSEEDTWIN::StaticClass()})
        EXPECT_EQ(std::count(all.begin(), all.end(), c), 1) << c->ClassName();
    EXPECT_EQ(*TSeedMid::StaticClass()->Origin().Type, typeid(TSeedMid));
    EXPECT_EQ(*TSeedMid::StaticClass()->Origin().ParentType, typeid(TSeedRoot));
    // The root of the chain has no parent type, so code that walks upwards must stop at null here.
    EXPECT_EQ(Root()->Origin().ParentType, nullptr);
}

TEST(XalClassRegistry, SeededFaultsAreEachReported) {
    struct TCase {
        const char* what;
        std::vector<TXalClassRef> classes;
        std::vector<TXalClassRef> listed;
        std::vector<const char*> expected;  // one problem line containing each, and no other line
    };
    // Root, base and child with matching chains: the control case, and the one that turns faulty
    // when TSeedMid is dropped from the listed classes.
    const std::vector<TXalClassRef> sound = {Root(), TSeedRoot::StaticClass(), TSeedMid::StaticClass()};
    const std::vector<TCase> cases = {
        {"sound", sound, sound, {}},
        {"wrong base",
         {Root(), TSeedRoot::StaticClass(), TSeedMid::StaticClass(), TSeedSkip::StaticClass()},
         {Root(), TSeedRoot::StaticClass(), TSeedMid::StaticClass(), TSeedSkip::StaticClass()},
         {"TSeedSkip (", "derives from TSeedMid in C++ but its descriptor chain skips it"}},
        {"missing macro",
         {Root(), TSeedRoot::StaticClass(), TSeedUnder::StaticClass()},
         {Root(), TSeedRoot::StaticClass(), TSeedUnder::StaticClass()},
         {"TSeedNoMacro has no descriptor of its own and answers TSeedRoot"}},
        {"duplicate name",
         {Root(), TSeedTwin::StaticClass(), TSEEDTWIN::StaticClass()},
         {Root(), TSeedTwin::StaticClass(), TSEEDTWIN::StaticClass()},
         {"two descriptors named TSEEDTWIN"}},
        {"unlisted", sound, {Root(), TSeedRoot::StaticClass()}, {"TSeedMid (", "is in no class list"}},
        // Internal and abstract classes need no list.
        {"internal and abstract",
         {Root(), TSeedRoot::StaticClass(), TSeedInternal::StaticClass(), TSeedAbstract::StaticClass()},
         {Root(), TSeedRoot::StaticClass()},
         {}},
    };
    for (const TCase& c : cases) {
        const std::vector<std::string> problems = XalCheckClasses(c.classes, c.listed);
        if (c.expected.empty()) {
            EXPECT_TRUE(problems.empty()) << c.what << ":\n" << Joined(problems);
            continue;
        }
        // Asserted rather than expected, because problems[0] is read next. One line exactly also
        // shows that a fault does not set off a second report.
        ASSERT_EQ(problems.size(), 1u) << c.what << ":\n" << Joined(problems);
        for (const char* part : c.expected)
            EXPECT_NE(problems[0].find(part), std::string::npos) << c.what << ": " << problems[0];
    }
}

TEST(XalClassRegistry, UnlistedClassIsSparedOnlyByTheExemption) {
    const std::vector<TXalClassRef> classes = {Root(), TSeedRoot::StaticClass()};
    // The same two lists give one problem without the predicate and none with it, so the predicate
    // alone makes the difference.
    EXPECT_EQ(XalCheckClasses(classes, {Root()}).size(), 1u);
    EXPECT_TRUE(XalCheckClasses(classes, {Root()}, [](TXalClassRef c) { return c == TSeedRoot::StaticClass(); })
                    .empty());
}

TEST(XalClassRegistry, ObjectOfAClassWithoutItsMacroIsCaught) {
    // Created through its descriptor, so object and descriptor agree and the check answers an
    // empty string.
    TSuperXalObject* own = TSeedMid::StaticClass()->Create();
    TSuperXalObject* stray = XalNew<TSeedNoMacro>();
    EXPECT_EQ(XalCheckObjectClass(own), "");
    // The stray inherits GetClassType from TSeedRoot; only a comparison with its C++ type can tell
    // the two classes apart.
    EXPECT_EQ(stray->GetClassType(), TSeedRoot::StaticClass());
    const std::string why = XalCheckObjectClass(stray);
    EXPECT_NE(why.find("TSeedNoMacro"), std::string::npos) << why;
    EXPECT_NE(why.find("answers the descriptor of TSeedRoot"), std::string::npos) << why;
    XalFree(own);
    XalFree(stray);
}

}  // namespace

/*
 * Checks how classes and their properties are numbered, how classes are found and created by name,
 * and whether the descriptors of the registered classes hold together. Numbering is tested on
 * local helpers fed with a small family of classes in a fixed order. The registry tests work on
 * the registered class list and the shared QDLBinHelper(), which last for the whole program. Tests
 * that need certain classes there register them first, and registering a class again changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/object/FoundationClassList.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/XALBObjects.h"

namespace {

struct TVec { float x, y, z; };

// Supplies one extra property after two published ones, so the numbering shows which kind comes
// first.
class TRegBase : public TSuperXalObject {
    XAL_CLASS(TRegBase, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TRegBase> t;
        t.field("Where", TXalExtraKind::Vector, &TRegBase::FWhere);
    }
    int32_t FA = 0;
    float FB = 0;
    TVec FWhere{};
};

// No type info of its own: the ancestor's extras serve it under the same numbers.
class TRegChild : public TRegBase {
    XAL_CLASS(TRegChild, TRegBase)
public:
    std::string FC;
};

// Its own type info: inherited extras first, then its own.
class TRegGrandChild : public TRegChild {
    XAL_CLASS(TRegGrandChild, TRegChild)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TRegGrandChild> t;
        t.field("Facing", TXalExtraKind::Vector, &TRegGrandChild::FFacing);
    }
    TVec FFacing{};
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRegBase)
void TRegBase::BindProperties(TPropertyBinder<TRegBase>& b) {
    // A declares a default, which the registry self test reads back from a fresh instance; the
    // member's initializer has to agree with it.
    b.prop("A", &TRegBase::FA).def(0);
    b.prop("B", &TRegBase::FB);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRegChild)
void TRegChild::BindProperties(TPropertyBinder<TRegChild>& b) { b.prop("C", &TRegChild::FC); }
XAL_IMPLEMENT_CLASS(TRegGrandChild)

namespace {

// Bases come before the classes derived from them. The numbers expected below follow from this
// order.
const std::vector<TXalClassRef> kOrder = {TSuperXalObject::StaticClass(), TRegBase::StaticClass(), TRegChild::StaticClass(),
                                          TRegGrandChild::StaticClass()};

TEST(QDLBinHelper, NumberingFollowsRegistrationOrderAndIsStable) {
    auto* first = XalNew<TQDLBinHelper>();
    auto* second = XalNew<TQDLBinHelper>();
    for (TXalClassRef c : kOrder) first->RegisterClass(c);
    for (TXalClassRef c : kOrder) second->RegisterClass(c);
    // Given to the first helper alone, so the equal counts below show that a repeat takes no
    // number.
    first->RegisterClass(TRegChild::StaticClass());  // again: nothing new

    ASSERT_EQ(first->ClassCount(), 4);
    ASSERT_EQ(first->PropertyCount(), second->PropertyCount());
    for (int i = 0; i < first->ClassCount(); ++i) EXPECT_EQ(first->GetClass(i), second->GetClass(i));
    for (int i = 0; i < first->PropertyCount(); ++i) {
        EXPECT_EQ(first->GetPropertyInfo(i)->Name(), second->GetPropertyInfo(i)->Name());
        EXPECT_EQ(first->IsExtraProperty(i), second->IsExtraProperty(i));
    }
    // A then B with the base, then its extra Where; the child adds only C; the grandchild only Facing.
    std::vector<std::string> names;
    for (int i = 0; i < first->PropertyCount(); ++i) names.push_back(first->GetPropertyInfo(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Where", "C", "Facing"}));
    // Published and extra properties draw their numbers from one sequence: Where has 2 and the
    // published C of the next class has 3.
    EXPECT_TRUE(first->IsExtraProperty(2));
    EXPECT_FALSE(first->IsExtraProperty(3));
    EXPECT_EQ(first->GetClassIndex(TRegGrandChild::StaticClass()), 3);
    // Reached through the child, A keeps the number it got with the base.
    EXPECT_EQ(first->GetPublishedIndex(TRegChild::StaticClass()->FindProperty("A")), 0);
    EXPECT_EQ(first->GetExtraIndex(FindExtraPropertyOfClass(TRegChild::StaticClass(), "where")), 2);
    // TRegGrandChild has type info of its own that lists Where again, yet the number stays that of
    // the base.
    EXPECT_EQ(first->GetExtraIndex(FindExtraPropertyOfClass(TRegGrandChild::StaticClass(), "Where")), 2);
    // An index out of range on either side gives null instead of failing.
    EXPECT_EQ(first->GetClass(99), nullptr);
    EXPECT_EQ(first->GetPropertyInfo(-1), nullptr);
    XalFree(first);
    XalFree(second);
}

TEST(QDLBinHelper, RegistryLooksNamesUpWithoutCaseAndKeepsTheFirst) {
    RegisterClassArray(kOrder);
    RegisterClassForQDL(TRegChild::StaticClass());
    EXPECT_EQ(FindRegisteredClass("tregchild"), TRegChild::StaticClass());
    EXPECT_EQ(FindRegisteredClass("TREGBASE"), TRegBase::StaticClass());
    EXPECT_EQ(FindRegisteredClass("TRegNone"), nullptr);
    int seen = 0;
    for (TXalClassRef c : RegisteredClasses()) seen += c == TRegChild::StaticClass();
    EXPECT_EQ(seen, 1);

    // A different descriptor under a name already taken. It is static, so its address stays valid
    // after the test for whatever kept it.
    static const TXalClass impostor("TRegBase", nullptr, 8, nullptr, nullptr, nullptr);
    RegisterClassForQDL(&impostor);
    EXPECT_EQ(FindRegisteredClass("TRegBase"), TRegBase::StaticClass());

    ASSERT_NE(QDLBinHelper(), nullptr);
    const int idx = QDLBinHelper()->GetClassIndex(TRegChild::StaticClass());
    ASSERT_GE(idx, 0);
    EXPECT_EQ(QDLBinHelper()->GetClass(idx), TRegChild::StaticClass());
    // Refused by the registry, the impostor gets no number either.
    EXPECT_EQ(QDLBinHelper()->GetClassIndex(&impostor), -1);

    EXPECT_EQ(WhyNotCreatable("TRegChild"), "");
    EXPECT_NE(WhyNotCreatable("TNoSuchClass").find("not registered"), std::string::npos);
    EXPECT_THROW(CreateRegisteredForLoad("TNoSuchClass"), EXalClassError);
    // Creation follows the same look-up without case; the object belongs to the caller, who frees
    // it.
    TSuperXalObject* o = CreateRegisteredForLoad("tregchild");
    EXPECT_EQ(o->GetClassType(), TRegChild::StaticClass());
    XalFree(o);
}

TEST(QDLBinHelper, KreatorsAndDataWarnings) {
    TSuperXalObject* k = TSuperXalObject::StaticClass()->Create();
    RegisterWarriorKreator("Archer", k);
    EXPECT_EQ(FindWarriorKreator("archer"), k);
    EXPECT_EQ(FindWarriorKreator("Mage"), nullptr);
    // Registering null under the name comes before the free, so that the registry does not keep a
    // pointer to a released object.
    RegisterWarriorKreator("Archer", nullptr);
    XalFree(k);

    platform::TScopedDialogs dialogs;
    DataWarningUnless(true, "fine");
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    DataWarningUnless(false, "Launcher without particles");
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Last().Text, "Launcher without particles");
    EXPECT_EQ(dialogs.Headless.Last().Icon, platform::TDialogIcon::Warning);
}

// Every registered class: built by name unless abstract, its base registered, no property name
// twice along its chain, its declared defaults read back from a fresh instance.
TEST(QDLRegistrySelfTest, EveryRegisteredClassIsSound) {
    RegisterDataLanguageClasses();
    RegisterClassArray(kOrder);
    ASSERT_FALSE(RegisteredClasses().empty());
    std::set<TXalClassRef> registered(RegisteredClasses().begin(), RegisteredClasses().end());
    for (TXalClassRef c : RegisteredClasses()) {
        SCOPED_TRACE(c->ClassName());
        if (c->ClassParent()) {
            EXPECT_TRUE(registered.count(c->ClassParent())) << "base not registered";
        }
        std::set<std::string> names;
        // Names go in upper case, so two that differ in case alone count as the same. The extras
        // below join the same set and may not repeat a published name.
        for (const TXalPropInfo* p : c->Properties()) EXPECT_TRUE(names.insert(XalUpperAZ(p->Name)).second) << p->Name;
        if (const TXalTypeInfo* t = FindTypeInfo(c)) {
            for (const TXalExtraPropInfo* x : t->Props()) {
                EXPECT_TRUE(names.insert(XalUpperAZ(x->Name)).second) << x->Name;
            }
        }
        EXPECT_GE(QDLBinHelper()->GetClassIndex(c), 0);
        // An abstract class cannot be built, so its check ends with the reason given for that.
        if (c->IsAbstract()) {
            EXPECT_NE(WhyNotCreatable(c->ClassName()).find("abstract"), std::string::npos);
            continue;
        }
        EXPECT_EQ(WhyNotCreatable(c->ClassName()), "");
        // Looked up in upper case to go through the caseless match, e.g. TREGBASE for TRegBase.
        TSuperXalObject* o = FindRegisteredClass(XalUpperAZ(c->ClassName()))->Create();
        EXPECT_EQ(o->GetClassType(), c);
        for (const TXalPropInfo* p : c->Properties()) {
            // Properties without a declared default or an accessor have nothing to compare. Of the
            // rest, ordinals and floats are checked; other kinds pass unread.
            if (!p->HasDefault || !p->Accessor) continue;
            if (p->IsOrdinal()) {
                EXPECT_EQ(p->Accessor->GetOrd(o), p->OrdDefault) << p->Name;
            } else if (p->IsFloat()) {
                EXPECT_FLOAT_EQ(float(p->Accessor->GetFloat(o)), float(p->FloatDefault)) << p->Name;
            }
        }
        XalFree(o);
    }
}

}  // namespace

namespace {

// Classes that only a test program or a fuzz entry defines are never in data.
bool DefinedByATest(TXalClassRef c) {
    // A class is judged by the folder in its source path: this file's own classes match through
    // tests/.
    const std::string file = c->Origin().SourceFile;
    return file.find("tests/") != std::string::npos || file.find("fuzz/") != std::string::npos;
}

TEST(QDLRegistrySelfTest, EveryDescriptorOfBothLibrariesPassesTheRegistryChecks) {
    const std::vector<std::string> problems = RegistrySelfTest(&DefinedByATest);
    std::string text;
    for (const std::string& p : problems) text += p + "\n";
    EXPECT_TRUE(problems.empty()) << text;

    // The checks saw every listed class, so the enrolment before main is complete.
    const auto& all = XalAllClasses();
    const std::set<TXalClassRef> enrolled(all.begin(), all.end());
    for (TXalClassRef c : DataLanguageClassLists()) EXPECT_TRUE(enrolled.count(c)) << c->ClassName();
    for (TXalClassRef c : QDLInternalClassList()) EXPECT_TRUE(enrolled.count(c)) << c->ClassName();
}

TEST(QDLRegistrySelfTest, NodeClassesThatPublishPropertiesAreFoundByName) {
    RegisterDataLanguageClasses();
    for (const char* name : {"TMemDoubletList", "TMemQDLElementFatherLink", "TMemQDLGroupPrototype",
                             "TMemQDLInheritedObject", "TMemQDLNil"}) {
        TXalClassRef c = FindRegisteredClass(name);
        ASSERT_NE(c, nullptr) << name;
        // Exact comparison: the look-up ignores case, but the class keeps its own spelling.
        EXPECT_EQ(c->ClassName(), name);
        EXPECT_GE(QDLBinHelper()->GetClassIndex(c), 0) << name;
    }
}

}  // namespace

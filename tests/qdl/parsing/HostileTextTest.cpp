#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qdl/QDLLoadFixture.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/QDLNesting.h"

namespace {

// A data class whose properties let a text nest: a child object, a list, a string, integers.
class TDeepThing : public TSuperXalObjectFlaged {
    XAL_CLASS(TDeepThing, TSuperXalObjectFlaged)
public:
    void ReleaseResources() override {
        XalFreeAndNil(FItems);
        XalFreeAndNil(FInts);
        TSuperXalObjectFlaged::ReleaseResources();
    }
    int32_t FInt = 0;
    std::string FText;
    TDeepThing* FChild = nullptr;
    TNewList* FItems = nullptr;
    TIntegerList* FInts = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDeepThing)
void TDeepThing::BindProperties(TPropertyBinder<TDeepThing>& b) {
    b.prop("Int", &TDeepThing::FInt);
    b.prop("Text", &TDeepThing::FText);
    b.prop("Child", &TDeepThing::FChild);
    b.prop("Items", &TDeepThing::FItems).owned().items(TXalItemOwnership::Owns);
    b.prop("Ints", &TDeepThing::FInts).owned();
}

namespace {

class HostileTextTest : public QDLLoadFixture {
protected:
    void SetUp() override { SetUpLoad(TDeepThing::StaticClass()); }
    void TearDown() override { TearDownLoad(); }
    TDeepThing* Thing(const std::string& name) { return dynamic_cast<TDeepThing*>(FDb->FindObject(name)); }
};

std::string Repeat(const std::string& s, int n) {
    std::string r;
    r.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Texts nested `levels` deep in one way each (the enclosing object counts as one level).
struct TShape {
    const char* Name;
    std::string (*Text)(int levels);
};

const TShape kShapes[] = {
    {"lists", [](int n) { return "object A : TDeepThing Items = " + Repeat("[", n - 1) + "1" + Repeat("]", n - 1) + " end"; }},
    {"child objects",
     [](int n) {
         std::string t;
         for (int i = 0; i < n; ++i) t += (i ? " Child = object C" : "object C") + std::to_string(i) + " : TDeepThing Int = 1";
         return t + Repeat(" end", n);
     }},
    {"semantic groups",
     [](int n) {
         std::string t;
         for (int i = 0; i < n; ++i) t += "GROUPE_SEMANTIQUE G" + std::to_string(i) + " ";
         return t + "X = 1" + Repeat(" end", n);
     }},
    {"parentheses", [](int n) { return "object A : TDeepThing Int = " + Repeat("(", n - 1) + "1" + Repeat(")", n - 1) + " end"; }},
    {"lists in objects",
     [](int n) {
         std::string t;
         for (int i = 0; i < n / 2; ++i) t += (i ? " Items = [object L" : "object L") + std::to_string(i) + " : TDeepThing";
         return t + Repeat(" end]", n / 2 - 1) + " end";
     }},
    // Operations on names are built rather than folded: a flat sum is a tree that deep.
    {"operations on names",
     [](int n) { return "object B : TDeepThing Int = 2 end object A : TDeepThing Int = B.Int" + Repeat(" + B.Int", n) + " end"; }},
};

TEST_F(HostileTextTest, NestingUpToTheBoundLoadsAndOneMoreLevelIsRefusedWithItsLine) {
    for (const TShape& shape : kShapes) {
        SCOPED_TRACE(shape.Name);
        // At the bound: every recursive walk (parse, build, keep marking, release) copes.
        EXPECT_TRUE(Load(shape.Text(kQDLMaxNesting))) << FMessage;
        TearDownLoad();
        SetUpLoad(TDeepThing::StaticClass());
        // One more: refused, with where.
        std::string text = shape.Text(kQDLMaxNesting + 2);
        text = "\n\n" + text;
        EXPECT_FALSE(Load(text));
        EXPECT_NE(FMessage.find("nesting deeper than"), std::string::npos) << FMessage;
        EXPECT_NE(FMessage.find("line 3"), std::string::npos) << FMessage;
        TearDownLoad();
        SetUpLoad(TDeepThing::StaticClass());
    }
}

TEST_F(HostileTextTest, FarBeyondTheBoundIsRefusedNotACrash) {
    // Deep enough to overflow any recursive walk that did not stop at the bound.
    for (const TShape& shape : kShapes) {
        SCOPED_TRACE(shape.Name);
        EXPECT_FALSE(Load(shape.Text(60000)));
        EXPECT_NE(FMessage.find("nesting deeper than"), std::string::npos) << FMessage;
        TearDownLoad();
        SetUpLoad(TDeepThing::StaticClass());
    }
}

TEST_F(HostileTextTest, ManyClosedBlocksAndTemplateReferencesAddNoLevel) {
    // "template(T)" in a header is a name, not a block; closed blocks give their level back.
    std::string text = "template T : TDeepThing Int = 3 end\n";
    for (int i = 0; i < kQDLMaxNesting + 10; ++i)
        text += "CONST K" + std::to_string(i) + " = [1] end object O" + std::to_string(i) + " : template(T) end\n";
    EXPECT_TRUE(Load(text)) << FMessage;
    ASSERT_NE(Thing("O5"), nullptr);
    EXPECT_EQ(Thing("O5")->FInt, 3);
}

TEST_F(HostileTextTest, LongSumsAndListsBuildTheirValue) {
    // A long flat sum of strings, and a long list: flat, so no depth bound applies.
    const int n = 5000;
    std::string sum = "'a'";
    for (int i = 1; i < n; ++i) sum += " + 'b'";
    std::string ints = "1";
    for (int i = 1; i < n; ++i) ints += "," + std::to_string(i + 1);
    ASSERT_TRUE(Load("object A : TDeepThing Text = " + sum + " Ints = INTEGERLIST[" + ints + "] end")) << FMessage;
    TDeepThing* a = Thing("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FText, "a" + std::string(n - 1, 'b'));
    ASSERT_NE(a->FInts, nullptr);
    ASSERT_EQ(a->FInts->GetCount(), n);
    EXPECT_EQ(a->FInts->GetItem(0), 1);
    EXPECT_EQ(a->FInts->GetItem(n - 1), n);
}

}  // namespace

namespace {

TEST_F(HostileTextTest, AnAnonymousTopLevelObjectIsReleasedOnce) {
    // It is both a loaded and a top-level object; the release must touch it once, alive.
    ASSERT_TRUE(Load("object : TDeepThing Int = 1 end GROUPE_SEMANTIQUE G X = 1 end")) << FMessage;
    ASSERT_EQ(FInstance->LoadedObjects.size(), 1u);
    EXPECT_EQ(std::count(FInstance->TopLevelObjects.begin(), FInstance->TopLevelObjects.end(), FInstance->LoadedObjects[0]), 1);
}

}  // namespace
namespace {

TEST_F(HostileTextTest, AChainOfTemplatesPastTheBoundStopsWithAMessage) {
    // Each template derives from the one before: expanding the last one walks the whole chain.
    const int n = kQDLMaxNesting + 100;
    std::string t = "template T0 : TDeepThing Int = 1 end\n";
    for (int i = 1; i < n; ++i) t += "template T" + std::to_string(i) + " : template(T" + std::to_string(i - 1) + ") end\n";
    t += "object Far : template(T" + std::to_string(n - 1) + ") end\nobject Near : template(T5) end\n";
    EXPECT_TRUE(Load(t)) << FMessage;
    bool told = false;
    for (const std::string& text : Texts()) told = told || text.find("nesting deeper than") != std::string::npos;
    EXPECT_TRUE(told);
    ASSERT_NE(Thing("Near"), nullptr);
    EXPECT_EQ(Thing("Near")->FInt, 1);
}

}  // namespace
namespace {

// A template whose list holds an instance of itself, directly or through another template: the
// item is refused once, with the chain, and the load ends (a list corrector building the item
// again would start the same instance over and over).
TEST_F(HostileTextTest, ATemplateListingAnInstanceOfItselfIsRefusedOnceAndTheLoadEnds) {
    const struct {
        const char* Name;
        const char* Text;
        const char* Message;
        bool FirstItemBuilt;
    } cases[] = {
        {"itself", "template T : TDeepThing Items = [object : Template(T) end] end\nobject X : Template(T) end\n",
         "[Phase mémoire]\rLe template [T] se contient lui-même : T -> T\rL'objet [] n'est pas construit", false},
        {"through another",
         "template T : TDeepThing Int = 1 Items = [object : Template(U) end] end\n"
         "template U : TDeepThing Int = 2 Items = [object : Template(T) end] end\n"
         "object X : Template(T) end\n",
         "[Phase mémoire]\rLe template [T] se contient lui-même : T -> U -> T\rL'objet [] n'est pas construit", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Load(c.Text)) << FMessage;
        EXPECT_TRUE(FInstance->ResolveCorrectors().empty());
        TDeepThing* x = Thing("X");
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->FItems, nullptr);
        ASSERT_EQ(x->FItems->GetCount(), 1);
        EXPECT_EQ(x->FItems->GetItem(0) != nullptr, c.FirstItemBuilt);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.Message);
        TearDownLoad();
        FDialogs.Headless.ClearShown();
        SetUpLoad(TDeepThing::StaticClass());
    }
}

}  // namespace

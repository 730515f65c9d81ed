// Templates outlive the load that read them: a later file, loaded by another instance after the
// first instance is gone, still expands them, and releasing a template takes its whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdl/QDLLoadFixture.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"

namespace {

class TLifeThing : public TSuperXalObject {
    XAL_CLASS(TLifeThing, TSuperXalObject)
public:
    int32_t FN = 0;
    int32_t FColor = 0;
    std::string FText;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TLifeThing)
void TLifeThing::BindProperties(TPropertyBinder<TLifeThing>& b) {
    b.prop("N", &TLifeThing::FN);
    b.prop("Color", &TLifeThing::FColor);
    b.prop("Text", &TLifeThing::FText);
}

namespace {

class TemplateLifetimeTest : public QDLLoadFixture {
protected:
    void SetUp() override { SetUpLoad(TLifeThing::StaticClass()); }
    void TearDown() override {
        for (auto it = FKept.rbegin(); it != FKept.rend(); ++it) XalFree(*it);
        TearDownLoad();
        EXPECT_EQ(TQDLTemplateTable::Global()->GetCount(), 0);
    }

    // Loads `text` with an instance of its own that goes when the load ends, as the loading
    // driver's does; what the text made stays until the test ends.
    void LoadFile(const std::string& text) {
        auto* instance = XalNew<TQDLLoadInstance>();
        std::string message;
        EXPECT_TRUE(LoadQDLText(text, instance, &message)) << message;
        std::vector<TSuperXalObject*> made(instance->LoadedObjects);
        for (TSuperXalObject* o : instance->TopLevelObjects)
            if (dynamic_cast<TMemQDLTemplate*>(o)) made.push_back(o);
        XalFree(instance);
        FKept.insert(FKept.end(), made.begin(), made.end());
    }
    TLifeThing* Thing(const std::string& name) { return dynamic_cast<TLifeThing*>(FDb->FindObject(name)); }
    // Releases the template of `key` now (it leaves the table with its tree).
    void ReleaseTemplate(const std::string& key) {
        TSuperXalObject* t = TQDLTemplateTable::Global()->FindKey(key);
        ASSERT_NE(t, nullptr);
        std::erase(FKept, t);
        XalFree(t);
    }

    std::vector<TSuperXalObject*> FKept;
};

TEST_F(TemplateLifetimeTest, TemplatesOfAnEarlierFileServeTheNext) {
    LoadFile("object P : TLifeThing N = 1 Text = 'proto' end\n"
             "template Unit [K = 4] : TLifeThing N = <K> Text = 'unit' end\n"
             "template Painted [C = 3] : template(Unit) Color = <C> end\n"
             "template FromProto [K = 9] : prototype(P) N = <K> end\n");
    // Two files later, each with its own instance, the trees must still be whole.
    LoadFile("object Filler : TLifeThing N = 2 end");
    LoadFile("object U : Template(Unit) K = 6 end\n"
             "object D : Template(Unit) end\n"
             "object V : Template(Painted) K = 7 end\n"
             "template Deeper : template(Painted) N = 8 end\n"
             "object W : Template(Deeper) C = 5 end\n"
             "object X : Template(FromProto) end\n");
    struct TExpect {
        const char* Name;
        int32_t N, Color;
        const char* Text;
    };
    for (const TExpect& e : {TExpect{"U", 6, 0, "unit"}, TExpect{"D", 4, 0, "unit"}, TExpect{"V", 7, 3, "unit"},
                             TExpect{"W", 8, 5, "unit"}, TExpect{"X", 9, 0, "proto"}}) {
        SCOPED_TRACE(e.Name);
        TLifeThing* t = Thing(e.Name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->FN, e.N);
        EXPECT_EQ(t->FColor, e.Color);
        EXPECT_EQ(t->FText, e.Text);
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();
}

TEST_F(TemplateLifetimeTest, TemplatesOfOneFileGoInAnyOrder) {
    // Both templates share what their file's constant made; the one left must stay whole.
    LoadFile("CONST K = 12 end\n"
             "template A : TLifeThing N = K Text = 'a' end\n"
             "template B [T = 'b'] : TLifeThing N = K Text = <T> end\n");
    ReleaseTemplate("A");
    LoadFile("object Y : Template(B) end");
    ASSERT_NE(Thing("Y"), nullptr);
    EXPECT_EQ(Thing("Y")->FN, 12);
    EXPECT_EQ(Thing("Y")->FText, "b");
    ReleaseTemplate("B");
    EXPECT_EQ(TQDLTemplateTable::Global()->GetCount(), 0);
}

}  // namespace

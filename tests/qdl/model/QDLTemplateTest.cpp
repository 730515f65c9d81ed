/*
 * Loads short QDL texts through the load fixture and checks the objects their templates build:
 * arguments against defaults, base templates, prototypes, namespaces and nested objects. Templates
 * register in one global table keyed by path and sit in the instance's `TopLevelObjects`, while
 * built objects sit in `LoadedObjects`, so a test that reloads the same names must first empty
 * both lists and free what they hold. Two tests skip instance building and call `ExpandArguments`
 * on hand-made lists to look at the element order. Reported errors are read from the headless
 * dialogs and debug lines from a sink that fills `FDebug`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qdl/QDLLoadFixture.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/memory/HeapArena.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

namespace {

// Target class for the template texts, with one property of each kind an expansion has to carry:
// integers, a string, a reference to another object, and two lists the object owns.
class TTemplateThing : public TSuperXalObjectFlaged {
    XAL_CLASS(TTemplateThing, TSuperXalObjectFlaged)
public:
    // Frees the two owned lists before the base class releases its part. `FChild` is left alone:
    // it refers to an object that the tests release through the load instance's lists.
    void ReleaseResources() override {
        XalFreeAndNil(FNames);
        XalFreeAndNil(FInts);
        TSuperXalObjectFlaged::ReleaseResources();
    }
    int32_t FSpeed = 0;
    int32_t FArmor = 0;
    int32_t FColor = 0;
    int32_t FSize = 0;
    int32_t FWeight = 0;
    std::string FText;
    TTemplateThing* FChild = nullptr;
    TNewStringList* FNames = nullptr;
    TIntegerList* FInts = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTemplateThing)
void TTemplateThing::BindProperties(TPropertyBinder<TTemplateThing>& b) {
    b.prop("Speed", &TTemplateThing::FSpeed);
    b.prop("Armor", &TTemplateThing::FArmor);
    b.prop("Color", &TTemplateThing::FColor);
    b.prop("Size", &TTemplateThing::FSize);
    b.prop("Weight", &TTemplateThing::FWeight);
    b.prop("Text", &TTemplateThing::FText);
    b.prop("Child", &TTemplateThing::FChild);
    // `owned()` goes with the frees in `ReleaseResources`: each object needs a list of its own,
    // because two objects sharing one would both free it.
    b.prop("Names", &TTemplateThing::FNames).owned();
    b.prop("Ints", &TTemplateThing::FInts).owned();
}

namespace {

// Adds to the load fixture a capture of debug output and shortcuts to look up objects and
// templates by name.
class QDLTemplateTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TTemplateThing::StaticClass());
        // The sink receives the address of `FDebug` as its context and appends each text to it, so
        // the sink must be taken away before the fixture object dies.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
            },
            &FDebug);
        platform::SetDebugOutputOn(true);
    }
    // Order matters here. The load is torn down first, so the count that follows proves the
    // released templates left the global table; the sink goes last because releasing a template
    // still writes a debug line into `FDebug`.
    void TearDown() override {
        TearDownLoad();
        EXPECT_EQ(Table()->GetCount(), 0);
        platform::SetDebugOutputOn(false);
        platform::SetDebugSink(nullptr, nullptr);
    }

    // Gives null both for an unknown name and for an object of another class, so tests can use a
    // null check to say that nothing was built.
    TTemplateThing* Thing(const std::string& name) { return dynamic_cast<TTemplateThing*>(FDb->FindObject(name)); }
    static TQDLTemplateTable* Table() { return TQDLTemplateTable::Global(); }
    // Takes the full key with its namespace, such as `A/T`; null means the table has no such
    // template.
    static TMemQDLTemplate* Template(const std::string& key) {
        return dynamic_cast<TMemQDLTemplate*>(Table()->FindKey(key));
    }

    std::vector<std::string> FDebug;
};

// One row of the instance table: a text that must define an object called X, and the check run on
// that X.
struct TCase {
    const char* Name;
    const char* Text;  // defines the templates and an object X
    std::function<void(TTemplateThing*)> Check;
};

// Put in front of each case's text, so cases can use T without defining it. Without arguments T
// gives Speed 10 and Armor 5; with `ARMURE = 7` Armor becomes 7 and Speed stays 10.
const char* const kArmure =
    "template T [ARMURE = 5] : TTemplateThing Speed = 10 Armor = <ARMURE> end\n";

// Each row isolates one substitution rule. In the expression row, for instance, N = 4 replaces the
// default 2 before the product is computed, so Speed is 4 * 3 = 12.
TEST_F(QDLTemplateTest, InstancesTakeArgumentsThenDefaults) {
    const std::vector<TCase> cases = {
        {"arguments", "object X : Template(T) ARMURE = 7 Speed = 20 end",
         [](TTemplateThing* x) { EXPECT_EQ(x->FArmor, 7); EXPECT_EQ(x->FSpeed, 20); }},
        {"defaults", "object X : Template(T) end", [](TTemplateThing* x) { EXPECT_EQ(x->FArmor, 5); EXPECT_EQ(x->FSpeed, 10); }},
        {"parameter names ignore case", "object X : Template(t) armure = 3 end",
         [](TTemplateThing* x) { EXPECT_EQ(x->FArmor, 3); }},
        {"own assignments come after the body", "object X : Template(T) Color = 4 Armor = 1 end",
         [](TTemplateThing* x) { EXPECT_EQ(x->FColor, 4); EXPECT_EQ(x->FArmor, 1); }},
        {"reference in any case", "template V [Vitesse] : TTemplateThing Speed = <vitesse> end object X : Template(V) VITESSE = 12 end",
         [](TTemplateThing* x) { EXPECT_EQ(x->FSpeed, 12); }},
        {"reference inside a name",
         "object Unit_Tank : TTemplateThing Speed = 3 end "
         "template R [KIND] : TTemplateThing Child = Unit_<KIND> end object X : Template(R) KIND = Tank end",
         [](TTemplateThing* x) { ASSERT_NE(x->FChild, nullptr); EXPECT_EQ(x->FChild->FSpeed, 3); }},
        {"string list item", "template S [WHO = 'ann'] : TTemplateThing Names = STRINGLIST['<WHO>', 'x'] end "
                             "object X : Template(S) WHO = 'bob' end",
         [](TTemplateThing* x) { ASSERT_TRUE(x->FNames); EXPECT_EQ(x->FNames->GetString(0), "bob"); EXPECT_EQ(x->FNames->GetString(1), "x"); }},
        {"expression operand", "template E [N = 2] : TTemplateThing Speed = <N> * 3 end object X : Template(E) N = 4 end",
         [](TTemplateThing* x) { EXPECT_EQ(x->FSpeed, 12); }},
        {"integer list copied", "template I : TTemplateThing Ints = INTEGERLIST[4, 5] end object X : Template(I) end",
         [](TTemplateThing* x) { ASSERT_TRUE(x->FInts); EXPECT_EQ(x->FInts->GetCount(), 2); }},
        {"instance as a property value", "object X : TTemplateThing Child = object : Template(T) ARMURE = 8 end end",
         [](TTemplateThing* x) { ASSERT_NE(x->FChild, nullptr); EXPECT_EQ(x->FChild->FArmor, 8); EXPECT_EQ(x->FChild->FSpeed, 10); }},
    };
    // The rows share the names T and X, so each pass must end with its objects and templates
    // released; otherwise the next load would meet the definitions of the previous one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Load(std::string(kArmure) + c.Text)) << FMessage;
        TTemplateThing* x = Thing("X");
        ASSERT_NE(x, nullptr);
        c.Check(x);
        // Objects owned by a container are skipped because their container frees them; freeing
        // them here too would release them twice.
        for (TSuperXalObject* o : FInstance->LoadedObjects)
            if (!FInstance->IsOwnedByContainer(o)) XalFree(o);
        FInstance->LoadedObjects.clear();
        // Templates are not among the loaded objects, so they are picked out of the top-level list
        // by type. Both lists are then cleared, which keeps freed pointers away from the next pass
        // and the teardown.
        for (TSuperXalObject* o : FInstance->TopLevelObjects)
            if (dynamic_cast<TMemQDLTemplate*>(o)) XalFree(o);
        FInstance->TopLevelObjects.clear();
    }
    // The streamed `Texts().front()` is evaluated only when the expectation fails, that is when at
    // least one dialog was shown, so it does not read an empty list.
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();
}

// Calls the expansion directly on a hand-built argument list, to see which nodes are copies and
// which values are shared.
TEST_F(QDLTemplateTest, ExpansionPutsTheBodyInFrontAndConsumesArguments) {
    ASSERT_TRUE(Load(kArmure)) << FMessage;
    TMemQDLTemplate* t = Template("T");
    ASSERT_NE(t, nullptr);
    auto* args = XalNew<TNewList>();
    auto* armure = XalNew<TMemQDLElement>();
    armure->Name = "ARMURE";
    armure->Value = XalNew<TMemXALBInteger>();
    static_cast<TMemXALBInteger*>(armure->Value)->FValue = 7;
    // Its value keeps whatever number it was constructed with, since the checks below compare
    // pointers and not numbers.
    auto* speed = XalNew<TMemQDLElement>();
    speed->Name = "Speed";
    speed->Value = XalNew<TMemXALBInteger>();
    args->Add(armure);
    args->Add(speed);
    // The copies join a free list, as while a text loads, and go with it.
    BeginParseCleanup();
    {
        TAdoptIntoParseCleanup adopt;
        t->ExpandArguments(nullptr, args, nullptr, "test");
    }
    // Two elements go in and two come out, but not the same two: ARMURE is used up as a parameter,
    // the Speed argument merges with the body's Speed, and the body's Armor is added.
    ASSERT_EQ(args->GetCount(), 2);
    auto* first = dynamic_cast<TMemQDLElement*>(args->GetItem(0));
    auto* second = dynamic_cast<TMemQDLElement*>(args->GetItem(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Name, "Speed");
    EXPECT_EQ(first->Value, speed->Value);  // taken from the argument, value shared
    EXPECT_NE(first, speed);
    EXPECT_EQ(second->Name, "Armor");
    EXPECT_EQ(second->Value, armure->Value);  // the parameter reference gives the argument's value itself
    // The copies go first and leave the shared values alive. Those values are then freed once each
    // through the hand-built arguments, which the expansion left to the caller.
    EndParseCleanup();
    XalFree(armure->Value);
    XalFree(armure);
    XalFree(speed->Value);
    XalFree(speed);
    XalFree(args);
}

// A path such as `Gun/Armor` in an instance reaches into its own copy of the nested object. X/Gun
// gets Speed 6 from DMG and Armor 9 from the path, while Y/Gun keeps 1 and 2.
TEST_F(QDLTemplateTest, NestedObjectsOfTheBodyAreCopiedAndAddressable) {
    ASSERT_TRUE(Load("template G [DMG = 1] : TTemplateThing\n"
                     "  object Gun : TTemplateThing Speed = <DMG> Armor = 2 end\n"
                     "end\n"
                     "object X : Template(G) DMG = 6 Gun/Armor = 9 end\n"
                     "object Y : Template(G) end\n"))
        << FMessage;
    ASSERT_NE(Thing("X/Gun"), nullptr);
    EXPECT_EQ(Thing("X/Gun")->FSpeed, 6);
    EXPECT_EQ(Thing("X/Gun")->FArmor, 9);
    ASSERT_NE(Thing("Y/Gun"), nullptr);
    EXPECT_NE(Thing("Y/Gun"), Thing("X/Gun"));
    EXPECT_EQ(Thing("Y/Gun")->FSpeed, 1);
    EXPECT_EQ(Thing("Y/Gun")->FArmor, 2);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();
}

// Checks a three-level chain twice: by the objects it builds and by the element order of the
// expanded body.
TEST_F(QDLTemplateTest, DerivedTemplatesPutTheBaseBodyInFront) {
    ASSERT_TRUE(Load("template Base : TTemplateThing Color = 1 Size = 3 end\n"
                     "template Mid : template(Base) Color = 2 Weight = 4 end\n"
                     "template Top [W = 7] : template(Mid) Weight = <W> end\n"))
        << FMessage;
    // A file built from a derived template depends on every template of its chain.
    auto* other = XalNew<TQDLLoadInstance>();
    // Loaded by a second instance, so its dependency packet records just the templates this text
    // uses, although they were defined by the first load.
    ASSERT_TRUE(LoadQDLText("object X : Template(Mid) end object Y : Template(Top) Size = 5 end", other, &FMessage)) << FMessage;
    TNewList* used = other->GetDependencyPacket()->GetTemplates();
    // X brings in Mid and then its base Base. Y adds Top, whose own bases are already listed and
    // are not entered again, hence three entries and not five.
    ASSERT_EQ(used->GetCount(), 3);
    EXPECT_EQ(used->GetItem(0), Template("Mid"));
    EXPECT_EQ(used->GetItem(1), Template("Base"));
    EXPECT_EQ(used->GetItem(2), Template("Top"));
    // Hands the built objects to the fixture's instance before `other` is freed, so they remain
    // listed for release.
    FInstance->LoadedObjects.insert(FInstance->LoadedObjects.end(), other->LoadedObjects.begin(), other->LoadedObjects.end());
    XalFree(other);
    TTemplateThing* x = Thing("X");
    ASSERT_NE(x, nullptr);
    // Mid's Color 2 wins over Base's 1, Size 3 comes through from Base, and Weight 4 is what Mid
    // adds.
    EXPECT_EQ(x->FColor, 2);
    EXPECT_EQ(x->FSize, 3);
    EXPECT_EQ(x->FWeight, 4);
    TTemplateThing* y = Thing("Y");
    ASSERT_NE(y, nullptr);
    // Color still comes from Mid, Size 5 is Y's own assignment over Base's 3, and Weight 7 is the
    // default of W, which replaces Mid's 4.
    EXPECT_EQ(y->FColor, 2);
    EXPECT_EQ(y->FSize, 5);
    EXPECT_EQ(y->FWeight, 7);
    // Top names no class itself; the answer comes from the far end of its chain, where Base names
    // one.
    EXPECT_EQ(Template("Top")->GetClassRef(), TTemplateThing::StaticClass());

    // The expanded body: the base's first, then what each derived level adds.
    auto* args = XalNew<TNewList>();
    BeginParseCleanup();
    {
        TAdoptIntoParseCleanup adopt;
        Template("Mid")->ExpandArguments(nullptr, args, nullptr, "test");
    }
    std::vector<std::string> names;
    for (int i = 0; i < args->GetCount(); ++i) names.push_back(static_cast<TMemQDLElement*>(args->GetItem(i))->Name);
    // Color appears once, in the place Base gave it, although Mid assigns it again; Weight, new in
    // Mid, follows at the end.
    EXPECT_EQ(names, (std::vector<std::string>{"Color", "Size", "Weight"}));
    EndParseCleanup();
    XalFree(args);
}

// Three layers apply in order: the prototype's properties, the template's body, then the
// instance's own assignments. For X, Armor goes from P's 1 to the default 2. P itself must keep
// its 1, so the instances work on copies.
TEST_F(QDLTemplateTest, TemplateWithPrototypeStartsFromItsProperties) {
    ASSERT_TRUE(Load("object P : TTemplateThing Speed = 11 Text = 'proto' Armor = 1 end\n"
                     "template TP [A = 2] : prototype(P) Armor = <A> end\n"
                     "object X : Template(TP) end\n"
                     "object Y : Template(TP) A = 6 Text = 'own' end\n"))
        << FMessage;
    TTemplateThing* x = Thing("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->FSpeed, 11);
    EXPECT_EQ(x->FText, "proto");
    EXPECT_EQ(x->FArmor, 2);
    EXPECT_EQ(Thing("Y")->FArmor, 6);
    EXPECT_EQ(Thing("Y")->FText, "own");
    EXPECT_EQ(Thing("P")->FArmor, 1);
}

// The key carries the namespace, yet an instance in A/B may write plain T: the lookup also tries
// the enclosing namespace A and finds A/T there.
TEST_F(QDLTemplateTest, TemplatesResolveThroughNamespaces) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC A template T : TTemplateThing Speed = 4 end")) << FMessage;
    EXPECT_NE(Template("A/T"), nullptr);
    EXPECT_EQ(Template("A/T")->GetKey(), "A/T");
    ASSERT_TRUE(Load("NAMESPACE PUBLIC A/B object O : Template(T) end")) << FMessage;
    ASSERT_NE(Thing("A/B/O"), nullptr);
    EXPECT_EQ(Thing("A/B/O")->FSpeed, 4);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty()) << Texts().front();
}

// Spreads definition, an unrelated load and use over three parses. The sum in the nested object
// shows that expression trees survive too: 3 + 1 = 4 for X/Part and 8 + 1 = 9 for Y/Part.
TEST_F(QDLTemplateTest, TemplateTreesSurviveTheParseThatReadThem) {
    ASSERT_TRUE(Load("template T [N = 3, L = 'low'] : TTemplateThing Speed = <N> Text = <L>\n"
                     "  object Part : TTemplateThing Armor = <N> + 1 end\n"
                     "end\n"))
        << FMessage;
    // A later file's parse frees its own nodes; the template's must still be whole.
    ASSERT_TRUE(Load("object Filler : TTemplateThing Speed = 1 end")) << FMessage;
    ASSERT_TRUE(Load("object X : Template(T) L = 'high' end object Y : Template(T) N = 8 end")) << FMessage;
    EXPECT_EQ(Thing("X")->FSpeed, 3);
    EXPECT_EQ(Thing("X")->FText, "high");
    EXPECT_EQ(Thing("X/Part")->FArmor, 4);
    EXPECT_EQ(Thing("Y")->FSpeed, 8);
    EXPECT_EQ(Thing("Y")->FText, "low");
    EXPECT_EQ(Thing("Y/Part")->FArmor, 9);
}

// Compares heap use after equal rounds of work, so a node copied for an instance and not released
// would show up as growth.
TEST_F(QDLTemplateTest, InstanceCopiesGoWithTheParseNodes) {
    ASSERT_TRUE(Load("template T [N = 3] : TTemplateThing Speed = <N> Text = 'x'\n"
                     "  object Part : TTemplateThing Armor = <N> + 1 end\n"
                     "end\n"))
        << FMessage;
    // Loading and releasing the same instances again uses no more object memory.
    auto cycle = [&] {
        auto* other = XalNew<TQDLLoadInstance>();
        ASSERT_TRUE(LoadQDLText("object X : Template(T) N = 5 end object Y : Template(T) end", other, &FMessage)) << FMessage;
        EXPECT_EQ(Thing("X/Part")->FArmor, 6);
        // The objects are freed while `other` is still alive, because it is asked which of them a
        // container owns.
        for (TSuperXalObject* o : other->LoadedObjects)
            if (!other->IsOwnedByContainer(o)) XalFree(o);
        XalFree(other);
    };
    // The first round is a warm-up: memory that is allocated once and then kept is already counted
    // in `before`, so the second round must add nothing.
    cycle();
    const size_t before = GetHeapStatistics(1).Allocated;
    cycle();
    EXPECT_EQ(GetHeapStatistics(1).Allocated, before);

    // A text that fails to parse keeps none of its templates.
    auto failed = [&] {
        auto* other = XalNew<TQDLLoadInstance>();
        // The text holds a complete template followed by a lone `object`, so the parse fails after
        // U has been read. The last check of the test confirms that U did not stay in the table.
        EXPECT_FALSE(LoadQDLText("template U [N = 1] : TTemplateThing Speed = <N> end object", other, &FMessage));
        XalFree(other);
    };
    failed();
    const size_t beforeFailed = GetHeapStatistics(1).Allocated;
    failed();
    EXPECT_EQ(GetHeapStatistics(1).Allocated, beforeFailed);
    EXPECT_EQ(Template("U"), nullptr);
}

// Compares written text exactly, including the CR LF line ends. `WriteText` appends to the list it
// is given, hence the `Clear` between the steps.
TEST_F(QDLTemplateTest, TemplateNodesWriteTheirText) {
    ASSERT_TRUE(Load("template T [N = 3] : TTemplateThing Speed = <N> end\n"
                     "template D : template(T) Armor = 1 end\n"))
        << FMessage;
    auto* lines = XalNew<TNewStringList>();
    auto* node = XalNew<TMemQDLObjectWithTemplate>();
    node->SetName("O");
    node->NameOfTemplate = "T";
    node->WriteText(lines);
    EXPECT_EQ(lines->GetText(), "object O :Template(T)\r\nend\r\n");
    lines->Clear();
    Template("T")->WriteText(lines);
    // A template is written with the word `object` and its class; its parameter list is not part
    // of the text, and the reference `<N>` takes a line of its own.
    EXPECT_EQ(lines->GetText(), "object T: TTemplateThing\r\nSpeed = \r\n<N>\r\nend\r\n");
    lines->Clear();
    Table()->Dump(lines);
    EXPECT_NE(lines->IndexOf("Template FullFilename : T"), -1);
    EXPECT_NE(lines->IndexOf("T= "), -1);
    EXPECT_NE(lines->IndexOf("Template FullFilename : D"), -1);
    EXPECT_NE(lines->IndexOf("Armor = 1"), -1);
    XalFree(node);
    XalFree(lines);
}

// A mistake in the data does not fail the load: `Load` still returns true, one dialog reports the
// problem, and the object concerned is not built.
TEST_F(QDLTemplateTest, DataErrorsAreReportedAndBuildNothing) {
    // An empty `Messages` means the full wording is not compared; the dialog then only has to
    // begin with the prefix that names template D.
    struct TErr {
        const char* Name;
        const char* Text;
        std::vector<std::string> Messages;
    };
    const std::vector<TErr> cases = {
        {"missing template", "object X :\n Template(Nowhere) end",
         {"[Phase mémoire]\rFichier [errors.qdl] ligne 2 : Le template [Nowhere] est introuvable "}},
        {"missing base", "template D : template(Gone) end object X : Template(D) end",
         {"[Phase mémoire]\rLe template [Gone] est introuvable \rL'objet [X] n'est pas construit"}},
        {"missing prototype", "template D : prototype(Gone) end object X : Template(D) end",
         {"[Phase mémoire]\rL'objet prototype [Gone] est introuvable dans la BD\rL'objet [X] n'est pas construit"}},
        {"unknown class", "template D : TNoSuchClass end object X : Template(D) end", {}},
        {"loop", "template T1 : template(T2) end template T2 : template(T1) end object X : Template(T1) end",
         {"[Phase mémoire]\rLe template [T1] dérive de lui-même : T1 -> T2 -> T1\rL'objet [X] n'est pas construit"}},
        {"derived from itself", "template T1 : template(T1) end object X : Template(T1) end",
         {"[Phase mémoire]\rLe template [T1] dérive de lui-même : T1 -> T1\rL'objet [X] n'est pas construit"}},
    };
    FInstance->FileName = "errors.qdl";
    for (const TErr& c : cases) {
        SCOPED_TRACE(c.Name);
        // The dialogs pile up over the loads, so they are cleared for each row; the count of one
        // below would otherwise include earlier errors.
        FDialogs.Headless.ClearShown();
        FDebug.clear();
        ASSERT_TRUE(Load(c.Text)) << FMessage;
        EXPECT_EQ(FDb->FindObject("X"), nullptr);
        const auto texts = Texts();
        // Exactly one message for each mistake: in the loop row T1 and T2 each derive from the
        // other, but the cycle is reported once, as seen from T1.
        ASSERT_EQ(texts.size(), 1u);
        if (!c.Messages.empty()) EXPECT_EQ(texts[0], c.Messages[0]);
        else EXPECT_EQ(texts[0].rfind("[Phase mémoire]\rLe template [D] : ", 0), 0u) << texts[0];
        // D and T1 are defined again by later rows, so the templates of this row must leave the
        // table first.
        for (TSuperXalObject* o : FInstance->TopLevelObjects)
            if (dynamic_cast<TMemQDLTemplate*>(o)) XalFree(o);
        FInstance->TopLevelObjects.clear();
    }
    // An instance of a template nested in that template's own body (directly or through
    // another) is refused; the outer instance is built without it.
    FDialogs.Headless.ClearShown();
    // Expanding X goes into A, then Inner goes into B, then Back asks for A again while A is still
    // being expanded. The chain is cut there, so X and X/Inner exist and X/Inner/Back does not.
    ASSERT_TRUE(Load("template A : TTemplateThing Speed = 1 object Inner : Template(B) end end\n"
                     "template B : TTemplateThing object Back : Template(A) end end\n"
                     "object X : Template(A) end\n"))
        << FMessage;
    ASSERT_NE(Thing("X"), nullptr);
    EXPECT_EQ(Thing("X")->FSpeed, 1);
    EXPECT_NE(Thing("X/Inner"), nullptr);
    EXPECT_EQ(Thing("X/Inner/Back"), nullptr);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "[Phase mémoire]\rLe template [A] se contient lui-même : A -> B -> A\rL'objet [Back] n'est pas construit");
    Load("object Y : Template(Nowhere) end");
    // A missing template leaves a debug line besides the dialog; the search needs a whole captured
    // line to match.
    EXPECT_NE(std::find(FDebug.begin(), FDebug.end(), "Template Nowhere devrait exister !! (QMR)"), FDebug.end());
    EXPECT_EQ(FDb->FindObject("Y"), nullptr);
}

// Two cases with opposite outcomes: within one document the first definition stays, while across
// loads the newest is the one found.
TEST_F(QDLTemplateTest, DuplicateTemplatesInOneDocument) {
    ASSERT_TRUE(Load("template T : TTemplateThing Speed = 1 end\n"
                     "template t : TTemplateThing Speed = 2 end\n"
                     "object X : Template(T) end\n"))
        << FMessage;
    ASSERT_EQ(Texts().size(), 1u);
    // The keys T and t count as the same, as case is ignored; the message quotes the spelling of
    // the rejected one.
    EXPECT_EQ(Texts()[0], "[Phase mémoire]\rLe template : \"t\" est défini plusieurs fois\"");
    EXPECT_EQ(Thing("X")->FSpeed, 1);
    // The skipped node is no template of the table; it went with the parse's nodes.
    EXPECT_EQ(Table()->GetCount(), 1);
    // The line ends after the blank with no key, unlike the `T` that the release of a registered
    // template writes further down.
    EXPECT_NE(std::find(FDebug.begin(), FDebug.end(), "XalFree TMemQDLTemplate "), FDebug.end());

    // Another file may define it again: the newest wins until it is released.
    FDialogs.Headless.ClearShown();
    ASSERT_TRUE(Load("template T : TTemplateThing Speed = 3 end object Y : Template(T) end")) << FMessage;
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Thing("Y")->FSpeed, 3);
    TMemQDLTemplate* newer = Template("T");
    // The front entry is the older one because the first load listed its template before the
    // second load added another.
    TMemQDLTemplate* older = dynamic_cast<TMemQDLTemplate*>(FInstance->TopLevelObjects.front());
    ASSERT_TRUE(newer && older && newer != older);
    // Releasing the older one takes only its own entry.
    FDebug.clear();
    // Taken off the list before it is freed, so the teardown does not meet a released pointer.
    FInstance->TopLevelObjects.erase(FInstance->TopLevelObjects.begin());
    XalFree(older);
    EXPECT_EQ(Template("T"), newer);
    // Comparing the whole vector also proves that the release wrote a single line, so no second
    // template went along with it.
    EXPECT_EQ(FDebug, std::vector<std::string>{"XalFree TMemQDLTemplate T"});
}

// UI2 begins with the removed name and GUI ends with it, so a plain text match would take them
// too. Only complete path steps may count, which removes UI/T and the deeper UI/A/T.
TEST_F(QDLTemplateTest, RemoveNamespaceTakesWholeSteps) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC UI template T : TTemplateThing end")) << FMessage;
    ASSERT_TRUE(Load("NAMESPACE PUBLIC UI/A template T : TTemplateThing end")) << FMessage;
    ASSERT_TRUE(Load("NAMESPACE PUBLIC UI2 template T : TTemplateThing end")) << FMessage;
    ASSERT_TRUE(Load("NAMESPACE PUBLIC GUI template T : TTemplateThing end")) << FMessage;
    ASSERT_EQ(Table()->GetCount(), 4);
    // Given in lower case on purpose: the namespace is matched without regard to case.
    Table()->RemoveNamespace("ui");
    EXPECT_EQ(Template("UI/T"), nullptr);
    EXPECT_EQ(Template("UI/A/T"), nullptr);
    EXPECT_NE(Template("UI2/T"), nullptr);
    EXPECT_NE(Template("GUI/T"), nullptr);
    // The nodes were not released: they still leave cleanly with their files.
    EXPECT_EQ(FInstance->TopLevelObjects.size(), 4u);
}

// The list property shows the defaults held beside the parameter names as a plain object list,
// with one entry for each parameter in the same order.
TEST_F(QDLTemplateTest, DefaultsTravelThroughTheListView) {
    ASSERT_TRUE(Load("template T [A = 1, B, C = 'c'] : TTemplateThing Speed = <A> Text = <C> end")) << FMessage;
    TMemQDLTemplate* t = Template("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(FindRegisteredClass("TMemQDLTemplateWithTemplate"), TMemQDLTemplateWithTemplate::StaticClass());
    TNewList* view = static_cast<TNewList*>(GetObjPropByName(t, "SpecialNameListWithOptValue_ObjectList"));
    ASSERT_EQ(view->GetCount(), 3);
    // B has no default, and its place is kept as null so that C stays at index 2.
    EXPECT_EQ(view->GetItem(1), nullptr);
    // A view given back to its own template stays valid.
    SetObjPropByName(t, "SpecialNameListWithOptValue_ObjectList", view);
    EXPECT_EQ(view->GetCount(), 3);
    EXPECT_EQ(t->NameListWithOptValue->GetObject(1), nullptr);
    // Writing another list gives the parameters new defaults and releases that list.
    auto* given = XalNew<TNewList>();
    // Entries go to parameters by position: A and B get none, and C receives the integer 1 that
    // was A's default.
    given->Add(nullptr);
    given->Add(nullptr);
    given->Add(view->GetItem(0));
    SetObjPropByName(t, "SpecialNameListWithOptValue_ObjectList", given);
    EXPECT_EQ(t->NameListWithOptValue->GetObject(2), view->GetItem(0));
    ASSERT_TRUE(Load("object X : Template(T) end")) << FMessage;
    EXPECT_EQ(Thing("X")->FSpeed, 0);  // A has no default any more
    EXPECT_EQ(Thing("X")->FText, "");  // C's default is now the integer 1, no string

    // Data may name the class and set the view like any list property: the view the store
    // replaces is released by it, and the template forgets it.
    ASSERT_TRUE(Load("object Raw : TMemQDLTemplate NameListWithOptValue = STRINGLIST['a', 'b'] "
                     "SpecialNameListWithOptValue_ObjectList = [1, 2] end"))
        << FMessage;
    auto* raw = dynamic_cast<TMemQDLTemplate*>(FDb->FindObject("Raw"));
    ASSERT_NE(raw, nullptr);
    // The names come from the string list and the defaults from the view, paired by index, so b at
    // index 1 gets the 2.
    ASSERT_EQ(raw->NameListWithOptValue->GetCount(), 2);
    auto* second = dynamic_cast<TXALBInteger*>(raw->NameListWithOptValue->GetObject(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FValue, 2);
}

}  // namespace

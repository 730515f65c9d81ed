// The property inspector and its editors over objects of two test classes: the properties they
// share edited in both, objects added twice, released while shown or absent, references picked from
// the database by kind, layers kept within 0..9, lists expanded element by element, and owned
// values replaced by copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/EditorClasses.h"
#include "editor/proplist/PropertyEditors.h"
#include "editor/proplist/XalZPropList.h"
#include "effects/EffectsQDLFixture.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/text/NewStringList.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormService.h"
#include "platform/forms/Views.h"
#include "world/units/Camp.h"

namespace {

// Carries one property for each kind of editing the tests need: plain values, a layer number, a
// reference, an owned value, two lists, a nested object and a folder.
class TInspA : public TSuperXalObject {
    XAL_CLASS(TInspA, TSuperXalObject)
public:
    std::string Nom;
    int32_t Count = 0;
    float Scale = 1;
    int32_t EditionCalque = 0;
    double OnlyA = 0;
    TTypeWarrior* Type = nullptr;
    TEffetDescriptor* Effet = nullptr;
    TNewList* Items = nullptr;
    TNewStringList* Strings = nullptr;
    TSuperXalObject* Other = nullptr;
    std::string Objets3DDirectory;
};

// Shares Nom, Count and Type with TInspA; its Scale is of another type.
class TInspB : public TSuperXalObject {
    XAL_CLASS(TInspB, TSuperXalObject)
public:
    std::string Nom;
    int32_t Count = 0;
    double Scale = 1;
    std::string OnlyB;
    TTypeWarrior* Type = nullptr;
};

// Killed, it stays in memory, dead, until the collector releases it.
class TInspK : public TKillableSuperXalObject {
    XAL_CLASS(TInspK, TKillableSuperXalObject)
public:
    int32_t Count = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInspK)
void TInspK::BindProperties(TPropertyBinder<TInspK>& b) { b.prop("Count", &TInspK::Count); }
XAL_MARK_INTERNAL(TInspK)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInspA)
void TInspA::BindProperties(TPropertyBinder<TInspA>& b) {
    // The order of binding is the order of the rows in the grid.
    b.prop("Nom", &TInspA::Nom);
    b.prop("Count", &TInspA::Count);
    b.prop("Scale", &TInspA::Scale);
    b.prop("EditionCalque", &TInspA::EditionCalque);
    b.prop("OnlyA", &TInspA::OnlyA);
    b.prop("Type", &TInspA::Type);
    // Owned means that an edit stores a copy, which is freed with the holder. Type has no such
    // mark, so an edit there stores a pointer to the named object itself.
    b.prop("Effet", &TInspA::Effet).owned();
    // The list belongs to the object but its elements do not: freeing the holder leaves them
    // alive, and the list test frees its own elements.
    b.prop("Items", &TInspA::Items).owned().items(TXalItemOwnership::Refers);
    b.prop("Strings", &TInspA::Strings).owned();
    b.prop("Other", &TInspA::Other);
    b.prop("Objets3DDirectory", &TInspA::Objets3DDirectory);
}
XAL_MARK_INTERNAL(TInspA)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInspB)
void TInspB::BindProperties(TPropertyBinder<TInspB>& b) {
    b.prop("Nom", &TInspB::Nom);
    b.prop("Count", &TInspB::Count);
    b.prop("Scale", &TInspB::Scale);
    b.prop("OnlyB", &TInspB::OnlyB);
    b.prop("Type", &TInspB::Type);
}
XAL_MARK_INTERNAL(TInspB)

namespace {

using platform::forms::TPropertyGrid;
using platform::forms::TPropertyRow;

// Supplies an inspector over a bare grid, one object of each class and the database. The tests
// play the user through the grid's Input calls and change the objects directly to play the rest of
// the program.
class Inspector : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        RegisterEditorClasses();
        RegisterPropertyEditors();
        A = XalNew<TInspA>();
        B = XalNew<TInspB>();
        List = XalNew<TXalZPropList>(&Grid);
    }
    // The inspector goes first because it watches the objects. A test that has already freed A or
    // B leaves the pointer null, so nothing is freed twice. Named objects go after the holders
    // that may refer to them.
    void TearDown() override {
        XalFreeAndNil(List);
        XalFreeAndNil(A);
        XalFreeAndNil(B);
        for (TSuperXalObject* o : NamedObjects) XalFree(o);
        EffectsQDL::TearDown();
    }
    template <class T> T* Named(const std::string& name) {
        T* o = XalNew<T>();
        Db->AddObject(name, o, 1);
        NamedObjects.push_back(o);
        return o;
    }
    static std::vector<std::string> Names(const std::vector<std::unique_ptr<TPropertyRow>>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r->Name);
        return out;
    }
    // A missing path is recorded as a failure and answered with a dummy row, so the test can go
    // on. A refresh can rebuild the rows, so look a row up again afterwards instead of keeping the
    // reference.
    TPropertyRow& Row(const std::string& path) {
        TPropertyRow* r = Grid.FindPath(path);
        EXPECT_NE(r, nullptr) << path;
        static TPropertyRow none("none", nullptr);
        return r ? *r : none;
    }

    TPropertyGrid Grid{"XalZPropList1"};
    TXalZPropList* List = nullptr;
    TInspA* A = nullptr;
    TInspB* B = nullptr;
    std::vector<TSuperXalObject*> NamedObjects;
};

// A property is common when both its name and its type match. An edit is parsed once per row and
// written to both objects, or to neither when the text is refused.
TEST_F(Inspector, TwoClassesShowTheirCommonPropertiesAndAnEditChangesBoth) {
    TTypeWarrior* orc = Named<TTypeWarrior>("TypeWarrior/Orc");
    List->SetObjects({A, B});
    // Scale is a float in one and a double in the other: not common.
    EXPECT_EQ(Names(Grid.Rows()), (std::vector<std::string>{"Nom", "Count", "Type"}));

    EXPECT_TRUE(Grid.InputValue(Row("Count"), "5"));
    EXPECT_TRUE(Grid.InputValue(Row("Nom"), "Arbre"));
    EXPECT_TRUE(Grid.InputValue(Row("Type"), "TypeWarrior/Orc"));
    EXPECT_EQ(A->Count, 5);
    EXPECT_EQ(B->Count, 5);
    EXPECT_EQ(A->Nom, "Arbre");
    EXPECT_EQ(B->Nom, "Arbre");
    EXPECT_EQ(A->Type, orc);
    EXPECT_EQ(B->Type, orc);  // a reference, not a copy
    EXPECT_EQ(Row("Type").Value, "TypeWarrior/Orc");

    // A text that is no integer writes nothing and says why.
    EXPECT_FALSE(Grid.InputValue(Row("Count"), "cinq"));
    EXPECT_EQ(A->Count, 5);
    EXPECT_EQ(B->Count, 5);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("cinq"), std::string::npos);

    // Values changed elsewhere show at the next refresh.
    B->Count = 9;
    A->Count = 8;
    List->Refresh();
    // The two objects now disagree, 8 and 9, and the row shows the value of the first one in the
    // selection.
    EXPECT_EQ(Row("Count").Value, "8");

    // The kinds shown.
    List->SetFilter(1u << unsigned(TXalPropKind::String));
    // The filter is a bit mask over property kinds. Only the string bit is set, so the integer and
    // the reference drop out.
    EXPECT_EQ(Names(Grid.Rows()), (std::vector<std::string>{"Nom"}));
}

TEST_F(Inspector, AnObjectAddedTwiceIsShownOnce) {
    List->AddObject(A);
    const size_t rows = Grid.Rows().size();
    List->AddObject(A);
    EXPECT_EQ(List->Objects().size(), 1u);
    EXPECT_EQ(Grid.Rows().size(), rows);
    // The current object is the last one added, which is why it moves to B below.
    EXPECT_EQ(List->CurrentObject(), A);
    List->AddObject(B);
    EXPECT_EQ(List->CurrentObject(), B);
    EXPECT_EQ(Grid.Rows().size(), 3u);
    List->ClearObjects();
    EXPECT_EQ(List->CurrentObject(), nullptr);
    EXPECT_TRUE(Grid.Rows().empty());
}

// Under the address sanitizer: nothing reads the released objects.
TEST_F(Inspector, AnObjectReleasedWhileShownIsDroppedBeforeItIsReadAgain) {
    List->SetObjects({A, B});
    // Taken before the release on purpose: this is a row the user may still be looking at when the
    // object goes.
    TPropertyRow& count = Row("Count");
    XalFreeAndNil(B);
    // The rows were made for both: the edit is refused, A untouched.
    EXPECT_FALSE(Grid.InputValue(count, "3"));
    // An edit goes to all the objects of the row or to none, so the survivor is not written alone.
    EXPECT_EQ(A->Count, 0);
    List->Refresh();
    EXPECT_EQ(List->Objects(), (std::vector<TSuperXalObject*>{A}));
    // B was the current object, and its release leaves none; A does not take its place.
    EXPECT_EQ(List->CurrentObject(), nullptr);
    // With B gone the common set is A's whole set, so the properties that B lacked come back.
    EXPECT_NE(Grid.FindPath("OnlyA"), nullptr);
    EXPECT_TRUE(Grid.InputValue(Row("Count"), "3"));
    EXPECT_EQ(A->Count, 3);

    // The last one goes too: an empty grid.
    XalFreeAndNil(A);
    List->Refresh();
    EXPECT_TRUE(List->Objects().empty());
    EXPECT_TRUE(Grid.Rows().empty());
}

// One inspector letting an object go must not end another's watch over it.
TEST_F(Inspector, TwoInspectorsOfOneObjectEachSeeItReleased) {
    TPropertyGrid otherGrid{"XalZPropList2"};
    auto* other = XalNew<TXalZPropList>(&otherGrid);
    List->SetObject(A);
    other->SetObject(A);
    // Clearing ends only this inspector's interest in A; the first one must still learn of the
    // release that follows.
    other->ClearObjects();
    XalFreeAndNil(A);
    List->Refresh();
    EXPECT_TRUE(List->Objects().empty());
    XalFree(other);
}

TEST_F(Inspector, AKilledObjectIsDroppedWhileStillInMemory) {
    // Killing hands the object to the collector, so the modes and singletons have to be in place
    // first.
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    auto* killed = XalNew<TInspK>();
    List->SetObjects({A, killed});
    EXPECT_EQ(Names(Grid.Rows()), (std::vector<std::string>{"Count"}));
    killed->Kill();
    EXPECT_FALSE(Grid.InputValue(Row("Count"), "2"));
    // Still readable here, since a killed object stays in memory until a later collector pass. The
    // refusal above therefore rests on its being dead, not on its being gone.
    EXPECT_EQ(killed->Count, 0);
    List->Refresh();
    EXPECT_EQ(List->Objects(), (std::vector<TSuperXalObject*>{A}));
    // These passes release the killed object. The refresh that follows must not touch it, although
    // it was once in the selection.
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    List->Refresh();
    EXPECT_EQ(List->Objects(), (std::vector<TSuperXalObject*>{A}));
    ReleaseXalGCSingletons();
}

TEST_F(Inspector, NestedRowsOfAReplacedValueAreNotReadNorWritten) {
    auto* first = XalNew<TEffetDescriptorAction>();
    auto* second = XalNew<TEffetDescriptorAction>();
    second->Priorite = 4;
    A->Other = first;
    List->SetObject(A);
    // An object without a name in the database is shown by its class in parentheses.
    EXPECT_EQ(Row("Other").Value, "(TEffetDescriptorAction)");
    TPropertyRow& priority = Row("Other.Priorite");
    EXPECT_EQ(priority.Value, "0");
    // The holder takes another value and the first one goes, behind the inspector's back.
    A->Other = second;
    XalFree(first);
    // The row was made for the first value. The holder is alive and its Other is not null, but it
    // is no longer the value this row belongs to, so the row must not be used.
    EXPECT_FALSE(List->RowHolds(priority));
    EXPECT_FALSE(Grid.InputValue(priority, "2"));
    List->Refresh();
    // The refresh rebuilds the nested rows over the second value, whose priority is 4.
    EXPECT_EQ(Row("Other.Priorite").Value, "4");
    EXPECT_TRUE(Grid.InputValue(Row("Other.Priorite"), "2"));
    EXPECT_EQ(second->Priorite, 2);
    // Other is not owned, so the test frees the value itself and clears the pointer first to leave
    // none dangling in A.
    A->Other = nullptr;
    XalFree(second);
}

TEST_F(Inspector, NothingInspectedShowsAnEmptyGrid) {
    TfmNewPropFrm window;
    auto& grid = window.Form().Get<TPropertyGrid>("XalZPropList1");
    window.InspectObject(A);
    EXPECT_FALSE(grid.Rows().empty());
    window.InspectObject(nullptr);
    EXPECT_TRUE(grid.Rows().empty());
    EXPECT_EQ(window.InspectedName(), "");
    window.InspectObjects({});
    EXPECT_TRUE(grid.Rows().empty());
    // The title depends on the call as well as the count: a null object gives an empty name, while
    // an empty set is titled like a set of several. A set of one shows that object's own name.
    EXPECT_EQ(window.InspectedName(), "<Plusieurs objets>");

    TNationalite* named = Named<TNationalite>("Nationalite/Gaule");
    window.InspectObjects({named});
    EXPECT_EQ(window.InspectedName(), "Nationalite/Gaule");
    window.InspectObjects({A, B});
    EXPECT_EQ(window.InspectedName(), "<Plusieurs objets>");
    EXPECT_EQ(Names(grid.Rows()), (std::vector<std::string>{"Nom", "Count", "Type"}));

    List->SetObject(nullptr);
    EXPECT_TRUE(Grid.Rows().empty());
    // A released object shown in the window goes at the next refresh.
    window.InspectObject(A);
    XalFreeAndNil(A);
    window.PropList()->Refresh();
    EXPECT_TRUE(grid.Rows().empty());
}

TEST_F(Inspector, ATypeReferenceOffersTheTypesOfItsNamespaceSorted) {
    Named<TTypeWarrior>("TypeWarrior/Zed");
    Named<TTypeWarrior>("TypeWarrior/alpha");
    Named<TTypeWarrior>("TypeWarrior/Sub/Mid");
    Named<TNationalite>("TypeWarrior/Peuple");  // not a type
    Named<TTypeWarrior>("Autre/Orc");           // another namespace
    List->SetObject(A);
    TPropertyRow& type = Row("Type");
    // The sort ignores case: by character codes "alpha" would come after "Zed". Nested names such
    // as "Sub/Mid" are included, while objects of another class or outside the namespace are left
    // out.
    EXPECT_EQ(type.ValueList, (std::vector<std::string>{"TypeWarrior/alpha", "TypeWarrior/Sub/Mid", "TypeWarrior/Zed"}));
    EXPECT_TRUE(type.ValueListOnly);
    EXPECT_EQ(type.Value, "(valeur à modifier)");
    // The object exists and has the right class, but it is not in the offered list, and the row
    // accepts only what it offers.
    EXPECT_FALSE(Grid.InputValue(type, "Autre/Orc"));
    EXPECT_EQ(A->Type, nullptr);
}

TEST_F(Inspector, AnOwnedEffectTakesACopyOfTheNamedOneAndFreesItsOld) {
    auto* fire = Named<TEffetDescriptorAction>("Effet/Feu");
    fire->Priorite = 6;
    Named<TEffetDescriptorAction>("EffetMap/Carte");
    Named<TEffetDescriptorAction>("Autre/Glace");
    Named<TNationalite>("Effet/PasUnEffet");
    auto* old = XalNew<TEffetDescriptorAction>();
    A->Effet = old;
    TXalReleaseSpy oldSpy(old);
    List->SetObject(A);
    // Two namespaces feed this list, Effet and EffetMap. The other namespace is left out, and so
    // is an object inside Effet that is not an effect.
    EXPECT_EQ(Row("Effet").ValueList, (std::vector<std::string>{"Effet/Feu", "EffetMap/Carte"}));

    EXPECT_TRUE(Grid.InputValue(Row("Effet"), "Effet/Feu"));
    EXPECT_TRUE(oldSpy.Released());
    ASSERT_NE(A->Effet, nullptr);
    // The copy has the class and values of the named effect but is a separate object, so freeing
    // the holder cannot take the database's object with it.
    EXPECT_NE(A->Effet, fire);
    EXPECT_EQ(A->Effet->ClassName(), "TEffetDescriptorAction");
    EXPECT_EQ(A->Effet->Priorite, 6);
    // The holder frees its copy; the named effect stays the database's.
    XalFreeAndNil(A);
    EXPECT_EQ(Db->FindObject("Effet/Feu"), fire);
    EXPECT_EQ(fire->Priorite, 6);
}

TEST_F(Inspector, AnEditorLayerStaysWithinZeroToNine) {
    List->SetObject(A);
    // A number outside 0 to 9 is accepted but stored as 0, not moved to the nearest limit: 12
    // gives 0, not 9. Text that is no number is refused and leaves the stored 5.
    const struct {
        const char* Typed;
        bool Taken;
        int32_t Stored;
    } cases[] = {{"7", true, 7}, {"12", true, 0}, {"9", true, 9}, {"-1", true, 0}, {"sept", false, 0}};
    for (const auto& c : cases) {
        // Starting from 5 tells a refusal, which keeps 5, from an out-of-range number, which
        // becomes 0.
        A->EditionCalque = 5;
        List->Refresh();
        EXPECT_EQ(Grid.InputValue(Row("EditionCalque"), c.Typed), c.Taken) << c.Typed;
        EXPECT_EQ(A->EditionCalque, c.Taken ? c.Stored : 5) << c.Typed;
        // The row shows what was stored rather than what was typed: after "12" it reads "0".
        EXPECT_EQ(Row("EditionCalque").Value, std::to_string(A->EditionCalque)) << c.Typed;
    }
}

TEST_F(Inspector, FloatsRefuseWhatIsNotAFiniteNumber) {
    List->SetObject(A);
    // "1.5x" starts with a valid number, so the whole text has to be read before it is accepted.
    for (const char* bad : {"nan", "inf", "", "1.5x"}) {
        EXPECT_FALSE(Grid.InputValue(Row("Scale"), bad)) << bad;
        EXPECT_EQ(A->Scale, 1.0f) << bad;
    }
    EXPECT_TRUE(Grid.InputValue(Row("Scale"), "2,5"));
    EXPECT_EQ(A->Scale, 2.5f);
}

TEST_F(Inspector, AFolderIsChosenInTheFolderDialog) {
    platform::forms::TScopedForms forms;
    const std::string folder = std::filesystem::temp_directory_path().string();
    A->Objets3DDirectory = "avant";
    List->SetObject(A);
    TPropertyRow& row = Row("Objets3DDirectory");
    // The property is a plain string, but its editor offers a button that opens the folder dialog.
    EXPECT_TRUE(row.Ellipsis);
    // Cancelled: nothing written.
    forms.Headless.Script({"FolderDialog", "Cancel", platform::forms::TModalResult::None, nullptr});
    // The call reports that the button was handled, even when the user cancels and nothing is
    // written.
    EXPECT_TRUE(Grid.InputEllipsis(row));
    EXPECT_EQ(A->Objets3DDirectory, "avant");
    forms.Headless.Script({"FolderDialog", "OK", platform::forms::TModalResult::None,
                           [&](platform::forms::TForm& f) { f.Get<platform::forms::TEdit>("Path").Text = folder; }});
    EXPECT_TRUE(Grid.InputEllipsis(row));
    EXPECT_EQ(A->Objets3DDirectory, folder);
    // The row reference is still valid and already shows the new folder, with no refresh in
    // between.
    EXPECT_EQ(row.Value, folder);
}

TEST_F(Inspector, ListsExpandIntoOneRowPerElement) {
    A->Items = XalNew<TNewList>();
    TNationalite* gaule = Named<TNationalite>("Nationalite/Gaule");
    std::vector<TNationalite*> own;
    for (const char* n : {"Un", "Deux"}) {
        own.push_back(XalNew<TNationalite>());
        own.back()->Nom = n;
    }
    A->Items->AddItem(own[0]);
    A->Items->AddItem(gaule);
    A->Items->AddItem(own[1]);
    A->Strings = XalNew<TNewStringList>();
    A->Strings->Add("un");
    A->Strings->Add("deux");
    List->SetObject(A);

    const TPropertyRow& items = Row("Items");
    int brackets = 0;
    std::vector<std::string> values;
    // Only the rows named "[]" stand for elements, so the list's other rows are passed over.
    for (const auto& r : items.Children())
        if (r->Name == "[]") ++brackets, values.push_back(r->Value);
    EXPECT_EQ(brackets, 3);
    // A named element shows its name followed by its class; an unnamed one shows only the class.
    EXPECT_EQ(values, (std::vector<std::string>{"(TNationalite)", "Nationalite/Gaule (TNationalite)", "(TNationalite)"}));
    EXPECT_EQ(Row("Other").Value, "nil   (TSuperXalObject)");

    // An element's own properties, one level further.
    EXPECT_TRUE(Grid.InputExpand(Row("Items"), true));
    // The element rows all share the name "[]", so the path leads to the first one, which is
    // own[0].
    EXPECT_TRUE(Grid.InputValue(Row("Items.[].Nom"), "Premier"));
    EXPECT_EQ(own[0]->Nom, "Premier");

    // Strings show through string values, and an edit goes back into the list.
    const TPropertyRow& strings = Row("Strings");
    ASSERT_EQ(strings.Children().size(), 2u);
    EXPECT_EQ(strings.Children()[1]->Value, "deux");
    EXPECT_TRUE(Grid.InputValue(*strings.Children()[1], "trois"));
    EXPECT_EQ(A->Strings->GetString(1), "trois");

    // An element taken out of the list: its rows are not read until rebuilt.
    TPropertyRow& second = *Row("Items").Children().back();
    A->Items->Clear();
    // Clearing the list does not free its elements, so own[1] is still alive here. The row is
    // refused because its element has left the list.
    EXPECT_FALSE(List->RowHolds(second));
    List->Refresh();
    for (const auto& r : Row("Items").Children()) EXPECT_NE(r->Name, "[]");
    // The list only referred to these, and they were not put in the database, so the test has to
    // free them.
    for (TNationalite* n : own) XalFree(n);
}

}  // namespace

// The creation panel: the tree of the types that create editable objects, by category and
// classement, the type chosen in it, and a right click creating a tree at the snapped point
// under the mouse as the new selection; the clicks that create nothing; the demo data's types.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/panels/CreationDecors.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "tests/editor/PlacementPanelsFixture.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"

// Builds a tree of unit types, chooses one in it and turns right clicks into decors. A test
// registers its types in the database, calls MakePanel, picks a leaf with Choose, and then sends
// mouse states with Input. The chosen leaf sets the panel's current creator, the point source
// gives the place, and the new decor shows up in the unit list and in the selection. SetUp
// therefore prepares the controls and the point source but leaves the panel itself to MakePanel,
// after the types.
class CreationPanels : public PlacementPanelsFixture {
protected:
    void SetUp() override {
        PlacementPanelsFixture::SetUp();
        auto& group = Tab(0).Add<platform::forms::TGroupBox>("CreationPositionGB", "Position");
        Rg = &TTournamentEditor_CreationPositionGB::BuildControls(group);
        Point = XalNew<TTournamentEditor_CreationPositionGB>(&group, Rg, 680.0f, 2720.0f, SelectionSource());
        TTournamentEditor_CreationDecorsTS::BuildControls(Tab(0));
        Tree = &Form.Get<platform::forms::TTreeView>(TTournamentEditor_CreationDecorsTS::kTreeName);
        Label = &Form.Get<platform::forms::TLabel>(TTournamentEditor_CreationDecorsTS::kLabelName);
        // A leftover text, so that an empty caption after MakePanel proves the panel cleared it.
        Label->Caption = "ancien";
    }
    // The panel goes before the point source it was given, so it never holds a freed one.
    void FreePanels() override {
        XalFreeAndNil(Panel);
        XalFreeAndNil(Point);
    }
    void MakePanel() {
        Panel = XalNew<TTournamentEditor_CreationDecorsTS>(Tree, Label, Point, SelectionSource());
        // In the window's order: the creation panel is listed before its point source.
        Panel->OnEditorShow(nullptr);
        Point->OnEditorShow(nullptr);
    }
    // Makes a type that can create decors: the kreator is what sets it apart from a type with only
    // a name, and the classement decides its branch in the tree. An empty classement is allowed.
    TTypeWarriorDecors* DecorsType(const char* name, const char* classement) {
        auto* t = XalNew<TTypeWarriorDecors>();
        t->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
        t->Classement = classement;
        XalRegisterInQDLDatabase(t, name);
        Owned.push_back(t);
        return t;
    }
    // The tree as indented lines, depth first.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        Tree->ForEach([&](platform::forms::TTreeNode& n) {
            std::string indent;
            // Two spaces for each ancestor: a root has none, and "Decors/Arbre" under Decors and
            // Vegetation gets four.
            for (platform::forms::TTreeNode* p = n.Parent(); p; p = p->Parent()) indent += "  ";
            lines.push_back(indent + n.Text);
        });
        return lines;
    }
    // Looks for a node without children, so a branch with the same text is not taken. If several
    // leaves match, the last one visited wins; if none does, the result is null.
    platform::forms::TTreeNode* Leaf(const std::string& text) const {
        platform::forms::TTreeNode* found = nullptr;
        Tree->ForEach([&](platform::forms::TTreeNode& n) {
            if (n.Text == text && n.Children().empty()) found = &n;
        });
        return found;
    }
    // A failed ASSERT in a helper leaves only the helper, so the test that called it carries on
    // with nothing chosen.
    void Choose(const std::string& leaf) {
        platform::forms::TTreeNode* n = Leaf(leaf);
        ASSERT_NE(n, nullptr) << leaf;
        ASSERT_TRUE(Tree->InputSelect(*n));
    }
    int CountDecors() const {
        int n = 0;
        // Units that are no decors give null in the dynamic_cast and are skipped. Decors that are
        // dying may still be in the list, so they add 0.
        for (TXalListNode* node = GetUnitXalList()->Head(); node; node = node->GetNext())
            if (auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(static_cast<TunitBalise*>(node->GetData())))
                n += d->IsDying() ? 0 : 1;
        return n;
    }

    platform::forms::TRadioGroup* Rg = nullptr;
    platform::forms::TTreeView* Tree = nullptr;
    platform::forms::TLabel* Label = nullptr;
    TTournamentEditor_CreationPositionGB* Point = nullptr;
    TTournamentEditor_CreationDecorsTS* Panel = nullptr;
};

TEST_F(CreationPanels, TheTreeFilesTheCreatorsByCategoryAndClassementInTextOrder) {
    // Registered out of order on purpose: Buisson comes before Arbre here and after it in the
    // expected tree.
    DecorsType("TypeWarrior/Decors/Buisson", "Vegetation");
    DecorsType("TypeWarrior/Decors/Rocher", "");
    DecorsType("TypeWarrior/Decors/Arbre", "Vegetation");
    auto* repere = XalNew<TTypeWarriorVignette>();
    repere->Classement = "Reperes/Bleus";
    XalRegisterInQDLDatabase(repere, "TypeWarrior/Vignette/Repere");
    Owned.push_back(repere);
    // Neither a unit type that creates nothing editable nor a creator outside the unit types.
    XalRegisterInQDLDatabase(Type("WK_UnitBaliseDecorsASE"), "TypeWarrior/Fantassin");
    DecorsType("Ailleurs/Decors/Perdu", "Vegetation");

    MakePanel();
    EXPECT_EQ(Label->Caption, "");
    // Three decors and the vignette; Fantassin and Perdu are left out.
    EXPECT_EQ(Panel->GetCreators()->GetCount(), 4);
    // The category is the part of the name after "TypeWarrior/", and a slash in the classement
    // opens a further level, so "Reperes/Bleus" gives two branches. Rocher has no classement and
    // goes under "zz Non Classé", which the "zz" sorts behind Vegetation.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Decors", "  Vegetation", "    Decors/Arbre", "    Decors/Buisson",
                                                 "  zz Non Classé", "    Decors/Rocher", "Vignette", "  Reperes",
                                                 "    Bleus", "      Vignette/Repere"}));

    Choose("Decors/Arbre");
    EXPECT_EQ(Label->Caption, "Decors/Arbre");
    EXPECT_NE(Panel->GetCurrentCreator(), nullptr);
    // A branch carries no creator.
    ASSERT_TRUE(Tree->InputSelect(*Tree->Roots().front()));
    EXPECT_EQ(Panel->GetCurrentCreator(), nullptr);
    EXPECT_EQ(Label->Caption, "");
}

TEST_F(CreationPanels, ARightClickCreatesATreeAtTheSnappedPointAsTheOnlySelection) {
    TTypeWarriorDecors* arbre = DecorsType("TypeWarrior/Decors/Arbre", "Vegetation");
    MakePanel();
    ASSERT_TRUE(Rg->InputIndex(1));  // centre of a case
    Choose("Decors/Arbre");

    // The button is sent as up first, so that the next line is a fresh press and not a held
    // button.
    Input(100, 100, false);
    Input(100, 100, true);  // the ground at (400, 400)
    ASSERT_EQ(CountDecors(), 1);
    ASSERT_EQ(Selection->GetSelection()->GetCount(), 1);
    auto* tree = dynamic_cast<TUnitBaliseDecorsASE*>(Selection->GetSelection()->GetEditable(0)->GetXalObject());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetUnitType(), arbre);
    TD3DVector at{};
    tree->GetEditPosition(at);
    // The ground point 400 lies in the case from 0 to 680, whose centre is 340; the same goes for
    // y.
    EXPECT_FLOAT_EQ(at.x, 340);
    EXPECT_FLOAT_EQ(at.y, 340);
    EXPECT_FLOAT_EQ(at.z, 600);
    EXPECT_EQ(tree->GetEditPlancher(), Floor());
    TD3DVector v{};
    tree->GetEditOrientation(v);
    EXPECT_NEAR(v.x, 1, 1e-5);
    EXPECT_TRUE(tree->IsEditSelected());

    Input(300, 100, true);  // held: no second tree
    EXPECT_EQ(CountDecors(), 1);
    // Letting go arms the next click: the press that follows creates the second tree.
    Input(300, 100, false);
    Input(300, 100, true);
    EXPECT_EQ(CountDecors(), 2);
    ASSERT_EQ(Selection->GetSelection()->GetCount(), 1) << "the new tree alone is selected";
    EXPECT_NE(Selection->GetSelection()->GetEditable(0)->GetXalObject(), tree);
    EXPECT_FALSE(tree->IsEditSelected());
}

TEST_F(CreationPanels, ClicksThatCreateNothing) {
    DecorsType("TypeWarrior/Decors/Arbre", "Vegetation");
    MakePanel();
    struct Case {
        const char* What;
        bool Chosen;
        int Tab;
        bool Outside;
        bool Hidden;
        float X;
    };
    // Each row spoils one condition and leaves the others good, so a decor appearing points at the
    // check that failed to stop it.
    for (const Case& c : {Case{"no type chosen", false, 0, false, false, 100},
                          Case{"mouse outside the screen", true, 0, true, false, 100},
                          Case{"another tab shown", true, 1, false, false, 100},
                          Case{"editor hidden", true, 0, false, true, 100},
                          Case{"no ground under the mouse", true, 0, false, false, 750}}) {
        SCOPED_TRACE(c.What);
        // Back to the panel's own tab, since the row before may have left another one shown.
        ShowTab(0);
        Tree->SelectOnly(nullptr);
        // Without a choice the tree's change handler is called by hand, so that the panel takes
        // note of the emptied selection.
        if (c.Chosen) Choose("Decors/Arbre");
        else Tree->OnChange(*Tree);
        ShowTab(c.Tab);
        if (c.Hidden) Panel->OnEditorHide(nullptr);
        MouseInfo->Outside = c.Outside;
        Input(c.X, 100, false);
        Input(c.X, 100, true);
        Input(c.X, 100, false);
        // Nothing is removed between rows, so the count covers the earlier rows as well.
        EXPECT_EQ(CountDecors(), 0);
        MouseInfo->Outside = false;
        // Undoes the hiding, otherwise the next row would create nothing for the wrong reason.
        if (c.Hidden) Panel->OnEditorShow(nullptr);
    }
}

TEST_F(CreationPanels, TheDemoDataOffersATreeAndACrateWithoutClassement) {
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/Kardun/DataLight/TypeWarrior/Demo/ObjetsCarte.qdl");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    // The decors' meshes load with their first decor: the types alone are read here.
    Flags->FTextureLazy = true;
    auto* instance = XalNew<TQDLLoadInstance>();
    // The names in the text are read inside this namespace, which puts the types under
    // "TypeWarrior", where the panel looks for creators.
    Db->PushNamespace("TypeWarrior");
    std::string message;
    const bool loaded = LoadQDLText(text.str(), instance, &message);
    // Popped before the result is asserted, so a failed load does not leave the namespace pushed.
    Db->PopNamespace();
    ASSERT_TRUE(loaded) << message;
    // The correctors are resolved before the load notifications go out, and both are done before
    // the panel reads the types.
    instance->ResolveCorrectors();
    instance->SendLoadNotifications();

    MakePanel();
    const std::vector<std::string> lines = Lines();
    // Finds the branch at the second level, then reads on while lines are indented by at least
    // four spaces, that is, while they are still below it. The leaf must sit directly under the
    // branch; one a level deeper does not match.
    auto under = [&](const std::string& branch, const std::string& leaf) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] != "  " + branch) continue;
            for (size_t j = i + 1; j < lines.size() && lines[j].rfind("    ", 0) == 0; ++j)
                if (lines[j] == "    " + leaf) return true;
        }
        return false;
    };
    EXPECT_TRUE(under("Vegetation", "Decors/Arbre"));
    EXPECT_TRUE(under("zz Non Classé", "Decors/Caisse"));
    Choose("Decors/Arbre");
    EXPECT_EQ(Label->Caption, "Decors/Arbre");

    // The loaded text is released through the instance, so this comes before the instance is
    // freed, and after the last use of the types.
    ReleaseLoadedText(instance);
    XalFree(instance);
}

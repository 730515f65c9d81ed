// The selection panel over decors of the flat world: the rows it builds from the selection and
// the highlight, clicks that narrow the selection, names kept up to date, an object dying
// while listed, the names copied, the same-type and select-all items, and the double click.

#include <set>
#include <string>
#include <vector>

#include "editor/panels/SelectionGroupBox.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/movers/CameraMover.h"
#include "tests/editor/EditorPanelsFixture.h"

namespace {

// A camera mover that only records: it keeps the last point PlaceOn was given and the number of
// calls, so a test can tell a mover never asked from one sent to the wrong place.
class TMoverPlacedForTest : public TSuperCameraMover {
public:
    void PlaceOn(const TD3DVector& point) override {
        Placed = point;
        ++Count;
    }
    TD3DVector Placed{};
    int Count = 0;
};

class SelectionPanel : public EditorPanelsFixture {
protected:
    // The order matters: BuildControls has to create the list view and the popup menu before they
    // are looked up by name, and the panel's constructor takes what those lookups found. The four
    // decors come last, once the panel is initialised and shown.
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Camera = XalNew<TSuperCameraNavigatorWithMover>(TD3DVector{2720, -1500, 4000}, TD3DVector{0, 1, -0.8f}, kVecZ,
                                                        1.0f, 30000.0f, 0.8f, Viewport);
        Mover = XalNew<TMoverPlacedForTest>();
        Camera->SetCameraMover(Mover);
        auto& menu = Form.Add<platform::forms::TMainMenu>("MainMenu");
        auto& selection = menu.Add("Selection", "Selection");
        // Both items start disabled, and nothing else in this fixture enables them.
        selection.Add("SelectionnerMemeType", "Selectionner meme type").Enabled = false;
        selection.Add("ToutSelectionner", "Tout Selectionner").Enabled = false;
        Menu = &menu;
        auto& group = Form.Add<platform::forms::TGroupBox>("SelectionGroupBox", "Selection");
        TTournamentEditor_SelectionGroupBox::BuildControls(group);
        View = &Form.Get<platform::forms::TListView>("SelectionListExtView");
        Popup = &Form.Get<platform::forms::TPopupMenu>("SelectionPopupMenu");
        Panel = Keep(XalNew<TTournamentEditor_SelectionGroupBox>(
            &group, View, Camera, Handler, Popup->Find("CopierEditNameItem"), menu.Find("Selection/SelectionnerMemeType"),
            menu.Find("Selection/ToutSelectionner")));
        Panel->Init();
        Panel->OnEditorShow(nullptr);
        // A, C and D are statues and B is the only tree, so "same type" as any statue means three
        // of the four. The names differ because the tests tell rows apart by name.
        A = Named(Decor(Statue, 2000, 2000), "Un");
        B = Named(Decor(Arbre, 3000, 2000), "Deux");
        C = Named(Decor(Statue, 4000, 2000), "Trois");
        D = Named(Decor(Statue, 4000, 3000), "Quatre");
    }
    // The mover is detached before it is freed, so the camera is not left pointing at it, and the
    // camera goes before the viewport it was built with.
    void TearDown() override {
        Camera->SetCameraMover(nullptr);
        XalFree(Mover);
        XalFree(Camera);
        XalFree(Viewport);
        EditorPanelsFixture::TearDown();
    }
    // Hands its argument back, so a decor can be created, named and stored in one expression.
    static TUnitBaliseDecorsASE* Named(TUnitBaliseDecorsASE* d, const char* name) {
        d->SetEditName(name);
        return d;
    }
    // The rows' names, in order, "*" after a row marked in the view.
    std::string Rows() const {
        std::string s;
        for (int i = 0; i < int(View->Items().size()); ++i) {
            if (i) s += " ";
            s += View->Cell(i, 1);
            if (View->Items()[size_t(i)].Selected) s += "*";
        }
        return s;
    }
    // Follows the order of Selected() and carries no marks, so it can be compared with Rows() only
    // where no row is marked. An empty selection gives "".
    std::string SelectedNames() const {
        std::string s;
        for (IIEditable* e : Selected()) s += (s.empty() ? "" : " ") + e->GetEditName();
        return s;
    }
    // The tests count on a batch replacing the previous selection: {A, B} followed by {B} must
    // leave one row. Refresh is called by hand so that the rows are up to date on return.
    void SelectAndHighlight(const std::vector<IIEditable*>& selected, const std::vector<IIEditable*>& highlighted) {
        Handler->BeginBatch();
        for (IIEditable* e : selected) Handler->AddSelected(e);
        for (IIEditable* e : highlighted) Handler->AddHighlight(e);
        Handler->EndBatch();
        Panel->Refresh();
    }
    // Gives -1 when no row has exactly this name. Callers pass the result on unchecked, so the
    // name must be listed at that moment.
    int RowOf(const char* name) const {
        for (int i = 0; i < int(View->Items().size()); ++i)
            if (View->Cell(i, 1) == name) return i;
        return -1;
    }

    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigatorWithMover* Camera = nullptr;
    TMoverPlacedForTest* Mover = nullptr;
    platform::forms::TMainMenu* Menu = nullptr;
    platform::forms::TListView* View = nullptr;
    platform::forms::TPopupMenu* Popup = nullptr;
    TTournamentEditor_SelectionGroupBox* Panel = nullptr;
    TUnitBaliseDecorsASE *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

}  // namespace

TEST_F(SelectionPanel, RowsShowTheHighlightedFirstThenTheRestOfTheSelection) {
    EXPECT_EQ(Panel->GetRefreshPeriod(), 1);
    // B is second in the selection and also highlighted: it moves to the front, marked, and is not
    // listed a second time.
    SelectAndHighlight({A, B, C}, {B});
    EXPECT_EQ(Rows(), "Deux* Un Trois");
    ASSERT_EQ(View->Columns.size(), 3u);
    EXPECT_EQ(View->Columns[0].Caption, "TypeWarrior");
    // The expected texts are asked of B itself, so the test does not depend on their wording.
    std::string type, description;
    B->GetEditTypeName(type);
    B->GetEditDescription(description);
    EXPECT_EQ(View->Cell(0, 0), type);
    EXPECT_EQ(View->Cell(0, 2), description);
    // A name changed outside: the next refresh writes it, without a rebuild.
    A->SetEditName("Premier");
    Panel->Refresh();
    EXPECT_EQ(Rows(), "Deux* Premier Trois");
}

TEST_F(SelectionPanel, ClicksNarrowTheSelection) {
    struct TRow {
        const char* Name;
        const char* Clicked;
        bool Ctrl, Shift;
        const char* Rows;      // left in the view
        const char* Selected;  // the handler's selection after
    };
    // Trois is a statue: ctrl therefore drops only Deux, the tree, while shift drops Trois alone
    // and leaves the other statues.
    const TRow rows[] = {
        {"ctrl keeps the clicked row's type", "Trois", true, false, "Un Trois Quatre", "Un Trois Quatre"},
        {"shift removes the clicked row", "Trois", false, true, "Un Deux Quatre", "Un Deux Quatre"},
        {"plain keeps only the clicked row", "Deux", false, false, "Deux", "Deux"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each case starts again from all four, since the click before it narrowed the selection.
        // The check that follows also guarantees that RowOf finds its row, 2 for Trois.
        SelectAndHighlight({A, B, C, D}, {});
        ASSERT_EQ(Rows(), "Un Deux Trois Quatre");
        Panel->ClickRow(RowOf(row.Clicked), row.Ctrl, row.Shift);
        EXPECT_EQ(Rows(), row.Rows);
        EXPECT_EQ(SelectedNames(), row.Selected);
    }
    // Shift on the only row empties the selection.
    SelectAndHighlight({B}, {});
    Panel->ClickRow(0, false, true);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(SelectedNames(), "");
}

TEST_F(SelectionPanel, AClickInTheViewKeepsThatRowAndHighlightsIt) {
    SelectAndHighlight({A, B, C}, {});
    // This click goes through the view's own input instead of ClickRow, so it also proves that the
    // view is connected to the panel. Selection and highlight are checked before any refresh, the
    // row's mark after one.
    ASSERT_TRUE(View->InputSelect(RowOf("Trois")));
    EXPECT_EQ(SelectedNames(), "Trois");
    EXPECT_TRUE(C->IsEditHighlighted());
    Panel->Refresh();
    EXPECT_EQ(Rows(), "Trois*");
}

TEST_F(SelectionPanel, AnObjectDyingWhileListedEmptiesTheRows) {
    SelectAndHighlight({A, B, C}, {});
    B->Kill();
    Collect();
    Panel->Refresh();
    // A and C are still alive: one death clears the whole list, not just the dead object's row.
    EXPECT_EQ(Rows(), "");
    // A click on rows of dead objects reads none of them.
    SelectAndHighlight({A, C}, {});
    C->Kill();
    Collect();
    // No refresh comes between the death and this click. Row 0 was A, alive and a statue, which
    // ctrl would otherwise keep, yet both rows and selection end up empty.
    Panel->ClickRow(0, true, false);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(SelectedNames(), "");
}

TEST_F(SelectionPanel, CopyNamesSameTypeAndSelectAll) {
    std::string given;
    // The lambda holds the local string by reference and the panel outlives the test body, so
    // nothing may copy names once the test has returned.
    Panel->SetClipboardText = [&](const std::string& t) { given = t; };
    SelectAndHighlight({A, B, C}, {});
    ASSERT_TRUE(Popup->InputClick("CopierEditNameItem"));
    // Names are joined in row order by CR LF, with none after the last.
    EXPECT_EQ(given, "Un\r\nDeux\r\nTrois");
    EXPECT_EQ(Panel->GetClipboardText(), given);

    // Starting from one statue, the same-type item must add A and D but not B; select-all then has
    // only B left to add.
    SelectAndHighlight({C}, {});
    // The world's order: compared as sets.
    using TNames = std::set<std::string>;
    auto names = [&] {
        TNames n;
        for (IIEditable* e : Selected()) n.insert(e->GetEditName());
        return n;
    };
    ASSERT_TRUE(Menu->InputClick("Selection/SelectionnerMemeType"));
    EXPECT_EQ(names(), (TNames{"Un", "Trois", "Quatre"}));
    ASSERT_TRUE(Menu->InputClick("Selection/ToutSelectionner"));
    EXPECT_EQ(names(), (TNames{"Un", "Deux", "Trois", "Quatre"}));
}

TEST_F(SelectionPanel, DoubleClickPlacesTheCameraOnTheOnlyRow) {
    SelectAndHighlight({A, B}, {});
    Panel->DoubleClick();
    EXPECT_EQ(Mover->Count, 0) << "two rows: nothing";
    SelectAndHighlight({B}, {});
    Panel->DoubleClick();
    // The count covers both double clicks, so 1 means that only the second reached the mover.
    ASSERT_EQ(Mover->Count, 1);
    // B was created at (3000, 2000); the height is left unchecked.
    EXPECT_NEAR(Mover->Placed.x, 3000, 1e-3);
    EXPECT_NEAR(Mover->Placed.y, 2000, 1e-3);
}

// Needs no world or selection, hence a plain test with its own form. The view exists before the
// first BuildControls, and the second call must find everything in place.
TEST(SelectionPanelControls, AListViewTheWindowMadeIsSetUpInPlace) {
    platform::forms::TForm form("SelectionControlsTest");
    auto& group = form.Add<platform::forms::TGroupBox>("SelectionGroupBox", "Selection");
    auto& made = group.Add<platform::forms::TListView>("SelectionListExtView");
    TTournamentEditor_SelectionGroupBox::BuildControls(group);
    TTournamentEditor_SelectionGroupBox::BuildControls(group);
    ASSERT_EQ(group.Children().size(), 2u) << "the list view and the popup menu, once each";
    // Same address: the window's own view was kept and set up, not replaced.
    EXPECT_EQ(&form.Get<platform::forms::TListView>("SelectionListExtView"), &made);
    EXPECT_TRUE(made.MultiSelect);
    // Still three columns, not six, after two calls; likewise the popup menu keeps a single item.
    EXPECT_EQ(made.Columns.size(), 3u);
    EXPECT_EQ(form.Get<platform::forms::TPopupMenu>("SelectionPopupMenu").Items().size(), 1u);
}

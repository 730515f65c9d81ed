/*
 * Checks the richer controls, the path dialogs and the overlay, without a window. The Input calls
 * stand for the user: they return false when refused and true when accepted, even if nothing
 * changed, while change events fire on a real change. Most controls are used on their own, outside
 * a form; the dialogs take their scripted answers in order from the headless form service, and the
 * overlay is driven through the application's drawing hook. The tests hold references to pages,
 * nodes and rows while adding more, so additions must not move earlier ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/TempFolder.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/FormOverlay.h"
#include "platform/forms/FormService.h"
#include "platform/forms/Views.h"

using namespace platform::forms;

TEST(FormViews, OnlyTheActivePageIsUsableAndHiddenTabsCannotBeChosen) {
    TForm form("Tabs");
    auto& pages = form.Add<TPageControl>("Pages");
    auto& general = pages.AddPage("General", "General");
    auto& camera = pages.AddPage("Camera", "Camera");
    pages.AddPage("Layers", "Calques");
    int clicks = 0, changes = 0;
    camera.Add<TButton>("Flou", "Flou").OnClick = [&](TControl&) { ++clicks; };
    general.Add<TButton>("Save", "Enregistrer");
    pages.OnChange = [&](TControl&) { ++changes; };

    EXPECT_EQ(pages.ActivePage(), &general);
    ASSERT_NE(form.Find("Flou"), nullptr) << "controls on pages are the form's";
    // Find looks through all pages, but Click also wants the page to be the active one. Once
    // Camera is chosen, "Flou" can be clicked and "Save" no longer can.
    EXPECT_FALSE(form.Click("Flou")) << "a control on a page not shown";
    EXPECT_TRUE(pages.InputPage("Camera"));
    EXPECT_TRUE(form.Click("Flou"));
    EXPECT_FALSE(form.Click("Save"));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(pages.InputPage(1));
    EXPECT_EQ(changes, 1) << "the same page again is no change";

    // The replacement is searched from the first tab on: page 0 here, and page 2 once 0 is hidden
    // too, since 1 is passed over.
    pages.SetTabVisible(1, false);  // the active tab hidden: the first one still shown
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_FALSE(pages.InputPage(1));
    EXPECT_FALSE(camera.Visible);
    pages.SetTabVisible(0, false);
    EXPECT_EQ(pages.ActivePageIndex(), 2);
    // Controls go on a page; one added to the page control itself would belong to none, so Add
    // throws.
    EXPECT_THROW(pages.Add<TButton>("Stray", "Stray"), std::logic_error);
}

TEST(FormViews, TreeSelectsAloneWithCtrlAndByRunInDepthFirstOrder) {
    TTreeView tree("Tree");
    tree.MultiSelect = true;
    TTreeNode& decors = tree.AddRoot("Decors");
    TTreeNode& arbre = decors.Add("Arbre");
    TTreeNode& rocher = decors.Add("Rocher");
    TTreeNode& markers = tree.AddRoot("Markers");
    TTreeNode& start = markers.Add("Start");
    int changes = 0;
    tree.OnChange = [&](TControl&) { ++changes; };
    const auto names = [&] {
        std::vector<std::string> out;
        for (TTreeNode* n : tree.Selection()) out.push_back(n->Path());
        return out;
    };

    EXPECT_TRUE(tree.InputSelect(arbre));
    // Depth first, the order is Decors, Arbre, Rocher, Markers, Start. The run from Arbre to Start
    // crosses into the next root and takes Markers on its way, but not Decors, which comes before
    // Arbre.
    EXPECT_TRUE(tree.InputSelect(start, TSelectMode::Range));
    EXPECT_EQ(names(), (std::vector<std::string>{"Decors/Arbre", "Decors/Rocher", "Markers", "Markers/Start"}));
    // Toggling takes Rocher out of the selection and still makes it the start of the next range.
    tree.InputSelect(rocher, TSelectMode::Toggle);
    EXPECT_EQ(names(), (std::vector<std::string>{"Decors/Arbre", "Markers", "Markers/Start"}));
    tree.InputSelect(decors, TSelectMode::Range);  // from the node last clicked (Rocher), upwards
    EXPECT_EQ(names(), (std::vector<std::string>{"Decors", "Decors/Arbre", "Decors/Rocher"}));
    EXPECT_EQ(changes, 4);
    // The selection is the same only because a range leaves its starting node at Rocher. Had it
    // moved to Decors, this would select Decors alone and count as a change.
    EXPECT_TRUE(tree.InputSelect(decors, TSelectMode::Range));
    EXPECT_EQ(changes, 4) << "the same selection again is no change";

    tree.MultiSelect = false;  // every mode replaces
    tree.InputSelect(start, TSelectMode::Toggle);
    EXPECT_EQ(names(), std::vector<std::string>{"Markers/Start"});
    EXPECT_EQ(tree.FindPath("Decors/Rocher"), &rocher);
    EXPECT_EQ(tree.FindPath("Decors/Nothing"), nullptr);
    // Refused, so that the selection cannot come to hold a node that the tree does not own.
    TTreeNode stranger("Elsewhere");
    EXPECT_FALSE(tree.InputSelect(stranger)) << "a node of no tree of this one";
    tree.Enabled = false;
    EXPECT_FALSE(tree.InputSelect(arbre));
}

TEST(FormViews, ListSortsNumbersAsNumbersKeepsTiesAndSelection) {
    TListView list("Objects");
    list.MultiSelect = true;
    list.Columns = {{"Nom"}, {"Calque"}};
    for (auto [name, layer] : std::vector<std::pair<const char*, const char*>>{
             {"b", "10"}, {"a", "9"}, {"C", "9"}, {"d", "x"}, {"e", "-1.5"}, {"f", ""}})
        list.AddRow({name, layer});
    const auto column = [&](int c) {
        std::string out;
        for (int r = 0; r < int(list.Items().size()); ++r) out += list.Cell(r, c) + ",";
        return out;
    };
    list.InputSelect(0);  // "b"
    // As numbers the layers run -1.5, 9, 9, 10; as text "10" would come before "9". The two nines
    // keep the order they were added in, a then C, and "b" moves from row 0 to row 3.
    EXPECT_TRUE(list.InputSort(1));
    EXPECT_EQ(column(0), "e,a,C,b,f,d,") << "numbers first, ties in their order, then texts";
    EXPECT_EQ(list.ItemIndex(), 3) << "the selection moves with its row";
    // Sorting by the same column again turns the direction round; another column, as below, starts
    // ascending.
    EXPECT_TRUE(list.InputSort(1));
    EXPECT_FALSE(list.SortAscending());
    EXPECT_EQ(column(1), "x,,10,9,9,-1.5,");
    EXPECT_TRUE(list.InputSort(0));
    EXPECT_EQ(column(0), "a,b,C,d,e,f,") << "texts without case";
    EXPECT_FALSE(list.InputSort(2)) << "no such column";

    // The click sets the start at 1, the range to 3 selects 1, 2 and 3, and the toggle takes 2
    // out.
    list.InputSelect(1);
    list.InputSelect(3, TSelectMode::Range);
    list.InputSelect(2, TSelectMode::Toggle);
    EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{1, 3}));
    // There are six rows, so 5 is the last index.
    EXPECT_FALSE(list.InputSelect(6));
    EXPECT_EQ(list.Cell(0, 5), "");
}

TEST(FormViews, PropertyGridNestsRowsAndLetsTheEditorDecide) {
    TPropertyGrid grid("Props");
    grid.AddRow("Name", "Arbre");
    TPropertyRow& position = grid.AddRow("Position", "(1, 2, 0)");
    TPropertyRow& x = position.Add("X", "1");
    TPropertyRow& camp = grid.AddRow("Camp", "Neutre");
    camp.ValueList = {"Neutre", "Joueur"};
    camp.ValueListOnly = true;
    TPropertyRow& effect = grid.AddRow("Effet", "");
    effect.Ellipsis = true;
    TPropertyRow& id = grid.AddRow("Id", "12");
    id.ReadOnly = true;
    int ellipsis = 0;
    // Adds 1 only when the row handed over is the one whose button was pressed, so a call with a
    // wrong row shows up as a missing count.
    grid.OnEllipsis = [&](TPropertyRow& r) { ellipsis += &r == &effect; };
    // Returns whether the new value is accepted. X takes only digits, sign and point; the other
    // rows accept any text here, so their refusals below come from the grid itself.
    grid.OnEdit = [](TPropertyRow& r, const std::string& v) { return r.Name != "X" || v.find_first_not_of("-0123456789.") == std::string::npos; };

    EXPECT_EQ(grid.ShownRows().size(), 5u);
    EXPECT_TRUE(grid.InputExpand(position, true));
    // Name is 0 and Position 1, so the opened child comes right after its parent, ahead of Camp.
    EXPECT_EQ(grid.ShownRows()[2], &x);
    EXPECT_FALSE(grid.InputExpand(camp, true)) << "nothing to open";
    EXPECT_EQ(grid.FindPath("Position.X"), &x);

    EXPECT_TRUE(grid.InputValue(x, "4.5"));
    EXPECT_FALSE(grid.InputValue(x, "(")) << "the editor refuses: the old value stays";
    EXPECT_EQ(x.Value, "4.5");
    // "Rouge" is not in the list, and ValueListOnly rules out free text. Id is refused further
    // down for being read-only.
    EXPECT_FALSE(grid.InputValue(camp, "Rouge"));
    EXPECT_TRUE(grid.InputValue(camp, "Joueur"));
    EXPECT_FALSE(grid.InputValue(id, "13"));
    EXPECT_FALSE(grid.InputEllipsis(camp));
    // Pressing the button also selects the row, as the check on SelectedRow shows.
    EXPECT_TRUE(grid.InputEllipsis(effect));
    EXPECT_EQ(ellipsis, 1);
    EXPECT_EQ(grid.SelectedRow(), &effect);
    // The selection has to go with the rows, or it would point at one the grid no longer holds.
    grid.Clear();
    EXPECT_EQ(grid.SelectedRow(), nullptr);
}

TEST(FormViews, MenusClickByPathAndPopupsCloseOnAClick) {
    TMainMenu bar("Menu");
    std::vector<std::string> clicked;
    auto& file = bar.Add("File", "Fichier");
    file.Add("Save", "Enregistrer").OnClick = [&](TMenuItem& i) { clicked.push_back(i.Name); };
    // A caption of "-" makes a separator: its path can be found by name, yet it takes no click.
    file.Add("Sep", "-");
    auto& speed = bar.Add("Speed", "Vitesse");
    speed.Add("Fast", "Rapide").OnClick = [&](TMenuItem& i) { clicked.push_back(i.Name); };
    EXPECT_TRUE(bar.InputClick("File/Save"));
    EXPECT_FALSE(bar.InputClick("File")) << "a sub-menu opens, it is not clicked";
    EXPECT_FALSE(bar.InputClick("File/Sep"));
    EXPECT_FALSE(bar.InputClick("File/Nothing"));
    // Only the parent is disabled; Fast itself is not. A click has to check the whole path, not
    // just its last item.
    speed.Enabled = false;
    EXPECT_FALSE(bar.InputClick("Speed/Fast")) << "under a disabled menu";
    EXPECT_EQ(clicked, std::vector<std::string>{"Save"});

    TPopupMenu popup("Context");
    popup.Add("Delete", "Supprimer");
    popup.Popup();
    // The item has no handler; the click is accepted all the same and closes the menu.
    EXPECT_TRUE(popup.InputClick("Delete"));
    EXPECT_FALSE(popup.IsOpen());
}

// Captions are drawn without their access-key marks, in the bar ("&Fichier" is "Fichier") as in
// a sub-menu; "&&" draws one "&".
TEST(FormViews, MenuCaptionsAreShownWithoutTheirAccessKeyMarks) {
    // Paths use the names and the marks live in the captions alone, so moving an access key does
    // not break InputClick.
    TMainMenu bar("Menu");
    TMenuItem& file = bar.Add("Fichier1", "&Fichier");
    EXPECT_EQ(file.ShownCaption(), "Fichier");
    EXPECT_EQ(file.Add("Save", "Enre&gistrer").ShownCaption(), "Enregistrer");
    EXPECT_EQ(bar.Add("Both", "Pile && Face").ShownCaption(), "Pile & Face");
    // A closing "&" has no letter after it to mark, so it is kept.
    EXPECT_EQ(bar.Add("Last", "Fin&").ShownCaption(), "Fin&");
}

TEST(FormViews, PathDialogsCancelHeadlessAndTakeOnlyWhatExists) {
    TTempFolder tmp;
    std::filesystem::create_directories(tmp / "maps/Objets3D");
    std::ofstream(tmp / "maps/a.qdl") << "x";
    std::ofstream(tmp / "maps/b.txt") << "x";
    TScopedForms scope;

    TFolderDialog folder("Sauvegarder objets3D");
    folder.InitialDir = tmp / "maps";
    EXPECT_FALSE(folder.Execute()) << "no one answers: cancelled";

    // A missing folder is refused and the dialog stays; then an existing one is taken.
    scope.Headless.Script({"FolderDialog", "OK", TModalResult::None, [&](TForm& f) { f.Get<TEdit>("Path").Text = tmp / "none"; }});
    // One Execute uses up both answers: the refusal leaves the dialog open, and it asks the
    // service again.
    scope.Headless.Script({"FolderDialog", "OK", TModalResult::None, [&](TForm& f) { f.Get<TEdit>("Path").Text = tmp / "maps/Objets3D"; }});
    EXPECT_TRUE(folder.Execute());
    EXPECT_EQ(folder.Path(), tmp / "maps/Objets3D");

    TFileDialog file;
    file.Filter = {".qdl"};
    file.DefaultExt = ".qdl";
    file.InitialDir = tmp / "maps";
    file.ListFolder(file.InitialDir);
    // The parent comes first, then folders with a slash at the end, then files. The filter leaves
    // out b.txt.
    EXPECT_EQ(file.Get<TListBox>("Entries").Items, (std::vector<std::string>{"..", "Objets3D/", "a.qdl"}));
    // Picks from the list instead of filling in the edit, so the choice has to reach the path by
    // itself before OK reads it.
    scope.Headless.Script({"FileDialog", "OK", TModalResult::None, [](TForm& f) {
                               auto& list = f.Get<TListBox>("Entries");
                               list.InputItem("a.qdl");
                           }});
    EXPECT_TRUE(file.Execute());
    EXPECT_EQ(file.Path(), tmp / "maps/a.qdl");

    // Saving: a new name gets its extension; a folder is no file.
    file.MustExist = false;
    // The folder is refused and the same Execute goes on to the next answer. "new" does not exist,
    // which is allowed with MustExist off, and becomes "new.qdl".
    scope.Headless.Script({"FileDialog", "OK", TModalResult::None, [&](TForm& f) { f.Get<TEdit>("Path").Text = tmp / "maps"; }});
    scope.Headless.Script({"FileDialog", "OK", TModalResult::None, [&](TForm& f) { f.Get<TEdit>("Path").Text = tmp / "maps/new"; }});
    EXPECT_TRUE(file.Execute());
    EXPECT_EQ(file.Path(), tmp / "maps/new.qdl");
}

TEST(FormViews, OverlayKeepsItsFormsAndLeavesTheApplicationWithIt) {
    platform::TApplication& app = platform::Application();
    // Held by pointer so that it can be destroyed while the overlay still shows it; the other form
    // outlives the overlay.
    auto form = std::make_unique<TForm>("Panel", "Panel");
    TForm other("Other", "Other");
    {
        TFormOverlay overlay;
        overlay.Install();
        overlay.Show(*form);
        overlay.Show(other);
        EXPECT_TRUE(form->Visible());
        EXPECT_FALSE(overlay.TakeEvent(nullptr)) << "headless, nothing is taken";
        other.Hide();  // hidden by its own code: it leaves at the next frame
        app.DrawOverlay();
        EXPECT_EQ(overlay.Forms(), std::vector<TForm*>{form.get()});
        EXPECT_EQ(overlay.FramesDrawn(), 0) << "no window to draw in";
        // No frame is drawn before the check: the form's destruction has to take it off the list,
        // or the overlay would keep a dangling pointer.
        form.reset();  // a form destroyed first leaves on its own
        EXPECT_TRUE(overlay.Forms().empty());
        // Shown again so that the overlay is destroyed with a form still in it.
        overlay.Show(other);
    }
    // A hook left installed would call into the destroyed overlay here.
    app.DrawOverlay();  // the overlay gone: no hook left behind
    // The form lives on, so a callback left in it could reach an overlay that is gone.
    EXPECT_FALSE(other.ViewRelease);
}

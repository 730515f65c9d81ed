// The editor clipboard on decors of the flat world: two pastes, cut and paste, a paste after
// the records were freed by a map save, the key commands on shown panels only, and a clipboard
// read back from its records.

#include <set>
#include <string>

#include "editor/panels/EditionClipBoard.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "tests/editor/EditorPanelsFixture.h"

namespace {

// Drives a clipboard panel through its buttons, its menu entries or its own methods, and judges
// the outcome by the decors that are live afterwards. SetUp makes the clipboard, then the menu and
// the group box, and last the panel that is given all of them. Data runs from the selection into
// the clipboard on a copy or cut, and from the clipboard into new decors on a paste. The clipboard
// is the state shared between calls, and between panels when there are two.
class ClipBoardPanel : public EditorPanelsFixture {
protected:
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        ClipBoard = TTournamentEditor_ClipBoard::CreateNamed("MainClipBoard");
        auto& menu = Form.Add<platform::forms::TMainMenu>("MainMenu");
        auto& edit = menu.Add("Edition", "&Edition");
        edit.Add("Couper", "&Couper");
        edit.Add("Copier", "Co&pier");
        edit.Add("Coller", "C&oller");
        Menu = &menu;
        Group = &Form.Add<platform::forms::TGroupBox>("EditionEditionGB", "Edition");
        TTournamentEditor_EditionClipBoardGB::BuildControls(*Group);
        // The menu entries are found by the path of their names, "Edition/Couper", not by their
        // captions, which carry the "&" of the shortcut letter.
        Panel = Keep(XalNew<TTournamentEditor_EditionClipBoardGB>(Group, ClipBoard, Handler, menu.Find("Edition/Couper"),
                                                                  menu.Find("Edition/Copier"),
                                                                  menu.Find("Edition/Coller")));
    }
    // The reverse of SetUp: the clipboard made here goes first, and the base fixture's TearDown
    // runs last.
    void TearDown() override {
        XalFree(ClipBoard);
        EditorPanelsFixture::TearDown();
    }
    // A set drops duplicates, so its size equals the number of live decors only if no two share a
    // developer name: six decors with one name repeated would give 5.
    static std::set<std::string> DevNames() {
        std::set<std::string> names;
        for (TUnitBaliseDecorsASE* d : LiveDecors()) names.insert(d->GetEditDevName());
        return names;
    }

    TTournamentEditor_ClipBoard* ClipBoard = nullptr;
    platform::forms::TMainMenu* Menu = nullptr;
    platform::forms::TGroupBox* Group = nullptr;
    TTournamentEditor_EditionClipBoardGB* Panel = nullptr;
};

}  // namespace

TEST_F(ClipBoardPanel, TwoPastesMakeTwoIndependentCopiesTheLastSelected) {
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    TUnitBaliseDecorsASE* b = Decor(Arbre, 3000, 2500, 50);
    a->SetEditScale({2, 2, 3});
    Select({a, b});
    ASSERT_TRUE(Form.Click("EditionCopierBtn"));
    EXPECT_EQ(ClipBoard->Count(), 2);
    // The first paste goes through the menu and the second through the button, so both routes to
    // the same panel are covered.
    ASSERT_TRUE(Menu->InputClick("Edition/Coller"));
    ASSERT_TRUE(Form.Click("EditionCollerBtn"));

    // Two originals and two pastes of two make six. The checks on all[2] and all[3] below count on
    // creation order: originals at 0 and 1, first copies at 2 and 3, second copies at 4 and 5.
    const std::vector<TUnitBaliseDecorsASE*> all = LiveDecors();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(DevNames().size(), 6u) << "every copy has a developer name of its own";
    // The second paste's objects are the selection, and they are neither the originals nor the
    // first copies.
    const std::vector<IIEditable*> selected = Selected();
    ASSERT_EQ(selected.size(), 2u);
    for (IIEditable* e : selected) {
        EXPECT_TRUE(e->IsEditSelected());
        EXPECT_NE(e, static_cast<IIEditable*>(a));
        EXPECT_NE(e, static_cast<IIEditable*>(b));
        EXPECT_NE(e, static_cast<IIEditable*>(all[2]));
        EXPECT_NE(e, static_cast<IIEditable*>(all[3]));
    }
    int statues = 0;
    for (TUnitBaliseDecorsASE* d : all) {
        // What is not a statue here is an Arbre, and must have kept the altitude of 50 given to
        // the original.
        if (d->GetUnitType() != Statue) {
            EXPECT_NEAR(At(d).y, 2500, 1e-3);
            EXPECT_FLOAT_EQ(d->GetDecorsAltitude(), 50);
            continue;
        }
        ++statues;
        EXPECT_NEAR(At(d).x, 2000, 1e-3);
        // The z scale of 3 differs from the 2 of x and y, so a copy that took one factor for all
        // axes would show here.
        EXPECT_FLOAT_EQ(ScaleOf(d).z, 3);
    }
    EXPECT_EQ(statues, 3);
}

TEST_F(ClipBoardPanel, NetworkCopiesTakeFreshUnitIdentifiers) {
    // Set before the decor is made, because the original must already carry a unit identifier for
    // the comparison to mean anything.
    SetNetworkGame(true);
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    ASSERT_NE(a->GetUnitID(), nullptr);
    Select({a});
    Panel->Copy();
    Panel->Paste();
    Panel->Paste();
    std::set<int64_t> indexes;
    for (TUnitBaliseDecorsASE* d : LiveDecors()) {
        ASSERT_NE(d->GetUnitID(), nullptr);
        indexes.insert(d->GetUnitID()->UnitIndex);
    }
    // One original and two copies give three different indexes; a copy that reused the original's
    // would be swallowed by the set and leave fewer.
    EXPECT_EQ(indexes.size(), 3u);
}

TEST_F(ClipBoardPanel, CutRemovesTheOriginalsAndPasteRebuildsThem) {
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    a->SetEditName("Fontaine");
    TUnitBaliseDecorsASE* b = Decor(Arbre, 3000, 2500);
    Select({a, b});
    ASSERT_TRUE(Menu->InputClick("Edition/Couper"));
    Collect();
    EXPECT_TRUE(LiveDecors().empty());
    EXPECT_TRUE(Selected().empty());
    // The count is still 2 with both originals gone, so the clipboard does not need them alive to
    // paste.
    EXPECT_EQ(ClipBoard->Count(), 2);
    ASSERT_TRUE(Form.Click("EditionCollerBtn"));
    const std::vector<TUnitBaliseDecorsASE*> back = LiveDecors();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(Selected().size(), 2u);
    // The name was free again: the copy takes it, without a box.
    int named = 0;
    for (TUnitBaliseDecorsASE* d : back)
        if (d->GetEditName() == "Fontaine") ++named;
    EXPECT_EQ(named, 1);
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 0u);
}

TEST_F(ClipBoardPanel, PasteAfterTheRecordsWereFreedRebuildsFromTheText) {
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    a->SetEditScale({1, 1, 4});
    Select({a});
    Panel->Copy();
    // A map save drops every record the copy took (the sanitiser stops a paste that reads them).
    CreateSaveKardun();
    GetSaveKardun()->Prepare();
    Panel->Paste();
    // And a second time, after the namespace was emptied again.
    TNWSaveKardunObject::KillAll();
    Panel->Paste();
    // The original was copied, not cut, so it is still there: one original and two pastes make
    // three, and the loop holds all of them to the same position and scale.
    const std::vector<TUnitBaliseDecorsASE*> all = LiveDecors();
    ASSERT_EQ(all.size(), 3u);
    for (TUnitBaliseDecorsASE* d : all) {
        EXPECT_NEAR(At(d).x, 2000, 1e-3);
        EXPECT_FLOAT_EQ(ScaleOf(d).z, 4);
    }
}

TEST_F(ClipBoardPanel, NothingToPasteOrDelete) {
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    Panel->Paste();
    EXPECT_EQ(LiveDecors().size(), 1u);
    // Copying an empty selection empties the clipboard.
    Select({a});
    // The clipboard is filled first, so that the count of 0 further down proves it was emptied and
    // not merely never used.
    Panel->Copy();
    Select({});
    Panel->Copy();
    EXPECT_EQ(ClipBoard->Count(), 0);
    Panel->Paste();
    // The selection is empty at this point, so Delete has nothing to act on and the decor must
    // survive.
    Panel->Delete();
    EXPECT_EQ(LiveDecors().size(), 1u);
}

TEST_F(ClipBoardPanel, KeyCommandsWorkOnShownPanelsOnly) {
    auto& hiddenGroup = Form.Add<platform::forms::TGroupBox>("OtherClipBoardGB", "Autre");
    TTournamentEditor_EditionClipBoardGB::BuildControls(hiddenGroup);
    // A panel can be built without menu entries. Building it on the same clipboard is enough to
    // add it to Panels(), as the count of 2 shows.
    Keep(XalNew<TTournamentEditor_EditionClipBoardGB>(&hiddenGroup, ClipBoard, Handler, nullptr, nullptr, nullptr));
    ASSERT_EQ(ClipBoard->Panels().size(), 2u);
    hiddenGroup.Visible = false;
    Select({Decor(Statue, 2000, 2000)});
    CopyInShowingClipBoards(ClipBoard);
    PasteInShowingClipBoards(ClipBoard);
    // Only the first panel is shown: one original and one paste make two. Had the hidden panel
    // pasted as well, there would be three.
    EXPECT_EQ(LiveDecors().size(), 2u);
    hiddenGroup.Visible = true;
    PasteInShowingClipBoards(ClipBoard);
    EXPECT_EQ(LiveDecors().size(), 4u) << "two panels shown: two pastes";
    // Both group boxes are still marked visible here, so a panel counts as shown only if the form
    // around it is shown too.
    Form.Hide();
    PasteInShowingClipBoards(ClipBoard);
    EXPECT_EQ(LiveDecors().size(), 4u);
}

TEST_F(ClipBoardPanel, RecordsReadBackAsAClipBoardRestoreAsSaved) {
    TUnitBaliseDecorsASE* a = Decor(Statue, 2000, 2000);
    const std::string devName = a->GetEditDevName();
    Select({a});
    Panel->Copy();
    // The text is taken while the records still exist, since KillAll below drops them. Killing the
    // units as well leaves no decor to count but the restored one, and frees its developer name.
    const std::string text = ClipBoard->GetStreamText();
    ASSERT_FALSE(text.empty());
    TNWSaveKardunObject::KillAll();
    KillAllUnits();

    // What the file panel's load does: records read from text, then the clipboard over them.
    TQDLLoadInstance* instance = TQDLDatabase_Load::Global()->LoadText(text);
    XalFree(instance);
    auto* loaded = TTournamentEditor_ClipBoard::CreateNamed("Load");
    TNewList* records = Db->ListNamespace("NWSaveKardunObject", true);
    for (int i = 0; i < records->GetCount(); ++i) loaded->_NewListObjectOfIIEditableSave->Add(records->GetItem(i));
    // Frees the list alone: its records were added to the loaded clipboard, which still needs
    // them.
    XalFree(records);
    // This clipboard is put together by hand, so the load notification is sent by hand too, once
    // the records are in its list and before it is used.
    loaded->XalLoaded();
    ASSERT_EQ(loaded->Count(), 1);
    // Unlike a paste, which gives every copy a new developer name, this brings the decor back
    // under its saved one.
    loaded->RestoreAsSaved();
    XalFree(loaded);
    const std::vector<TUnitBaliseDecorsASE*> back = LiveDecors();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->GetEditDevName(), devName) << "restored as saved: the same developer name";
}

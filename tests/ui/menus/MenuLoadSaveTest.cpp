// The load and save menus read from interface data over an index of the test's own: the page
// of buttons with no save, one page and more, paging back from the first page, erasing the last
// save of the last page, what a checked button loads and shows, the save menu's names, and
// the parts the data forgot.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/XALBObjects.h"
#include "tests/ui/controls/ControlFixture.h"
#include "ui/UiClasses.h"
#include "ui/controls/XalWinControlStateMachineEdit.h"
#include "ui/frames/IFControl.h"
#include "ui/keys/KeyCommandHooks.h"
#include "ui/menus/MenuLoadSave.h"

namespace {

// The saves, newest first, and what the menus asked.
class TTestSaveIndex : public TSuperXalObject, public IISaveMenuIndex {
    // Works on a plain vector in memory, so a test decides exactly which saves exist and can read
    // back what a menu asked for.
    XAL_CLASS(TTestSaveIndex, TSuperXalObject)
public:
    void RefreshSaveList() override { ++Refreshes; }
    std::vector<TSaveMenuEntry> ListSavesNewestFirst() const override { return Saves; }
    // Matches by name and removes every entry that bears it; an unknown name leaves the list as it
    // was.
    void DeleteSave(const std::string& name) override {
        Saves.erase(std::remove_if(Saves.begin(), Saves.end(), [&](const TSaveMenuEntry& e) { return e.Name == name; }),
                    Saves.end());
    }
    // Records the name and reports success, but adds nothing to Saves. A name saved during a test
    // therefore does not turn up as a listed save, and the picture argument is ignored.
    bool SaveGame(const std::string& name, const TTarga*) override {
        Saved.push_back(name);
        return true;
    }
    void MountAllSaves() override { Mounted = true; }
    void UnmountAllSaves() override { Mounted = false; }

    std::vector<TSaveMenuEntry> Saves;
    std::vector<std::string> Saved;
    int Refreshes = 0;
    bool Mounted = false;
};
XAL_IMPLEMENT_CLASS(TTestSaveIndex)

const char* const kLoadMenu = R"(
object Menu/Load : TMenuLoad_Vargant
  PageUpEnable = Menu/PageUpEnable
  PageDownEnable = Menu/PageDownEnable
  XalbBoolean_BoutonEnable_List = [Menu/Enable0, Menu/Enable1, Menu/Enable2]
  XalbString_BoutonCaption_List = [Menu/Caption0, Menu/Caption1, Menu/Caption2]
  AutomateCurrentSave = Menu/Automate
  XalBString_DateCurrentSauvegarde = Menu/Date
  XalBString_HeureCurrentSauvegarde = Menu/Heure
  XalBString_ScreenShotFileName = Menu/Shot
  DefaultScreenShotFileName = 'Interface\SansImage.tga'
end
)";

// Supplies the database objects that the menu texts refer to by name: three button flags, three
// captions, two page flags, three detail strings and the check box helper. The menus write their
// results into these objects, so the tests read the outcome there and need no drawn window.
class MenuLoadSave : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // SetUp runs before each test, but the classes are registered once per process, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            RegisterUiClasses();
            registered = true;
        }
        Index = XalNew<TTestSaveIndex>();
        Db->AddObject(kSaveMenuIndexName, Index);
        // The buttons start enabled and captioned "stale", so a button the menu failed to write
        // would show up as "stale" in the text from Page.
        for (int i = 0; i < 3; ++i) {
            Own("Menu/Enable" + std::to_string(i), TXALBBoolean::CreateValue(true));
            Own("Menu/Caption" + std::to_string(i), TXALBString::CreateValue("stale"));
        }
        Own("Menu/PageUpEnable", TXALBBoolean::CreateValue(true));
        Own("Menu/PageDownEnable", TXALBBoolean::CreateValue(true));
        for (const char* n : {"Menu/Date", "Menu/Heure", "Menu/Shot"}) Own(n, TXALBString::CreateValue(""));
        Automate = XalNew<TAutomateInfoForCheckBox_OneButton>();
        Own("Menu/Automate", Automate);
    }
    // The hook goes first because a test may have stored a lambda there that refers to its own
    // local variables. Objects are then taken out of the database before they are freed, so that
    // the base TearDown meets no dead pointer in it.
    void TearDown() override {
        KeyCommandHooks().LoadSavedGame = nullptr;
        Db->ForgetObject(Index);
        XalFree(Index);
        for (TSuperXalObject* o : Owned) {
            Db->ForgetObject(o);
            XalFree(o);
        }
        ControlFixture::TearDown();
    }
    // Gives the object a name in the database and hands its release to TearDown; the caller must
    // not free it.
    void Own(const std::string& name, TSuperXalObject* o) {
        Db->AddObject(name, o);
        Owned.push_back(o);
    }
    template <class T> T* LoadMenu(const std::string& text, const char* name) {
        Load(text);
        // The fixture's loaded text releases the menu.
        return Find<T>(name);
    }
    // Save number i gets the letter 'A' + i, so i = 3 gives "D", "2003-01-04" and "10:03". Only
    // the first has a picture name, which lets a test see both the save's own picture and the
    // default. The menu does not learn of the change until it is reset, entered or refreshed.
    void SetSaves(int n) {
        Index->Saves.clear();
        for (int i = 0; i < n; ++i)
            Index->Saves.push_back({std::string(1, char('A' + i)), "2003-01-0" + std::to_string(i + 1), "10:0" + std::to_string(i),
                                    i == 0 ? "SaveQDL\\NoCVS\\Duel\\Save_SH.tga" : ""});
    }
    // The captions and flags of the three buttons, then the two page flags: "A B - | down up".
    std::string Page(TMenu_LoadSave_Vargant* m) const {
        std::string s;
        for (int i = 0; i < 3; ++i) {
            auto* flag = static_cast<TXALBBoolean*>(m->XalbBoolean_BoutonEnable_List->GetItem(i));
            auto* caption = static_cast<TXALBString*>(m->XalbString_BoutonCaption_List->GetItem(i));
            // An enabled button prints its caption, and a disabled one with an empty caption
            // prints "-". A disabled button that kept its text prints "?" and that text, so a
            // caption left over from another page makes the comparison fail.
            s += (flag->FValue ? caption->FValue : (caption->FValue.empty() ? "-" : "?" + caption->FValue)) + " ";
        }
        // Paging up moves to later saves and paging down back towards the first, so "up" means
        // that saves follow this page and "down" that some come before it.
        return s + "| " + (m->PageDownEnable->FValue ? "down" : "-") + " " + (m->PageUpEnable->FValue ? "up" : "-");
    }
    // A save button of the page, checked.
    void Check(const std::string& caption) {
        // The button carries the save's name as its parameter object, which is where the menu
        // finds the name once the helper holds the button as checked. It is a new control and not
        // one of the page's three, so the name need not be on the page shown.
        TXalWinControl* button = NewControl(nullptr, 0, 0, 10, 10);
        auto* text = TXALBString::CreateValue(caption);
        Owned.push_back(text);
        button->SetParamObject(text);
        Automate->SetChecked(button);
    }
    // Reads the string from the database by name, so it sees what the menu published. The name
    // must belong to an existing string object, since the cast is unchecked.
    static std::string Text(const char* name, TQDLDatabase* db) {
        return static_cast<TXALBString*>(db->FindObject(name))->FValue;
    }

    TTestSaveIndex* Index = nullptr;
    TAutomateInfoForCheckBox_OneButton* Automate = nullptr;
    std::vector<TSuperXalObject*> Owned;
};

TEST_F(MenuLoadSave, PagesOfSavesOverTheButtons) {
    auto* menu = LoadMenu<TMenuLoad_Vargant>(kLoadMenu, "Menu/Load");
    for (const std::string& box : Shown()) ADD_FAILURE() << box;
    // The page size comes from the length of the button lists in the data, three here.
    ASSERT_EQ(menu->GetPageSize(), 3);
    struct TCase {
        int Saves;
        std::vector<std::string> Steps;  // "up", "down"
        std::string Expected;
    };
    // The first index moves by a full page of three. With 7 saves, two steps up go 0, 3, 6 and
    // leave G alone on the last page. With exactly 3 saves the page is full but nothing follows,
    // so no page flag is set. A step down from 0 would give -3 and is held at 0.
    const TCase cases[] = {
        {0, {}, "- - - | - -"},
        {3, {}, "A B C | - -"},
        {4, {}, "A B C | - up"},
        {4, {"up"}, "D - - | down -"},
        {7, {"up", "up"}, "G - - | down -"},
        // Back from the first page, and from a page that began below a full page: never before
        // the first save.
        {4, {"down"}, "A B C | - up"},
        {7, {"up", "down", "down"}, "A B C | - up"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Saves) + " saves");
        SetSaves(c.Saves);
        // Reset goes back to the first page and reads the new list, so a case does not inherit the
        // position reached by the one before it.
        menu->Reset->Notify(nullptr, 0);
        for (const std::string& s : c.Steps) (s == "up" ? menu->PageUpEvent : menu->PageDownEvent)->Notify(nullptr, 0);
        EXPECT_EQ(Page(menu), c.Expected);
    }
}

TEST_F(MenuLoadSave, ACheckedSaveShowsLoadsAndErases) {
    auto* menu = LoadMenu<TMenuLoad_Vargant>(kLoadMenu, "Menu/Load");
    std::vector<std::string> loaded;
    // The hook stands in for the real loading and notes the name it was given. It captures a local
    // by reference, which is why TearDown clears it.
    KeyCommandHooks().LoadSavedGame = [&](const std::string& n) {
        loaded.push_back(n);
        return true;
    };
    SetSaves(4);
    // Entering the menu mounts the saves, and the exit event at the end of the test unmounts them
    // again.
    menu->OnEnterEvent->Notify(nullptr, 0);
    EXPECT_TRUE(Index->Mounted);
    EXPECT_TRUE(menu->IsMounted());

    // Nothing checked: nothing loads, the default picture shows.
    menu->LoadCurrentSave->Notify(nullptr, 0);
    menu->EraseCurrentSave->Notify(nullptr, 0);
    menu->UpdateDateHeureEtScreenShot->Notify(nullptr, 0);
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(Index->Saves.size(), 4u);
    EXPECT_EQ(Text("Menu/Shot", Db), "Interface\\SansImage.tga");

    Check("A");
    // Checking a button changes no text by itself; date, time and picture are written when this
    // event is notified.
    menu->UpdateDateHeureEtScreenShot->Notify(nullptr, 0);
    EXPECT_EQ(Text("Menu/Date", Db), "2003-01-01");
    EXPECT_EQ(Text("Menu/Heure", Db), "10:00");
    EXPECT_EQ(Text("Menu/Shot", Db), "SaveQDL\\NoCVS\\Duel\\Save_SH.tga");
    menu->LoadCurrentSave->Notify(nullptr, 0);
    EXPECT_EQ(loaded, std::vector<std::string>{"A"});
    Check("B");
    menu->UpdateDateHeureEtScreenShot->Notify(nullptr, 0);
    // B has an empty picture name, so the default replaces the picture of A that was showing.
    EXPECT_EQ(Text("Menu/Shot", Db), "Interface\\SansImage.tga");

    // The only save of the last page erased: the page before shows.
    menu->PageUpEvent->Notify(nullptr, 0);
    EXPECT_EQ(Page(menu), "D - - | down -");
    Check("D");
    menu->EraseCurrentSave->Notify(nullptr, 0);
    // Three saves remain and the page began at index 3, now past the end. The menu steps back to
    // index 0, where A, B and C fill the page and nothing follows.
    EXPECT_EQ(Page(menu), "A B C | - -");
    EXPECT_EQ(Index->Saves.size(), 3u);
    // Another save of a full page erased: the page stays.
    Check("B");
    menu->EraseCurrentSave->Notify(nullptr, 0);
    // The page still begins at 0 and C moves up into the freed place; the third button is switched
    // off and its caption emptied.
    EXPECT_EQ(Page(menu), "A C - | - -");

    menu->OnExitEvent->Notify(nullptr, 0);
    EXPECT_FALSE(Index->Mounted);
}

TEST_F(MenuLoadSave, TheSaveMenuSavesATypedOrQuickName) {
    auto* menu = LoadMenu<TMenu_Save_Vargant>(R"(
object Menu/Save : TMenu_Save_Vargant
  PageUpEnable = Menu/PageUpEnable
  PageDownEnable = Menu/PageDownEnable
  XalbBoolean_BoutonEnable_List = [Menu/Enable0, Menu/Enable1, Menu/Enable2]
  XalbString_BoutonCaption_List = [Menu/Caption0, Menu/Caption1, Menu/Caption2]
end
)",
                                          "Menu/Save");
    SetSaves(2);
    menu->Reset->Notify(nullptr, 0);
    // No name typed: refused.
    menu->SaveCurrent->Notify(nullptr, 0);
    EXPECT_TRUE(Index->Saved.empty());
    // The refusal is counted and the index is never called, so Saved stays empty.
    EXPECT_EQ(menu->GetSaveFailedCount(), 1);
    // A listed save clicked gives its name, which asks for the overwrite.
    menu->UpdateEditWithStringInSender->Notify(static_cast<TXALBString*>(menu->XalbString_BoutonCaption_List->GetItem(1)), 0);
    EXPECT_EQ(menu->GetTypedName(), "B");
    // The question is a plain query: B is in the list, so it answers yes. SaveCurrent does not
    // wait for a confirmation and saves over B when notified, so asking the player is up to the
    // caller.
    EXPECT_TRUE(menu->IsOverwriteConfirmationNeeded());
    menu->SaveCurrent->Notify(nullptr, 0);
    menu->SetTypedName("nouvelle");
    EXPECT_FALSE(menu->IsOverwriteConfirmationNeeded());
    // The quick save uses its own fixed name and ignores the typed "nouvelle", which therefore
    // never appears in Saved.
    menu->QuickSave->Notify(nullptr, 0);
    EXPECT_EQ(Index->Saved, (std::vector<std::string>{"B", "QUICKSAVE"}));
    EXPECT_EQ(menu->GetSaveDoneCount(), 2);
}

TEST_F(MenuLoadSave, TheSaveMenuReadsAndFillsItsEditBox) {
    // The edit box of the text below takes this string as its caption, so it is added before the
    // text is loaded.
    Own("Menu/NomTexte", TXALBString::CreateValue(""));
    auto* menu = LoadMenu<TMenu_Save_Vargant>(R"(
object Menu/Nom : TIFControl
  Width = 200
  Height = 20
  GraphicModel = object : TIFGraphicModelEdit
    XalbCaption = Menu/NomTexte
    MaxCharCount = 8
  end
end
object Menu/Save : TMenu_Save_Vargant
  PageUpEnable = Menu/PageUpEnable
  PageDownEnable = Menu/PageDownEnable
  XalbBoolean_BoutonEnable_List = [Menu/Enable0, Menu/Enable1, Menu/Enable2]
  XalbString_BoutonCaption_List = [Menu/Caption0, Menu/Caption1, Menu/Caption2]
  EditControl = Menu/Nom
end
)",
                                          "Menu/Save");
    SetSaves(2);
    menu->Reset->Notify(nullptr, 0);
    // No box on screen: nothing typed.
    EXPECT_EQ(menu->GetEditMachine(), nullptr);
    EXPECT_FALSE(menu->IsSaveNameCorrect());
    // Builds the live control from its description; the menu then finds the edit machine through
    // EditControl, without being told about the new box.
    TXalWinControl* box = Find<TIFControl>("Menu/Nom")->InstantiateRoot(Unit->GetMobilePosition());
    Roots->Add(box);
    TXalWinControlStateMachineEdit* edit = menu->GetEditMachine();
    ASSERT_NE(edit, nullptr);
    // What the player types is the name saved.
    for (int key : {'D', 'U', 'E', 'L'}) edit->HandleKey(key);
    EXPECT_EQ(menu->GetTypedName(), "DUEL");
    menu->SaveCurrent->Notify(nullptr, 0);
    // A listed save clicked fills the box, caret at the start.
    menu->UpdateEditWithStringInSender->Notify(static_cast<TXALBString*>(menu->XalbString_BoutonCaption_List->GetItem(1)), 0);
    // The clicked name replaces the typed "DUEL" and is not added to it.
    EXPECT_EQ(edit->GetText(), "B");
    EXPECT_EQ(edit->GetCaret(), 0);
    EXPECT_TRUE(menu->IsOverwriteConfirmationNeeded());
    menu->SaveCurrent->Notify(nullptr, 0);
    EXPECT_EQ(Index->Saved, (std::vector<std::string>{"DUEL", "B"}));
    // The box gone, the menu forgets it.
    box->Kill();
    // The edit pointer obtained earlier must not be used from here on; the menu is asked again
    // instead of relying on it.
    Collect();
    EXPECT_EQ(menu->GetEditMachine(), nullptr);
}

TEST_F(MenuLoadSave, PartsTheDataForgotAreReported) {
    auto* menu = LoadMenu<TMenu_LoadSave_Vargant>(R"(
object Menu/Bare : TMenu_LoadSave_Vargant
  XalbBoolean_BoutonEnable_List = [Menu/Enable0, Menu/Caption1]
  XalbString_BoutonCaption_List = [Menu/Caption0]
end
)",
                                                  "Menu/Bare");
    std::vector<std::string> shown = Shown();
    // The flag list has two entries and the caption list one, which gives the count message. The
    // second flag is really a caption string, which gives the type message. The order matters, as
    // the loop compares the messages by position.
    const std::vector<std::string> expected = {
        "PageUpEnable = nil", "PageDownEnable = nil",
        "XalbString_BoutonCaption_List.Count <>  XalbBoolean_BoutonEnable_List.Count",
        "XalbBoolean_BoutonEnable_List[1] doit être de type TXalbBoolean"};
    // This must stop the test on a mismatch, because the loop below indexes shown by the size of
    // expected.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(shown[i].find("Erreur dans [Menu/Bare] de type [TMenu_LoadSave_Vargant]"), std::string::npos) << shown[i];
        EXPECT_NE(shown[i].find(expected[i]), std::string::npos) << shown[i];
    }
    // Without usable lists the menu pages nothing and reads no button.
    SetSaves(2);
    menu->Refresh();
    menu->PageDown();
    // A page size of 0 keeps the menu from touching the mismatched lists, and paging leaves the
    // first index at 0. Both page flags are missing too, so Refresh has to manage without them.
    EXPECT_EQ(menu->GetPageSize(), 0);
    EXPECT_EQ(menu->GetFirstIndex(), 0);
}

}  // namespace

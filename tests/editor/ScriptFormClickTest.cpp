// An input script's form commands: their lines read, the camera replay passing them over, a
// control clicked by its window's and its own name or caption, items chosen, and the dialog a
// scripted click opens answered by the script instead of waiting for a person.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Dialog.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormService.h"
#include "platform/forms/Views.h"
#include "platform/Application.h"
#include "render/scene/movers/CameraReplay.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputScript.h"

namespace forms = platform::forms;

TEST(ScriptFormCommands, LinesAreReadWithTheirQuotedWords) {
    TCameraInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("3 click \"Tournament Editor\" \"Enregistrer\"  # save\n"
                             "1 key down Up\n"
                             "1 click Editor EditionPositionModeRG \"Centre Case\"\n"
                             "2 answer FolderDialog OK\n",
                             error))
        << error;
    ASSERT_EQ(script.Events().size(), 4u);
    const TCameraScriptEvent& click = script.Events()[1];
    EXPECT_EQ(click.FormCommand, "click");
    EXPECT_EQ(click.FormWords, (std::vector<std::string>{"Editor", "EditionPositionModeRG", "Centre Case"}));
    EXPECT_EQ(script.Events()[2].FormWords, (std::vector<std::string>{"FolderDialog", "OK"}));
    EXPECT_EQ(script.Events()[3].FormWords, (std::vector<std::string>{"Tournament Editor", "Enregistrer"}));

    // The camera replay presses the key of frame 1 and passes the click over.
    platform::TInputStateTracker tracker;
    script.ApplyFrame(1, tracker);
    EXPECT_TRUE(tracker.State().IsKeyDown(platform::kVkUp));

    struct TCase {
        const char* Line;
        const char* Error;
    };
    for (const TCase& c : {TCase{"0 click \"Tournament Editor\"", "click needs a window"},
                           TCase{"0 click A B C D", "click needs a window"},
                           TCase{"0 answer FolderDialog", "answer needs a form"},
                           TCase{"0 click \"Tournament Editor\" \"Enregistrer", "unclosed quote"},
                           TCase{"0 answer \"\" OK", "answer with an empty name"}}) {
        TCameraInputScript bad;
        error.clear();
        EXPECT_FALSE(bad.Parse(std::string("# first\n") + c.Line, error)) << c.Line;
        EXPECT_NE(error.find(std::string("line 2: ") + c.Error), std::string::npos) << c.Line << " -> " << error;
    }
}

namespace {

// Two tabs, a button on the first, a radio group and a tree on the second; listed before it, a
// hidden window of the same caption, passed over.
struct TScriptedWindow : forms::TForm {
    TScriptedWindow() : forms::TForm("EditorForm", "Editor") {}
    forms::TPageControl& Pages = Add<forms::TPageControl>("Pages");
    forms::TTabSheet& General = Pages.AddPage("GeneralTab", "General");
    forms::TButton& Save = General.Add<forms::TButton>("SaveBtn", "Enregistrer");
    forms::TTabSheet& Edition = Pages.AddPage("EditionTab", "Edition");
    forms::TRadioGroup& Mode = Edition.Add<forms::TRadioGroup>(
        "ModeRG", "Mode", std::vector<std::string>{"Libre", "Centre Case (680)", "Coin Case (680)"});
    forms::TTreeView& Types = Edition.Add<forms::TTreeView>("TypesTV");
};

class ScriptFormClick : public ::testing::Test {
protected:
    void SetUp() override {
        forms::TTreeNode& decors = Window.Types.AddRoot("Decors");
        decors.Add("Statues").Add("Statue");
        forms::TTreeNode& vegetation = decors.Add("Vegetation");
        vegetation.Add("Decors/Arbre");
        vegetation.Add("Decors/ArbreMort");
        forms::TTreeNode& ruines = decors.Add("Ruines");
        ruines.Add("Decors/Mort");
        ruines.Add("Ruines/Mort");
        Window.Show();
        UiImports().FormsForInputScript = [this] { return std::vector<forms::TForm*>{&Hidden, &Window}; };
    }
    void TearDown() override { UiImports().FormsForInputScript = nullptr; }

    bool Click(std::vector<std::string> words) {
        Error.clear();
        return ClickFormControl({&Hidden, &Window}, words, Error);
    }

    TScriptedWindow Window;
    forms::TForm Hidden{"OtherForm", "Editor"};
    std::string Error;
};

}  // namespace

TEST_F(ScriptFormClick, ControlsAndItemsAreFoundByNameOrCaption) {
    int saves = 0;
    Window.Save.OnClick = [&](forms::TControl&) { ++saves; };

    // The button's tab is showing: its caption finds it.
    ASSERT_TRUE(Click({"Editor", "Enregistrer"})) << Error;
    EXPECT_EQ(saves, 1);
    // A tab by its caption; the button behind another tab cannot be used.
    ASSERT_TRUE(Click({"Editor", "Edition"})) << Error;
    EXPECT_EQ(Window.Pages.ActivePage(), &Window.Edition);
    EXPECT_FALSE(Click({"EditorForm", "SaveBtn"}));
    EXPECT_NE(Error.find("cannot be used"), std::string::npos) << Error;
    EXPECT_EQ(saves, 1);

    // Items: a radio item by the start of its text, tree nodes by text and by path, a page.
    ASSERT_TRUE(Click({"Editor", "ModeRG", "Centre Case"})) << Error;
    EXPECT_EQ(Window.Mode.ItemIndex(), 1);
    EXPECT_FALSE(Click({"Editor", "ModeRG", "C"}));  // two items start so
    EXPECT_NE(Error.find("no single item"), std::string::npos) << Error;
    EXPECT_EQ(Window.Mode.ItemIndex(), 1);
    // A type's node named by its last step.
    ASSERT_TRUE(Click({"Editor", "TypesTV", "Arbre"})) << Error;
    ASSERT_EQ(Window.Types.Selection().size(), 1u);
    EXPECT_EQ(Window.Types.Selection()[0]->Text, "Decors/Arbre");
    ASSERT_TRUE(Click({"Editor", "TypesTV", "Decors/Statues/Statue"})) << Error;
    EXPECT_EQ(Window.Types.Selection()[0]->Text, "Statue");
    ASSERT_TRUE(Click({"Editor", "Pages", "General"})) << Error;
    EXPECT_EQ(Window.Pages.ActivePage(), &Window.General);

    struct TCase {
        std::vector<std::string> Words;
        const char* Error;
    };
    for (const TCase& c : {TCase{{"Nowhere", "SaveBtn"}, "no window \"Nowhere\""},
                           TCase{{"OtherForm", "SaveBtn"}, "window \"OtherForm\" is hidden"},
                           TCase{{"Editor", "Charger"}, "no control \"Charger\""},
                           TCase{{"Editor", "TypesTV", "Palmier"}, "no single node \"Palmier\""},
                           TCase{{"Editor", "TypesTV", "Mort"}, "no single node \"Mort\""},
                           TCase{{"Editor", "SaveBtn", "x"}, "\"SaveBtn\" button has no items"}}) {
        EXPECT_FALSE(Click(c.Words)) << c.Words[1];
        EXPECT_NE(Error.find(c.Error), std::string::npos) << Error;
    }
}

TEST_F(ScriptFormClick, TheDialogAScriptedClickOpensTakesTheScriptsAnswer) {
    const std::string folder = ::testing::TempDir();
    std::vector<std::string> chosen;
    Window.Save.OnClick = [&](forms::TControl&) {
        forms::TFolderDialog dialog("Sauvegarder");
        dialog.InitialDir = folder;
        chosen.push_back(dialog.Execute() ? dialog.Path() : "cancelled");
        platform::ShowDialog(platform::TDialogIcon::Information, platform::TDialogButtons::Ok, "", "saved");
    };
    TUserInputScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Parse("0 answer FolderDialog OK\n"
                             "0 click Editor Enregistrer\n"
                             "1 click Editor Enregistrer\n"
                             "2 click Editor Charger\n",
                             error))
        << error;
    // Whatever answers forms and boxes outside the script stays in place.
    forms::TScopedForms outside;
    platform::TScopedDialogs outsideBoxes;
    player.PlayFrame(0);
    player.PlayFrame(1);
    player.PlayFrame(2);
    ASSERT_EQ(chosen.size(), 2u);
    auto trimmed = [](std::string p) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    };
    EXPECT_EQ(trimmed(chosen[0]), trimmed(folder));
    // Without an answer the dialog is closed: nothing waits.
    EXPECT_EQ(chosen[1], "cancelled");
    EXPECT_EQ(player.FormCommandsFailed(), 1);
    EXPECT_TRUE(outside.Headless.Shown().empty());
    EXPECT_EQ(outsideBoxes.Headless.ShownCount(), 0u);
    EXPECT_EQ(&forms::Forms(), &outside.Headless);
    EXPECT_EQ(&platform::Dialogs(), &outsideBoxes.Headless);
}

// "quit" ends the program as closing its window does, at its own frame.
TEST(ScriptFormCommands, QuitEndsTheProgramAtItsFrame) {
    TUserInputScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Parse("0 key down Up\n2 quit\n", error)) << error;
    EXPECT_EQ(player.LastFrame(), 2);
    platform::Application().Reset();
    player.PlayFrame(0);
    player.PlayFrame(1);
    EXPECT_FALSE(platform::Application().Terminated());
    player.PlayFrame(2);
    EXPECT_TRUE(platform::Application().Terminated());
    platform::Application().Reset();
    TCameraInputScript bad;
    EXPECT_FALSE(bad.Parse("3 quit now\n", error));
    EXPECT_NE(error.find("unexpected \"now\""), std::string::npos) << error;
}


// The editor's main window over a small flat world: its life cycle (made once, shown and hidden,
// panels refreshed by their period only while on screen, the rectangle selection active only
// while shown), and the tabs it carries itself: Simulation, Inspector, Database, DB2 and Réseau.

#include <regex>
#include <string>
#include <vector>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "app/tasks/TaskControler.h"
#include "editor/EditorSteps.h"
#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/form/TournamentEditor.h"
#include "editor/form/TournamentEditorControl.h"
#include "editor/proplist/XalZPropList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "platform/Clock.h"
#include "platform/forms/FormService.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "tests/units/UnitsFixture.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/pick/TourInfoPick.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/vignettes/VignetteKinds.h"

namespace forms = platform::forms;

namespace {

// A panel that counts what the window asks of it.
class TCountingPanel : public TTournamentEditor_GroupBox {
    XAL_CLASS(TCountingPanel, TTournamentEditor_GroupBox)
public:
    TCountingPanel() = default;
    // The period is set here rather than in Init, so it holds from the moment the panel is added.
    TCountingPanel(forms::TGroupBox* group, int32_t period) : TTournamentEditor_GroupBox(group) { SetRefreshPeriod(period); }
    void Init() override { ++Inits; }
    void Refresh() override { ++Refreshes; }
    void OnEditorShow(TTournamentEditorMainForm*) override { ++Shows; }
    void OnEditorHide(TTournamentEditorMainForm*) override { ++Hides; }
    int Inits = 0, Refreshes = 0, Shows = 0, Hides = 0;
};

// A file panel whose quick save is counted.
class TQuickSavePanel : public TTournamentEditor_GroupBox, public IITournamentEditorQuickSave {
    XAL_CLASS(TQuickSavePanel, TTournamentEditor_GroupBox)
public:
    using TTournamentEditor_GroupBox::TTournamentEditor_GroupBox;
    // Empty until a test sets Folder, which stands for no save made yet: the shortcut then shows a
    // message instead of calling SaveAgainWithReport.
    std::string GetLastSaveFolder() override { return Folder; }
    void SaveAgainWithReport() override { ++Saves; }
    std::string Folder;
    int Saves = 0;
};

// A session that records what the Réseau tab asks.
class TRecordingNetwork : public IITournamentEditorNetwork {
public:
    int32_t Host(const std::string& session, const std::string& player, int32_t port) override {
        Calls.push_back("Host " + session + " " + player + " " + std::to_string(port));
        return 0;
    }
    // The call is logged as its name and arguments joined by spaces, so an empty host leaves two
    // spaces in a row, as in "Client  2302".
    int32_t StartClient(const std::string& host, int32_t port) override {
        Calls.push_back("Client " + host + " " + std::to_string(port));
        return 0;
    }
    // Replaces the whole list with one session. Its first field is the name that the chat group
    // shows once the session is joined.
    int32_t EnumerateHosts(std::vector<std::vector<std::string>>& sessions) override {
        sessions = {{"Partie", "12", "10.0.0.2"}};
        return 0;
    }
    // The session is given by its row in the enumerated list, so joining the single one is logged
    // as "Join 0 Moi".
    int32_t JoinGame(int32_t session, const std::string& player) override {
        Calls.push_back("Join " + std::to_string(session) + " " + player);
        return 0;
    }
    void SendChat(const std::string& text) override { Calls.push_back("Chat " + text); }
    // Peer mode makes the window write a sent chat line into its own memo, prefixed with
    // LocalPlayerName.
    bool IsPeerMode() override { return true; }
    std::string LocalPlayerName() override { return "Moi"; }
    void SendEffet(TSuperXalObject*) override { Calls.push_back("Effet"); }
    std::vector<std::string> Calls;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TCountingPanel)
XAL_IMPLEMENT_CLASS(TQuickSavePanel)

class TournamentEditorTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        // The platform keeps the address of this member, so TearDown has to take it back before
        // the fixture goes.
        platform::SetClock(&Clock);
        Controler = XalNew<TTaskControler>(50000);
        Controler->SetExactTurns(true);
        TUserInputDependantObject_Handler::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        // Made before the camera, which is built on it, and before the selection helper, which
        // takes both; TearDown frees the three in the reverse order.
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Camera = XalNew<TSuperCameraNavigator>(TD3DVector{2720, -1500, 4000}, TD3DVector{0, 1, -0.8f}, kVecZ, 1.0f,
                                               30000.0f, 0.8f, Viewport);
        Helper = THelperSelection::Create(Camera, Viewport);
        TTournamentEditorContext& c = TournamentEditorContext();
        // A callback that the editor asks for its surroundings. It captures the fixture, so it
        // must not outlive the test, and a test may replace it before showing the editor to get
        // other surroundings.
        c.Environment = [this] {
            TTournamentEditorEnvironment env;
            env.Camera = Camera;
            env.Viewport = Viewport;
            env.CaseSize = 680;
            return env;
        };
        c.Imports.Network = &Network;
        // The configured port, which the network tab falls back on when neither port field is
        // filled.
        c.Imports.NetworkPort = [] { return 2302; };
    }
    void TearDown() override {
        // The window goes first, while the camera, viewport, helper and controller it works with
        // are still alive.
        ReleaseTournamentEditor();
        TTournamentEditorContext& c = TournamentEditorContext();
        // These refer to the fixture or its members; cleared so that the global context holds
        // nothing of a finished test.
        c.Environment = nullptr;
        c.Imports.Network = nullptr;
        c.Imports.NetworkPort = nullptr;
        XalFree(Helper);
        XalFree(Camera);
        XalFree(Viewport);
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        KillAllUnits();
        XalFree(Controler);
        platform::SetClock(nullptr);
        UnitsFixture::TearDown();
    }

    // Null until the editor is first shown and again after ReleaseTournamentEditor; hiding it does
    // not make it null.
    static TTournamentEditorMainForm* Editor() { return TournamentEditorContext().MainForm; }
    // Dereferences the editor without a check, so a test must show it first.
    static TTournamentEditorWindow& Window() { return Editor()->Window(); }
    // Files a plain object under a path whose slashes become the levels of the database tree;
    // Owned keeps it for the fixture's clean-up.
    TSuperXalObject* Named(const std::string& name) {
        auto* o = XalNew<TSuperXalObject>();
        Owned.push_back(o);
        XalRegisterInQDLDatabase(o, name);
        return o;
    }
    // The first call makes and registers the decor type, and later calls reuse it, so its name is
    // registered once per test.
    TUnitBaliseDecorsASE* Decor(const TD3DVector& at) {
        if (!DecorsType) {
            DecorsType = XalNew<TTypeWarriorDecors>();
            DecorsType->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
            XalRegisterInQDLDatabase(DecorsType, "TypeWarrior/Decors/Rocher");
            Owned.push_back(DecorsType);
        }
        // The cast gives null if the factory found by name builds another class.
        return dynamic_cast<TUnitBaliseDecorsASE*>(DecorsType->CreateUnit(at, Floor(), nullptr, nullptr));
    }
    // Counts exact matches of the class, not classes derived from it. Units already dying are left
    // out, so a kill shows at once, without waiting for collection.
    static int LiveOfClass(TXalClassRef cls) {
        int n = 0;
        for (TXalListNode* node = GetUnitXalList()->Head(); node; node = node->GetNext()) {
            auto* u = static_cast<TunitBalise*>(node->GetData());
            if (!u->IsDying() && !u->IsXalDead() && u->GetClassType() == cls) ++n;
        }
        return n;
    }

    platform::TManualClock Clock;
    TTaskControler* Controler = nullptr;
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    THelperSelection* Helper = nullptr;
    TTypeWarriorDecors* DecorsType = nullptr;
    TRecordingNetwork Network;
    // Answers the modal forms in place of a user: with a scripted answer if one was given,
    // otherwise with the form's safe choice.
    forms::TScopedForms Forms;
};

TEST_F(TournamentEditorTest, ToggleMakesTheWindowOnceAndShowsAndHidesIt) {
    EXPECT_EQ(Editor(), nullptr);
    ToggleTournamentEditor();
    TTournamentEditorMainForm* first = Editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Window().Caption, "Tournament Editor");
    EXPECT_EQ(Window().Left, 0);
    EXPECT_EQ(Window().Top, 800);
    EXPECT_TRUE(Window().Visible());
    // This flag follows the window's visibility, and the map loading step reads it to decide
    // whether to show the editor.
    EXPECT_TRUE(Flags->FEditor);
    // The timer runs while the window is shown; the second toggle must stop it, or the panels
    // would go on refreshing out of sight.
    EXPECT_TRUE(first->HasTimer());
    ASSERT_NE(first->SelectionHandler(), nullptr);
    EXPECT_FALSE(first->SelectionHandler()->GetInactif());

    ToggleTournamentEditor();
    // Hiding keeps the same object, so the state of the window and its panels survives until it is
    // shown again.
    EXPECT_EQ(Editor(), first);
    EXPECT_FALSE(Window().Visible());
    EXPECT_FALSE(Flags->FEditor);
    EXPECT_FALSE(first->HasTimer());
    EXPECT_TRUE(first->SelectionHandler()->GetInactif());

    // The map loader shows the open editor again: still the one window.
    ToggleTournamentEditor();
    // Unlike the toggle, this leaves a window that is already visible as it is.
    ShowTournamentEditor();
    EXPECT_EQ(Editor(), first);
    EXPECT_TRUE(Window().Visible());
    // The tabs, in order, with the groups the panels fill.
    const std::vector<std::string> tabs = {"General", "Creation", "Edition",  "Simulation", "Inspector",
                                           "Database", "DB2",     "EffetMap", "Réseau",     "Camera"};
    // Fatal on a mismatch, because the loop after it asks for pages by index.
    ASSERT_EQ(Window().MainPageControl.PageCount(), int(tabs.size()));
    for (size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(Window().MainPageControl.Page(int(i)).Caption, tabs[i]);
    // Looked up by component name, so a group that is renamed or removed is reported by that name.
    for (const char* group : {"EditionScaleGB", "EditionOrientationGB", "EditionAltitudeGB", "EditionEditionGB",
                              "EditionPositionModeRG", "CreationPositionModeRG", "CreationDecorsTV",
                              "CreationDecorsCourantLbl", "SelectionListExtView", "DiversGroupBox", "GeneralFileGB",
                              "CameraPlayerGB", "EditionAnimCameraGB", "CameraMoverRG", "LoadSaveCameraGB",
                              "ChangerMapGB"})
        EXPECT_NE(Window().Find(group), nullptr) << group;
}

// The visibility window first shows where it hides neither the editor's menus nor its tabs: under
// the editor's window, or on a screen too low for both, beside its lower part, within the screen.
TEST_F(TournamentEditorTest, TheVisibilityWindowLeavesTheEditorsTabsInSight) {
    // The pair 0 by 0 stands for an unknown screen size, the next for a screen with a set size,
    // and the last for a low one.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1280, 1024}, std::pair{800, 600}}) {
        // Copied into plain variables because a lambda cannot capture structured bindings before
        // C++20.
        const int width = w, height = h;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TournamentEditorContext().Environment = [this, width, height] {
            TTournamentEditorEnvironment env;
            env.Camera = Camera;
            env.Viewport = Viewport;
            env.CaseSize = 680;
            env.ScreenWidth = width;
            env.ScreenHeight = height;
            return env;
        };
        ShowTournamentEditor();
        const forms::TForm* visibility = Editor()->VisibilityForm();
        ASSERT_NE(visibility, nullptr);
        EXPECT_TRUE(visibility->Visible());
        const forms::TForm& editor = Window();
        ASSERT_GE(editor.FirstLeft, 0);
        ASSERT_GE(editor.FirstTop, 0);
        // Below the title, the menus and the tab bar of the editor.
        EXPECT_GE(visibility->FirstTop, editor.FirstTop + 24 + 96);
        EXPECT_GE(visibility->FirstLeft, 0);
        if (width > 0) {
            // With a known size the whole window must fit: on the 800 by 600 screen its right edge
            // may reach 800 at most.
            EXPECT_LE(visibility->FirstLeft + visibility->Width, width);
            EXPECT_LE(visibility->FirstTop + 24 + visibility->Height, height);
        } else {
            // With no known size there is no low screen to make room for, so the place under the
            // editor is the one accepted.
            EXPECT_GE(visibility->FirstTop, editor.FirstTop + 24 + editor.Height);
        }
        // Released on each pass so that the next one makes both windows anew from its own
        // Environment; a window that still existed would keep its first position.
        ReleaseTournamentEditor();
    }
}

// A map's objects loaded: "-Editor" (or an editor left open) shows it, else nothing opens.
TEST_F(TournamentEditorTest, MapLoadShowsTheEditorOnlyWhenItsFlagIsSet) {
    TModuleStepRegistry steps;
    RegisterEditorSteps(steps);
    // The step is found by its exact text, so rewording it where it is registered fails here.
    const TModuleStepRegistry::TBinding* b = steps.Find("tournament editor window (-Editor)");
    ASSERT_NE(b, nullptr);
    auto* module = XalNew<TXalCluster>();
    // Run directly with the flag off, then on, to show that the flag alone decides.
    b->Run(*module);
    EXPECT_EQ(Editor(), nullptr);
    Flags->FEditor = true;
    b->Run(*module);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Window().Visible());
    XalFree(module);
}

TEST_F(TournamentEditorTest, PanelsRefreshByTheirPeriodOnlyWhileOnScreen) {
    ShowTournamentEditor();
    TTournamentEditorWindow& w = Window();
    ASSERT_EQ(w.MainPageControl.ActivePage(), &w.GeneralTabSheet);
    // The first two panels sit on groups of the active General page and the third on the Edition
    // page. They are added after the window was shown, so their show counters start with the next
    // showing.
    auto* every10 = XalNew<TCountingPanel>(&w.CalquesGenerauxGB, 10);
    auto* every1 = XalNew<TCountingPanel>(&w.ChangerMapGB, 1);
    auto* otherTab = XalNew<TCountingPanel>(&w.EditionScaleGB, 1);
    for (TCountingPanel* p : {every10, every1, otherTab}) Editor()->AddControl(p);

    // A panel refreshes when the step count is a multiple of its period: 25 is not a multiple of
    // 10, so the slower panel waits, while 30 is. Any count suits a period of 1.
    Flags->FStepCount = 25;
    Editor()->OnTimer();
    EXPECT_EQ(every10->Refreshes, 0);
    EXPECT_EQ(every1->Refreshes, 1);
    EXPECT_EQ(otherTab->Refreshes, 0);  // its tab is not the active page
    Flags->FStepCount = 30;
    Editor()->OnTimer();
    EXPECT_EQ(every10->Refreshes, 1);
    EXPECT_EQ(every1->Refreshes, 2);

    // The timer of the non-pausable layer drives the refreshes while shown, and only then.
    for (int i = 0; i < 3; ++i) Controler->Step();
    // Two refreshes came from the direct calls; the three steps must add at least two, which
    // leaves room for one step on which the timer does not fire.
    EXPECT_GE(every1->Refreshes, 4);
    HideTournamentEditor();
    EXPECT_EQ(every1->Hides, 1);
    // Taken after hiding, so any later growth can come from nothing but a timer still running.
    const int before = every1->Refreshes;
    for (int i = 0; i < 3; ++i) Controler->Step();
    EXPECT_EQ(every1->Refreshes, before);
    ShowTournamentEditor();
    // One, not two: the panels were added after the first showing.
    EXPECT_EQ(every1->Shows, 1);
    EXPECT_EQ(every1->Hides, 1);
}

TEST_F(TournamentEditorTest, DestroyingDecorsAsksFirstAndAbortKillsNothing) {
    Decor({2000, 2000, 0});
    Decor({2600, 2000, 0});
    ShowTournamentEditor();
    const TXalClassRef decors = TUnitBaliseDecorsASE::StaticClass();
    ASSERT_EQ(LiveOfClass(decors), 2);
    ASSERT_TRUE(Window().MainPageControl.InputPage("SimulationTabSheet"));
    // Nobody answers: the box keeps the safe side.
    ASSERT_TRUE(Window().DetruireDecorsBtn.Click());
    EXPECT_EQ(LiveOfClass(decors), 2);
    ASSERT_FALSE(Forms.Headless.Answered().empty());
    // The last form answered must have been closed by its abort button, which shows that the
    // question was asked and not merely that nothing was killed.
    EXPECT_NE(Forms.Headless.Answered().back().find("AbortBtn"), std::string::npos);

    forms::TFormAnswer ok;
    ok.Form = "ConfirmationForm";
    ok.Click = "OkBtn";
    // The answer must be queued before the click, since the confirmation is answered while the
    // click is being handled.
    Forms.Headless.Script(ok);
    ASSERT_TRUE(Window().DetruireDecorsBtn.Click());
    EXPECT_EQ(LiveOfClass(decors), 0);
}

TEST_F(TournamentEditorTest, InspectorFindsByExpressionAndReportsABadOne) {
    TSuperXalObject* target = Named("Outils/Inspecte/Cible");
    ShowTournamentEditor();
    TTournamentEditorWindow& w = Window();
    ASSERT_TRUE(w.MainPageControl.InputPage("InspectorTabSheet"));
    // A leftover text that the failed search below has to clear, so an old result cannot pass for
    // a new one.
    w.InspectFoundEdit.Text = "ancien";

    w.InspectNameEdit.Text = "^Rien$";
    ASSERT_TRUE(w.InspectBtn.Click());
    EXPECT_EQ(w.InspectFoundEdit.Text, "");
    EXPECT_EQ(Editor()->InspectForm(), nullptr);

    // The count of boxes runs on, so the check compares it with its value just before the click.
    const uint64_t boxes = Dialogs.Headless.ShownCount();
    // An unclosed group is not a valid regular expression. The click must not throw but show one
    // box that quotes the text in square brackets, and open no inspector.
    w.InspectNameEdit.Text = "(";
    ASSERT_NO_THROW(w.InspectBtn.Click());
    ASSERT_EQ(Dialogs.Headless.ShownCount(), boxes + 1);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("[(]"), std::string::npos);
    EXPECT_EQ(Editor()->InspectForm(), nullptr);

    // Matches part of "Outils/Inspecte/Cible" in another case, so the search is neither anchored
    // nor case-sensitive.
    w.InspectNameEdit.Text = "inspecte/c";
    ASSERT_TRUE(w.InspectBtn.Click());
    EXPECT_EQ(w.InspectFoundEdit.Text, "Outils/Inspecte/Cible");
    ASSERT_NE(Editor()->InspectForm(), nullptr);
    EXPECT_EQ(Editor()->InspectForm()->PropList()->Objects(), std::vector<TSuperXalObject*>{target});
}

TEST_F(TournamentEditorTest, DatabaseTreeShowsNamespacesSortedAndInspectsANode) {
    // The deeper object is registered first, so the order of the nodes below cannot come from the
    // order of registration.
    TSuperXalObject* b = Named("ZoneTest/Sous/b");
    Named("ZoneTest/a");
    ShowTournamentEditor();
    TTournamentEditorWindow& w = Window();
    ASSERT_TRUE(w.MainPageControl.InputPage("DatabaseTabSheet"));
    // The tree is filled by this button, so it has to be pressed before any path is looked up.
    ASSERT_TRUE(w.DatabaseTreeRefreshBtn.Click());
    forms::TTreeNode* zone = w.DatabaseTV.FindPath("ZoneTest");
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->Children().size(), 2u);
    // By byte value "S" (83) comes before "a" (97), so sorting the names by plain byte comparison
    // would fail here.
    EXPECT_EQ(zone->Children()[0]->Text, "a");
    EXPECT_EQ(zone->Children()[1]->Text, "Sous");
    forms::TTreeNode* node = w.DatabaseTV.FindPath("ZoneTest/Sous/b");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(w.DatabaseTV.InputSelect(*node));
    EXPECT_EQ(Editor()->PropList1()->Objects(), std::vector<TSuperXalObject*>{b});
    EXPECT_EQ(w.DatabaseNameEdit.Text, "ZoneTest/Sous/b");
    EXPECT_EQ(w.DatabaseHistoryCB.Items, std::vector<std::string>{"ZoneTest/Sous/b"});
    // Chosen again: listed once.
    w.DatabaseTV.SelectOnly(nullptr);
    // The selection was cleared just before, so choosing the same node is a change once more and
    // reaches the history a second time.
    ASSERT_TRUE(w.DatabaseTV.InputSelect(*node));
    EXPECT_EQ(w.DatabaseHistoryCB.Items.size(), 1u);
}

TEST_F(TournamentEditorTest, MaskMatchesNamesWithEveryExpressionCharacterTakenAsItself) {
    struct TCase {
        const char* Mask;
        const char* Name;
        bool Matches;
    };
    // The names are in upper case and the masks mostly in lower. A mask may match anywhere in the
    // name, as "(" does in "A(B", and the star also accepts an empty run. It does not stand for
    // every character: "a*b" does not match "A.B", although slashes, spaces and the two UTF-8
    // bytes of the pound sign are accepted.
    const TCase cases[] = {
        {"*texture*", "DATA/TEXTURE/SOL", true},
        {"*texture*", "DATA/TEXTUR/SOL", false},
        {"a.b", "AXB", false},
        {"a.b", "A.B", true},
        {"x+y", "XXY", false},
        {"x+y", "X+Y", true},
        {"f(1)", "F(1)", true},
        {"(", "A(B", true},
        {"[ab]", "A", false},
        {"[ab]", "[AB]", true},
        {"c$", "C$D", true},
        {"a|b", "B", false},
        {"^z", "Z", false},
        {"back\\slash", "BACK\\SLASH", true},
        {"*", "", true},
        {"prix*1", "PRIX\xC2\xA3:@ 1", true},
        {"a*b", "A.B", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Mask) + " on " + c.Name);
        std::regex re;
        // Compiled without the ignore-case option, so matching lower-case masks to upper-case
        // names is the work of MaskToRegex. Masks such as "(" must also come out as valid
        // expressions.
        ASSERT_NO_THROW(re.assign(TTournamentEditorMainForm::MaskToRegex(c.Mask), std::regex::ECMAScript));
        EXPECT_EQ(std::regex_search(std::string(c.Name), re), c.Matches);
    }
}

TEST_F(TournamentEditorTest, DB2AddsByMaskFiltersAndDeletesTheSelection) {
    Named("Textures/Sol");
    Named("Textures/Mur");
    Named("Autre/Chose");
    ShowTournamentEditor();
    TTournamentEditorWindow& w = Window();
    ASSERT_TRUE(w.MainPageControl.InputPage("DB2TabSheet"));
    // Adds the two names under Textures and leaves out "Autre/Chose".
    w.RegexEdit.Text = "textures/*";
    ASSERT_TRUE(w.RegexAddBtn.Click());
    ASSERT_EQ(w.ListBoxQDLObjects.Items().size(), 2u);
    // This button narrows the rows already listed instead of adding from the database, so one of
    // the two remains.
    w.RegexEdit.Text = "*sol";
    ASSERT_TRUE(w.RegexLBBtn.Click());
    ASSERT_EQ(w.ListBoxQDLObjects.Items().size(), 1u);
    EXPECT_EQ(w.ListBoxQDLObjects.Cell(0, 0), "Textures/Sol");

    w.RegexEdit.Text = "*";
    ASSERT_TRUE(w.RegexAddBtn.Click());
    // The exact number is left open; the deletions below are checked relative to it.
    const size_t all = w.ListBoxQDLObjects.Items().size();
    ASSERT_GE(all, 4u);
    ASSERT_TRUE(w.ListBoxQDLObjects.InputSelect(0));
    ASSERT_TRUE(w.ListBoxPopup.InputClick("EffacerSelectionnesItem"));
    EXPECT_EQ(w.ListBoxQDLObjects.Items().size(), all - 1);
    // The row selected before has been deleted, so a row must be selected again for the opposite
    // command to have one to keep.
    ASSERT_TRUE(w.ListBoxQDLObjects.InputSelect(0));
    ASSERT_TRUE(w.ListBoxPopup.InputClick("EffacerNonSelectionnesItem"));
    EXPECT_EQ(w.ListBoxQDLObjects.Items().size(), 1u);
}

TEST_F(TournamentEditorTest, SearchingTakesTheConfiguredPortUnlessOneIsTyped) {
    ShowTournamentEditor();
    TTournamentEditorWindow& w = Window();
    struct TCase {
        const char* HostPort;
        const char* RemotePort;
        int32_t Port;
    };
    // The remote port comes first, then the host port, then the configured one: "3000" with "4000"
    // gives 4000, "3000" alone gives 3000, and two empty fields give 2302.
    const TCase cases[] = {{"", "", 2302}, {"3000", "", 3000}, {"3000", "4000", 4000}, {"", "4000", 4000}};
    ASSERT_TRUE(w.MainPageControl.InputPage("ReseauTabSheet"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.HostPort) + "/" + c.RemotePort);
        w.HostPortEdit.Text = c.HostPort;
        w.RemotePortEdit.Text = c.RemotePort;
        // A search leaves its button disabled, so each case enables it again.
        w.RechercherBtn.Enabled = true;
        // Emptied so that the front entry belongs to this case's search.
        Network.Calls.clear();
        ASSERT_TRUE(w.RechercherBtn.Click());
        ASSERT_FALSE(Network.Calls.empty());
        EXPECT_EQ(Network.Calls.front(), "Client  " + std::to_string(c.Port));
    }
    EXPECT_FALSE(w.RechercherBtn.Enabled);
    // Four searches have run, yet there is one row: each result replaces the list instead of
    // adding to it.
    ASSERT_EQ(w.SessionsLV.Items().size(), 1u);
    // Joining stays disabled until a session is selected, even though one is listed.
    EXPECT_FALSE(w.RejoindreBtn.Enabled);
    ASSERT_TRUE(w.SessionsLV.InputSelect(0));
    EXPECT_TRUE(w.RejoindreBtn.Enabled);
    w.PlayerNameEdit.Text = "Moi";
    ASSERT_TRUE(w.RejoindreBtn.Click());
    EXPECT_EQ(Network.Calls.back(), "Join 0 Moi");
    EXPECT_EQ(w.ChatGB.Caption, "Partie");
    EXPECT_TRUE(w.EnvoyerAuxAutresBtn.Enabled);

    // The chat line shows here in peer mode; an empty line sends nothing.
    ASSERT_TRUE(w.ReseauPageControl.InputPage("ChatTabSheet"));
    w.ChatMessageEdit.Text = "salut";
    ASSERT_TRUE(w.EnvoyerBtn.Click());
    EXPECT_EQ(Network.Calls.back(), "Chat salut");
    EXPECT_EQ(w.ChatMemo.Text, "Moi:salut");
    EXPECT_EQ(w.ChatMessageEdit.Text, "");
    // The field was emptied by sending, so the next click is the empty-line case and must leave
    // the log unchanged.
    const size_t calls = Network.Calls.size();
    ASSERT_TRUE(w.EnvoyerBtn.Click());
    EXPECT_EQ(Network.Calls.size(), calls);
}

TEST_F(TournamentEditorTest, SaveShortcutNeedsAFirstSaveThroughTheFilePanel) {
    ShowTournamentEditor();
    const uint64_t boxes = Dialogs.Headless.ShownCount();
    // No file panel is set yet, so the shortcut must cope without one and show its message.
    XalKey_Down_SauveObjets3D(nullptr);
    ASSERT_EQ(Dialogs.Headless.ShownCount(), boxes + 1);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("Il faut faire une première sauvegarde"), std::string::npos);

    auto* files = XalNew<TQuickSavePanel>(&Window().GeneralFileGB);
    Editor()->AddControl(files);
    Editor()->SetGeneralFileGB(files);
    XalKey_Down_SauveObjets3D(nullptr);
    // Having a panel is not enough: its last folder is still empty, so a second box appears and
    // nothing is saved.
    EXPECT_EQ(files->Saves, 0);
    EXPECT_EQ(Dialogs.Headless.ShownCount(), boxes + 2);
    files->Folder = "Data/Cartes/MapDuel/Objets3D";
    XalKey_Down_SauveObjets3D(nullptr);
    EXPECT_EQ(files->Saves, 1);
    // The successful save goes straight to the panel, with no further box.
    EXPECT_EQ(Dialogs.Headless.ShownCount(), boxes + 2);
}

// Ctrl+F11: the inspector opens on the one editable object selected, and a value typed in its
// grid reaches the object; with two selected it opens on none.
TEST_F(TournamentEditorTest, ObjectInspectorEditsTheOneSelectedDecor) {
    TUnitBaliseDecorsASE* a = Decor({2000, 2000, 0});
    TUnitBaliseDecorsASE* b = Decor({2600, 2000, 0});
    ShowTournamentEditor();
    TRectangleSelectionHandler_TournamentEditor* handler = Editor()->SelectionHandler();
    ASSERT_NE(handler, nullptr);
    // The two decors are added as one batch, so the selection holds both when the inspector is
    // asked for.
    handler->BeginBatch();
    handler->AddSelected(a);
    handler->AddSelected(b);
    handler->EndBatch();
    Editor()->InspectSelectedEditable();
    EXPECT_EQ(Editor()->InspectForm(), nullptr);

    // A new batch replaces the previous selection rather than extending it; otherwise two decors
    // would still be selected and the inspector would stay closed.
    handler->BeginBatch();
    handler->AddSelected(a);
    handler->EndBatch();
    Editor()->InspectSelectedEditable();
    ASSERT_NE(Editor()->InspectForm(), nullptr);
    EXPECT_TRUE(Editor()->InspectForm()->Form().Visible());
    // The value is typed through the grid, as a user would do it, so the path from the row to the
    // object's property is covered as well.
    forms::TPropertyGrid* grid = Editor()->InspectForm()->PropList()->Grid();
    forms::TPropertyRow* name = nullptr;
    for (forms::TPropertyRow* r : grid->ShownRows())
        if (r->Name == "EditName") name = r;
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(grid->InputValue(*name, "Chene"));
    EXPECT_EQ(a->GetEditName(), "Chene");
    // The other decor shares the same type, so this shows that the name is written to the selected
    // unit and not to the type.
    EXPECT_EQ(b->GetEditName(), "");
}

// The pick display's texts, the "Vitesse" menu and the map-change group on a small form, with a
// shell and map list of the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "editor/panels/EditorPanelSupport.h"
#include "editor/panels/PickAndMapPanels.h"
#include "effects/EffectsImports.h"
#include "effects/rules/GameModeRules.h"
#include "effects/sequencers/SequencerClasses.h"
#include "platform/forms/Form.h"
#include "platform/forms/Views.h"
#include "session/params/ParamJeu.h"

using namespace platform::forms;

namespace {

// The panel writes numbers with the user's decimal point. Expected texts are written with '.' and
// converted here, so the test passes under any regional setting.
std::string PickLocal(std::string text) {
    const char point = UserDecimalPoint();
    for (char& c : text)
        if (c == '.') c = point;
    return text;
}

// Records what the panel asks of the shell, and the editor's hiding, in order.
class TChangerMapShell : public TEffetShellServices {
public:
    void ChangeMap(const std::string& mapName) override { Calls.push_back("ChangeMap " + mapName); }
    void EndMatch() override { Calls.push_back("EndMatch"); }
    // The fixture's HideEditor hook adds "Hide" to this same list, which is what makes the order
    // between hiding and shell calls testable.
    std::vector<std::string> Calls;
};

// Only the map played is asked.
class TMapPlayed : public IIGameModeServices {
public:
    bool GetPlayers(std::vector<TGameModePlayer>&) override { return false; }
    int32_t GetHostPlayerID() override { return 0; }
    TunitBalise* GetCampMarkerUnit(TCamp*) override { return nullptr; }
    // Becomes the current map in the last test, where the game's own hooks ask for it.
    std::string GetMapAJouer() override { return "Foret"; }
    void SendEffetQDLToAll(const std::string&) override {}
};

}  // namespace

TEST(PickPanel, ShowsThePointAndItsCaseTruncatedTowardZero) {
    TForm form("PickTest");
    auto& group = form.Add<TGroupBox>("DiversGroupBox", "Divers");
    TTournamentEditor_GB_Pick::BuildControls(group);
    // 680 is the size of one case: a coordinate divided by it and cut toward zero gives the case
    // number.
    auto* panel = XalNew<TTournamentEditor_GB_Pick>(group, 680.0f);
    panel->ShowPoint({1, 2, 3});  // before Init: nothing bound, nothing written
    EXPECT_EQ(form.Get<TLabel>("Pick_X").Caption, "X : ");
    panel->Init();
    EXPECT_EQ(panel->GetRefreshPeriod(), 1);
    struct TCase {
        TD3DVector Point;
        const char* X;
        const char* Y;
        const char* Z;
        const char* CX;
        const char* CY;
    };
    // -100 / 680 is about -0.15 and gives case 0, where rounding down would give -1. 1359.96 shows
    // as 1360.0 but stays in case 1, so the case comes from the coordinate and not from its text.
    // 123456.7 shows as 123457.0, and 181.55 cases become 181.
    for (const TCase& c : {TCase{{-100, 680, 0}, "X : -100.0", "Y : 680.0", "Z : 0.0", "CX : 0", "CY : 1"},
                           TCase{{-700, 1359.96f, 12.26f}, "X : -700.0", "Y : 1360.0", "Z : 12.3", "CX : -1", "CY : 1"},
                           TCase{{123456.7f, 0.04f, -3}, "X : 123457.0", "Y : 0.0", "Z : -3.0", "CX : 181", "CY : 0"}}) {
        SCOPED_TRACE(c.X);
        panel->ShowPoint(c.Point);
        EXPECT_EQ(form.Get<TLabel>("Pick_X").Caption, PickLocal(c.X));
        EXPECT_EQ(form.Get<TLabel>("Pick_Y").Caption, PickLocal(c.Y));
        EXPECT_EQ(form.Get<TLabel>("Pick_Z").Caption, PickLocal(c.Z));
        EXPECT_EQ(form.Get<TLabel>("PickCaseX").Caption, c.CX);
        EXPECT_EQ(form.Get<TLabel>("PickCaseY").Caption, c.CY);
    }
    XalFree(panel);

    // No world (case 0): the cases stay blank instead of dividing by 0.
    auto* noWorld = XalNew<TTournamentEditor_GB_Pick>(group, 0.0f);
    noWorld->Init();
    noWorld->ShowPoint({50, 60, 0});
    // The first panel left "CX : 181" in this same label, so the blank text proves that it is
    // rewritten and not merely left alone.
    EXPECT_EQ(form.Get<TLabel>("PickCaseX").Caption, "CX : ");
    EXPECT_EQ(form.Get<TLabel>("Pick_X").Caption, PickLocal("X : 50.0"));
    // Without a pick in the game, a refresh leaves the texts alone.
    noWorld->Refresh();
    EXPECT_EQ(form.Get<TLabel>("Pick_X").Caption, PickLocal("X : 50.0"));
    XalFree(noWorld);
}

TEST(SpeedMenu, EachItemSetsItsSpeed) {
    TForm form("SpeedTest");
    auto& menu = form.Add<TMainMenu>("MainMenu");
    TMenuItem& vitesse = menu.Add("Vitesse", "Vitesse");
    TTournamentEditor_MenuVitesse::BuildControls(vitesse);
    ASSERT_EQ(vitesse.Items().size(), 7u);
    auto* tasks = XalNew<TTaskControler>(50000);
    // The panel sets the speed on the controller it is given here, so it is freed before that
    // controller below.
    auto* panel = XalNew<TTournamentEditor_MenuVitesse>(&form, vitesse, tasks);
    struct TCase {
        const char* Path;
        const char* Caption;
        float Speed;
    };
    // Neighbouring speeds all differ, so a click that did nothing would leave the previous speed
    // and fail. Even x1 is tested this way, coming after 0.5.
    for (const TCase c : {TCase{"Vitesse/VitesseDiv10", "x1/10", 0.1f}, TCase{"Vitesse/VitesseDiv5", "x1/5", 0.2f},
                          TCase{"Vitesse/VitesseDiv2", "x1/2", 0.5f}, TCase{"Vitesse/VitesseX1", "x1", 1.0f},
                          TCase{"Vitesse/VitesseX2", "x2", 2.0f}, TCase{"Vitesse/VitesseX5", "x5", 5.0f},
                          TCase{"Vitesse/VitesseX10", "x10", 10.0f}}) {
        SCOPED_TRACE(c.Path);
        ASSERT_NE(menu.Find(c.Path), nullptr);
        EXPECT_EQ(menu.Find(c.Path)->Caption, c.Caption);
        ASSERT_TRUE(menu.InputClick(c.Path));
        EXPECT_FLOAT_EQ(tasks->GetVitesseDuJeu(), c.Speed);
    }
    XalFree(panel);
    XalFree(tasks);
}

// Builds the controls once per test but leaves the panel to Make, since each test needs other maps
// or hooks.
class ChangerMapPanel : public ::testing::Test {
protected:
    void SetUp() override {
        Group = &Form.Add<TGroupBox>("ChangerMapGB", "Changer carte");
        TTournamentEditor_ChangerMap::BuildControls(*Group);
    }
    // The panel must go before Form, a member that is destroyed only after TearDown.
    void TearDown() override { XalFreeAndNil(Panel); }
    // Make only overwrites Panel, so a test that calls it twice frees the first panel in between.
    void Make(std::vector<std::string> maps, std::string current) {
        TChangerMapHooks hooks;
        // The maps are captured by value because the panel calls this hook long after Make has
        // returned. Scans counts the calls, to show that the list is read once.
        hooks.MapNames = [this, maps] {
            ++Scans;
            return maps;
        };
        hooks.CurrentMap = [current] { return current; };
        hooks.HideEditor = [this] { Shell.Calls.push_back("Hide"); };
        hooks.Shell = &Shell;
        Panel = XalNew<TTournamentEditor_ChangerMap>(*Group, std::move(hooks));
    }
    bool Enabled(const char* name) const { return Form.Get<TControl>(name).Enabled; }
    TComboBox& List() const { return Form.Get<TComboBox>("ChangerMapMapListCB"); }

    TForm Form{"MapTest"};
    TGroupBox* Group = nullptr;
    TChangerMapShell Shell;
    TTournamentEditor_ChangerMap* Panel = nullptr;
    int Scans = 0;
};

TEST_F(ChangerMapPanel, RefreshFillsTheListOnceOnTheCurrentMapThenLoadsAndReplays) {
    // The current map differs in case from the listed "Foret". It is still found, and the list's
    // spelling is the one passed to ChangeMap.
    Make({"Duel", "Foret", "Plaine"}, "FORET");
    EXPECT_TRUE(Enabled("ChangerMapRaffraichirBtn"));
    EXPECT_TRUE(Enabled("ChangerMapRejouerBtn"));
    EXPECT_FALSE(Enabled("ChangerMapEditeurBtn"));
    EXPECT_FALSE(Enabled("ChangerMapJeuBtn"));
    EXPECT_FALSE(Enabled("ChangerMapMapListCB"));
    // A click on a disabled button is refused and must leave no trace in Shell.Calls.
    EXPECT_FALSE(Form.Click("ChangerMapEditeurBtn"));

    ASSERT_TRUE(Form.Click("ChangerMapRaffraichirBtn"));
    EXPECT_EQ(List().Items, (std::vector<std::string>{"Duel", "Foret", "Plaine"}));
    EXPECT_EQ(List().Selected(), "Foret");
    EXPECT_FALSE(Form.Click("ChangerMapRaffraichirBtn"));  // disabled now
    // Calls the fill directly, past the disabled button: the panel itself must refuse a second
    // scan.
    Panel->FillMapList();
    EXPECT_EQ(Scans, 1);
    EXPECT_TRUE(Enabled("ChangerMapEditeurBtn"));
    EXPECT_TRUE(Enabled("ChangerMapMapListCB"));

    ASSERT_TRUE(Form.Click("ChangerMapEditeurBtn"));
    // The index counts from 0, so 2 is "Plaine".
    ASSERT_TRUE(List().InputIndex(2));
    ASSERT_TRUE(Form.Click("ChangerMapJeuBtn"));
    ASSERT_TRUE(Form.Click("ChangerMapRejouerBtn"));
    // Loading in the editor gives only "ChangeMap Foret" and keeps the editor open. Loading in the
    // game and replaying each hide the editor first, then call ChangeMap or EndMatch.
    EXPECT_EQ(Shell.Calls,
              (std::vector<std::string>{"ChangeMap Foret", "Hide", "ChangeMap Plaine", "Hide", "EndMatch"}));
}

TEST_F(ChangerMapPanel, NoMapOrAnUnknownOneLoadsNothing) {
    // The current map is not listed: the first one is chosen.
    Make({"Duel", "Foret"}, "Disparue");
    Panel->FillMapList();
    EXPECT_EQ(List().Selected(), "Duel");
    // A name typed that no map has, and then no choice at all: nothing is loaded, nothing hidden.
    List().Editable = true;
    // The typed text matches no item, so ChosenMap answers an empty name and both loads stop
    // before they hide or call anything.
    ASSERT_TRUE(List().InputText("Inconnue"));
    EXPECT_EQ(Panel->ChosenMap(), "");
    Panel->LoadInGame();
    Panel->LoadInEditor();
    EXPECT_TRUE(Shell.Calls.empty());
    XalFreeAndNil(Panel);

    Make({}, "Duel");
    Panel->FillMapList();
    EXPECT_EQ(List().ItemIndex(), -1);
    // After a fill the buttons are enabled even with an empty list, so the clicks succeed; the
    // missing choice is what stops the load.
    ASSERT_TRUE(Form.Click("ChangerMapJeuBtn"));
    ASSERT_TRUE(Form.Click("ChangerMapEditeurBtn"));
    EXPECT_TRUE(Shell.Calls.empty());
}

TEST_F(ChangerMapPanel, TheGameHooksScanTheSoloMapsAndAskTheMapPlayed) {
    int hidden = 0;
    TChangerMapHooks hooks = GameChangerMapHooks([&hidden] { ++hidden; });
    // No game yet: no map, none played.
    EXPECT_TRUE(hooks.MapNames().empty());
    EXPECT_EQ(hooks.CurrentMap(), "");

    // Creating this object is enough for the hooks to find it; nothing hands it to them.
    auto* solo = XalNew<TParamJeuSolo>();
    // "MapDuel" and "MapForet" give the names "Duel" and "Foret" without their prefix. The third
    // path has a CVS folder below the map's and is left out of the list.
    solo->ListFiles = [](const std::string&) {
        return std::vector<std::string>{"Data\\Cartes\\MapDuel\\Map.qdl", "Data\\Cartes\\MapForet\\Map.qdl",
                                        "Data\\Cartes\\MapVieille\\CVS\\Map.qdl"};
    };
    TMapPlayed played;
    EffectsImports().GameMode = &played;
    hooks.Shell = &Shell;
    Panel = XalNew<TTournamentEditor_ChangerMap>(*Group, hooks);
    Panel->FillMapList();
    // Reset before played goes out of scope, and with no ASSERT in between that could return
    // early. The list keeps its names after both sources are gone.
    EffectsImports().GameMode = nullptr;
    XalFree(solo);
    EXPECT_EQ(List().Items, (std::vector<std::string>{"Duel", "Foret"}));
    EXPECT_EQ(List().Selected(), "Foret");
    ASSERT_TRUE(Form.Click("ChangerMapRejouerBtn"));
    // These hooks count the hiding here instead of writing "Hide", so the shell's list holds
    // EndMatch alone.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(Shell.Calls, std::vector<std::string>{"EndMatch"});
}

/*
 * Drives the launcher's windows without a screen, from choosing an identity through finding,
 * joining or creating a session to the map that is finally played. A test queues answers for the
 * modal forms it expects, then clicks a button on the form it built itself; the answers are used
 * up in order as nested forms open. Choices travel through the shared context: forms write the
 * player and current map there and hand joins, creations and searches to its hooks. The tests then
 * compare what the hooks recorded, the boxes shown and the beeps counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Dialog.h"
#include "platform/UserStore.h"
#include "platform/forms/FormService.h"
#include "session/launcher/LauncherForms.h"

namespace {

using platform::forms::TFormAnswer;
using platform::forms::TModalResult;

// Headless forms and boxes, the network module replaced by records of what it was asked.
class LauncherFormsTest : public ::testing::Test {
protected:
    LauncherFormsTest() {
        Ctx.LoginName = "login";
        Ctx.Hooks.PortNumber = 2300;
        // The hooks capture the fixture itself, so a form must not outlive it; the tests keep
        // their forms as locals, which are gone before the fixture is.
        Ctx.Hooks.Activate = [this] { ++Activated; };
        Ctx.Hooks.Deactivate = [this] { ++Deactivated; };
        Ctx.Hooks.StartEnumeration = [this](const std::string& h, int32_t p) { Enumerations.push_back(h + ":" + std::to_string(p)); };
        // Returns a copy, so a test that changes Sessions must also call HostListChanged before an
        // open window lists the new rows.
        Ctx.Hooks.Sessions = [this] { return Sessions; };
        // Keeps the window's callback so that a test can play the end of a search by calling it.
        // An empty function here means that no window is listening.
        Ctx.Hooks.BindHostListChanged = [this](std::function<void()> f) { HostListChanged = std::move(f); };
        Ctx.Hooks.QueueJoin = [this](const TLauncherJoin& j) { Joins.push_back(j); };
        Ctx.Hooks.QueueCreate = [this](const TLauncherCreate& c) { Creates.push_back(c); };
        Ctx.Hooks.FogOfWarOff = [this] { ++FogOff; };
        TLauncherMap duel;
        duel.NomCarteDev = "MapDuel";
        duel.PlayerMax = 4;
        duel.TypeDeTerrain = "Desert";
        duel.Objectifs = {"Kill", "Flag"};
        // One mode without teams and one with two, so the same map serves both the path that opens
        // the team form and the path that skips it.
        duel.Modes = {{"Melee", {}}, {"Teams", {{"Red", 1}, {"Blue", 2}}}};
        duel.HasStartingPoints = true;
        // HasStartingPoints is left at its default here, which the joining test relies on to see
        // no starting point asked.
        TLauncherMap isle;
        isle.NomCarteDev = "MapIsle";
        isle.PlayerMax = 2;
        isle.Objectifs = {"Kill"};
        isle.Modes = {{"Melee", {}}};
        Ctx.Maps = {duel, isle};
    }
    // Queues one answer for the next modal form of that name: `before` gets the form first, to
    // type or select something, and then the named button is clicked. Queue the answers before the
    // click that opens the form, in the order the forms will appear.
    void Script(const std::string& form, const std::string& click, std::function<void(platform::forms::TForm&)> before = {}) {
        TFormAnswer a;
        a.Form = form;
        a.Click = click;
        a.Before = std::move(before);
        Forms.Headless.Script(std::move(a));
    }
    static std::function<void(platform::forms::TForm&)> Type(const std::string& text) {
        return [text](platform::forms::TForm& f) { f.Get<platform::forms::TEdit>("EditID").Text = text; };
    }
    // Counts the boxes whose whole text equals `text`. The count covers the entire test, so later
    // checks expect running totals.
    size_t ErrorsSaying(const std::string& text) const {
        return size_t(std::count_if(Dialogs.Headless.Shown().begin(), Dialogs.Headless.Shown().end(),
                                    [&](const platform::TDialogRequest& r) { return r.Text == text; }));
    }

    platform::TScopedDialogs Dialogs;
    platform::forms::TScopedForms Forms;
    TLauncherContext Ctx;
    int Activated = 0, Deactivated = 0, FogOff = 0;
    std::vector<std::string> Enumerations;
    std::vector<TLauncherSession> Sessions;
    std::function<void()> HostListChanged;
    std::vector<TLauncherJoin> Joins;
    std::vector<TLauncherCreate> Creates;
};

TEST_F(LauncherFormsTest, SelectCreateEditAndEraseIdentities) {
    TPlayerConfigForReseau config;
    config.IDList = {"login", "Alice"};
    TfmSelectID form(Ctx);
    form.SetPlayerConfig(&config);
    EXPECT_EQ(form.ComboListID.Selected(), "Alice");
    // Loading the identities also selects one and copies it into the shared player, with no click
    // needed.
    EXPECT_EQ(Ctx.Player.Name, "Alice");

    // New: the initial text (any case) beeps, a known name is refused, a new one is appended.
    Script("fmCreateID", "BtnOK", Type("ENTER YOUR NAME HERE"));
    Script("fmCreateID", "BtnOK", Type("Alice"));
    Script("fmCreateID", "BtnOK", Type("Bob"));
    // This one click uses up the three answers: a refused name keeps the creation going until an
    // accepted one ends it.
    form.Click("BtnNew");
    // Only the untouched initial text beeps; the duplicate gets an error box instead.
    EXPECT_EQ(Ctx.Beeps, 1);
    EXPECT_EQ(ErrorsSaying("This ID already exists"), 1u);
    EXPECT_EQ(config.IDList, (std::vector<std::string>{"login", "Alice", "Bob"}));
    EXPECT_EQ(form.ComboListID.Items, config.IDList);
    EXPECT_EQ(Ctx.Player.Name, "Bob");

    // Edit: the unchanged name is a duplicate, an empty one does nothing, a new one replaces.
    Script("fmEditID", "BtnOK");
    Script("fmEditID", "BtnOK", Type(""));
    Script("fmEditID", "BtnOK", Type("Bobby"));
    form.Click("BtnEdit");
    EXPECT_EQ(ErrorsSaying("This ID already exists"), 2u);
    EXPECT_EQ(config.IDList, (std::vector<std::string>{"login", "Alice", "Bobby"}));

    // The login name can be neither edited nor erased.
    form.ComboListID.InputItem("login");
    // Taken before the two clicks to prove that a refusal opens no form at all.
    const size_t shown = Forms.Headless.Shown().size();
    form.Click("BtnEdit");
    form.Click("BtnErase");
    // One beep from the creation above plus one for each refused click; the empty name in the edit
    // form added none.
    EXPECT_EQ(Ctx.Beeps, 3);
    EXPECT_EQ(Forms.Headless.Shown().size(), shown);
    EXPECT_EQ(config.IDList.size(), 3u);

    // Erase: written back in combo order, the first one chosen.
    form.ComboListID.InputItem("Alice");
    form.Click("BtnErase");
    EXPECT_EQ(config.IDList, (std::vector<std::string>{"login", "Bobby"}));
    EXPECT_EQ(Ctx.Player.Name, "login");
}

TEST_F(LauncherFormsTest, IdentitiesAreDataInTheConfigFolderOnly) {
    const std::string file = platform::UserConfigFolder() + "launcher-test/PlayerIDs.txt";
    TPlayerConfigForReseau config;
    // These names look like paths, but they must come back unchanged as plain lines and must never
    // become file names.
    config.IDList = {"../../evil", "/tmp/abs", "a\\b", "ok"};
    ASSERT_TRUE(config.Save(file));
    // rfind with position 0 can match only at the start, so a result of 0 means that the path
    // begins with the config folder.
    EXPECT_EQ(file.rfind(platform::UserConfigFolder(), 0), 0u);
    EXPECT_EQ(TPlayerConfigForReseau::DefaultFile().rfind(platform::UserConfigFolder(), 0), 0u);
    // This is where the first name would land if it were joined to the test's folder.
    EXPECT_FALSE(std::filesystem::exists(platform::UserConfigFolder() + "launcher-test/../../evil"));
    TPlayerConfigForReseau back;
    ASSERT_TRUE(back.Load(file));
    EXPECT_EQ(back.IDList, config.IDList);

    // A name that would break the one-a-line file is refused, by the form too.
    EXPECT_FALSE(TPlayerConfigForReseau::IsValidID("two\nlines"));
    EXPECT_FALSE(TPlayerConfigForReseau::IsValidID(""));
    EXPECT_FALSE(TPlayerConfigForReseau::IsValidID(std::string(65, 'x')));
    TfmCreateID create(back, Ctx);
    create.EditID.Text = "two\nlines";
    // Called directly rather than through a button: the refusal beeps and leaves the four loaded
    // names as they were.
    create.OnOK();
    EXPECT_EQ(Ctx.Beeps, 1);
    EXPECT_EQ(back.IDList.size(), 4u);

    // Damaged lines are skipped on reading.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // Of these lines the first loses its carriage return, the blank one and the one with a
        // control character are dropped, and the second "one" is a duplicate, which leaves one and
        // two.
        out << "one\r\n\n" << char(1) << "bad\none\ntwo\n";
    }
    // Loading replaces the four names already held instead of adding to them.
    ASSERT_TRUE(back.Load(file));
    EXPECT_EQ(back.IDList, (std::vector<std::string>{"one", "two"}));
    std::filesystem::remove_all(platform::UserConfigFolder() + "launcher-test");
}

TEST_F(LauncherFormsTest, SessionListWithNoHostAndThreeHosts) {
    TfmSelectYourSession form(Ctx, "Bob");
    EXPECT_EQ(Activated, 1);
    // Opening the window starts a search by itself. The part before the colon is the host, empty
    // for the local network.
    EXPECT_EQ(Enumerations, (std::vector<std::string>{":2300"}));
    EXPECT_FALSE(form.BtnRefresh.Enabled);
    EXPECT_FALSE(form.BtnJoinSession.Enabled);
    ASSERT_TRUE(HostListChanged);
    // The search ends with nobody found: the list stays empty, but Refresh must come back so that
    // the player can try again.
    HostListChanged();
    EXPECT_TRUE(form.SessionListView.Items().empty());
    EXPECT_TRUE(form.BtnRefresh.Enabled);

    // The middle host sends no session data: its row is blank, not the first row's texts.
    Sessions = {{"Alpha", 12, 1, TLauncherSessionData{"Kill", "Teams", "MapDuel", 4}},
                {"Bare", 30, 2, std::nullopt},
                {"Gamma", 7, 3, TLauncherSessionData{"Flag", "Melee", "MapIsle", 2}}};
    HostListChanged();
    ASSERT_EQ(form.SessionListView.Items().size(), 3u);
    // The fifth cell joins the players present and the map's maximum, 1 and 4 here. Without
    // session data the maximum is unknown and the cell stops at the slash, as in "2/".
    EXPECT_EQ(form.SessionListView.Items()[0].Cells,
              (std::vector<std::string>{"Kill", "Teams", "Alpha", "12", "1/4", "MapDuel"}));
    EXPECT_EQ(form.SessionListView.Items()[1].Cells, (std::vector<std::string>{"", "", "Bare", "30", "2/", ""}));
    EXPECT_EQ(form.SessionListView.Items()[2].Cells,
              (std::vector<std::string>{"Flag", "Melee", "Gamma", "7", "3/2", "MapIsle"}));

    // A click takes the row's data and shows its map.
    EXPECT_FALSE(form.MapPanel.Panel->Visible);
    form.SessionListView.InputSelect(2);
    EXPECT_TRUE(form.BtnJoinSession.Enabled);
    // The row's map is found by its name: row 2 plays MapIsle, which stands at index 1 in
    // Ctx.Maps.
    EXPECT_EQ(Ctx.CurrentMap, 1);
    EXPECT_EQ(Ctx.Player.NomObjectifDev, "Flag");
    EXPECT_TRUE(form.MapPanel.Panel->Visible);
    EXPECT_EQ(form.MapPanel.LabelNomMap->Caption, "MapIsle");
}

// The session window's timer drains the session's messages, whose end of a search fills the
// list; a search that reports nothing gives Refresh back, and with nobody listed the window asks
// again until the host answers, then stops asking.
TEST_F(LauncherFormsTest, SessionWindowKeepsLookingUntilTheHostAnswers) {
    int drains = 0;
    size_t ended = 0;
    bool reporting = false, hostUp = false;
    // Stands in for the network: it counts the drains and ends at most one pending search on each
    // fifth one. With `reporting` off the search ends silently, so the window has to recover by
    // its own tick count.
    Ctx.Hooks.ProcessMessages = [&] {
        ++drains;
        // A search ends a second (five ticks) after it began, when the transport reports it.
        if (ended < Enumerations.size() && drains % 5 == 0) {
            ++ended;
            if (hostUp) Sessions = {{"Alpha", 12, 1, TLauncherSessionData{"Kill", "Teams", "MapDuel", 4}}};
            if (reporting) HostListChanged();
        }
    };
    TfmSelectYourSession form(Ctx, "Bob");
    form.Show();
    int64_t now = 0;
    // Gives the timers their starting time, so that the spans below are measured from 0.
    form.RunTimers(now);
    auto runFor = [&](int ms) {
        // RunTimers takes nanoseconds, so each step is 10 ms, fine enough for no tick of the
        // window's timer to be jumped over.
        for (int t = 0; t < ms; t += 10) form.RunTimers(now += 10'000'000);
    };
    runFor(1000);
    EXPECT_EQ(drains, 1000 / TfmSelectYourSession::kTimer1Ms);
    EXPECT_EQ(Enumerations.size(), 1u);
    EXPECT_FALSE(form.BtnRefresh.Enabled) << "the search is under way";
    // A search that never reports frees Refresh after its ticks, then the window asks again.
    runFor(TfmSelectYourSession::kAskAgainTicks * TfmSelectYourSession::kTimer1Ms);
    EXPECT_TRUE(form.BtnRefresh.Enabled);
    // The silent search is given up in the first wait; the second wait brings the next search, the
    // second in total.
    runFor(TfmSelectYourSession::kAskAgainTicks * TfmSelectYourSession::kTimer1Ms);
    EXPECT_EQ(Enumerations.size(), 2u);

    // From here the ends of searches are reported, but with no host up the list stays empty and
    // the window goes on asking.
    reporting = true;
    runFor(10000);
    EXPECT_GE(Enumerations.size(), 4u) << "nobody there: asked again and again";
    EXPECT_TRUE(form.SessionListView.Items().empty());
    // The session appears when the next search ends, not at once, hence the wait before the list
    // is checked.
    hostUp = true;
    runFor(5000);
    ASSERT_EQ(form.SessionListView.Items().size(), 1u);
    const size_t asked = Enumerations.size();
    runFor(10000);
    EXPECT_EQ(Enumerations.size(), asked) << "found: no more searches";
    EXPECT_TRUE(form.BtnRefresh.Enabled);
    form.SessionListView.InputSelect(0);
    EXPECT_TRUE(form.BtnJoinSession.Enabled);
    // Automatic searching has stopped by now, but a click still starts exactly one search.
    form.Click("BtnRefresh");
    EXPECT_EQ(Enumerations.size(), asked + 1);
    runFor(2000);
    // The same session found again replaces its row rather than adding a second one.
    EXPECT_EQ(form.SessionListView.Items().size(), 1u);
}

// The team window shows the mode's teams with their player counts and nothing of a team the mode
// lacks.
TEST_F(LauncherFormsTest, TeamWindowShowsOnlyTheModesTeams) {
    TfmSelectYourTeam form(Ctx, Ctx.Maps[0].Modes[1]);
    // Each row ties one team's three controls to what they must show; a null Team marks a place
    // the mode does not fill.
    const struct {
        platform::forms::TLabel& Name;
        platform::forms::TLabel& Count;
        platform::forms::TButton& Button;
        const char* Team;
        const char* Players;
    } rows[] = {{form.NomTeam1, form.Team1NbPlayer, form.Button1, "Red", "(1 player)"},
                {form.NomTeam2, form.Team2NbPlayer, form.Button2, "Blue", "(2 players)"},
                {form.NomTeam3, form.Team3NbPlayer, form.Button3, nullptr, nullptr}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name.Name());
        // For a missing team this is false as soon as one control is hidden, so the check below
        // makes sure that none of the three is visible.
        EXPECT_EQ(r.Name.Visible && r.Count.Visible && r.Button.IsUsable(), r.Team != nullptr);
        if (!r.Team) {
            EXPECT_FALSE(r.Name.Visible || r.Count.Visible || r.Button.Visible);
            continue;
        }
        EXPECT_EQ(r.Name.Caption, r.Team);
        EXPECT_EQ(r.Count.Caption, r.Players);
    }
    form.Click("Button2");
    EXPECT_EQ(form.ModalResult, TModalResult::Ok);
    // Team numbers count from 1, in step with the button names.
    EXPECT_EQ(Ctx.Player.TeamNumber, 2);
}

TEST_F(LauncherFormsTest, RemoteHostAndABadPort) {
    TfmSelectYourSession form(Ctx, "Bob");
    form.RemoteHostEdit.Text = "example.org";
    form.RemoteHostPortEdit.Text = "4000";
    form.Click("BtnRefresh");  // disabled until the list comes
    // Ends the search under way. Refresh stays disabled during a search, so without this call the
    // next click would be ignored too.
    HostListChanged();
    form.Click("BtnRefresh");  // unticked: the local network on the configured port
    form.CheckBoxEnableRemoteHostConnection.Checked = true;
    HostListChanged();
    form.Click("BtnRefresh");
    // A port with trailing letters is refused whole, not read as 40: an error box appears and no
    // search is recorded.
    form.RemoteHostPortEdit.Text = "40x";
    HostListChanged();
    form.Click("BtnRefresh");
    EXPECT_EQ(Enumerations, (std::vector<std::string>{":2300", ":2300", "example.org:4000"}));
    EXPECT_EQ(ErrorsSaying("'40x' is not a valid port number"), 1u);

    form.Click("BtnCancel");
    EXPECT_EQ(form.ModalResult, TModalResult::Cancel);
    EXPECT_EQ(Deactivated, 1);
    // Closing the window must unbind its callback, or the end of a later search would call into a
    // form that is gone.
    EXPECT_FALSE(HostListChanged);
}

TEST_F(LauncherFormsTest, JoiningChoosesFighterAndTeamThenQueues) {
    Sessions = {{"Alpha", 12, 1, TLauncherSessionData{"Kill", "Teams", "MapDuel", 4}},
                {"Gamma", 7, 3, TLauncherSessionData{"Kill", "Melee", "MapIsle", 2}}};
    TfmSelectYourSession form(Ctx, "Bob");
    HostListChanged();
    form.Click("BtnJoinSession");  // nothing selected
    EXPECT_TRUE(Joins.empty());
    form.SessionListView.InputSelect(0);

    // A team mode: a Cancel on the team form keeps the fighter form open.
    Script("fmSelectVargant", "Button2");
    Script("fmSelectYourTeam", "BtnCancel");
    Script("fmSelectVargant", "Button2");
    Script("fmSelectYourTeam", "Button2");
    // Four answers serve this one click: fighter, team cancelled, fighter again, then team 2.
    form.Click("BtnJoinSession");
    EXPECT_EQ(form.ModalResult, TModalResult::Ok);
    EXPECT_EQ(Ctx.Player.NomEthnieDev, "Magicien");
    EXPECT_EQ(Ctx.Player.NomTeamDev, "Blue");
    EXPECT_EQ(Ctx.Player.TeamNumber, 2);
    // The cancelled first round must leave no join behind.
    ASSERT_EQ(Joins.size(), 1u);
    EXPECT_EQ(Joins[0].Row, 0);
    EXPECT_EQ(Joins[0].PlayerName, "Bob");
    // Row 0 plays MapDuel, the map set up with starting points.
    EXPECT_TRUE(Joins[0].AskStartingPoint);
    EXPECT_EQ(FogOff, 0);
    EXPECT_FALSE(HostListChanged);

    // A mode without teams skips the team form; a spectator asks no point and sees everything.
    TfmSelectYourSession second(Ctx, "Bob");
    HostListChanged();
    second.SessionListView.InputSelect(1);
    const auto teamForms = [&] {
        const auto& s = Forms.Headless.Shown();
        return std::count(s.begin(), s.end(), "fmSelectYourTeam");
    };
    // The log still holds the team forms of the first join, so the count is compared with this
    // value rather than with zero.
    const auto before = teamForms();
    Script("fmSelectVargant", "Button1");
    second.Click("BtnJoinSession");
    EXPECT_EQ(teamForms(), before);
    EXPECT_EQ(Ctx.Player.NomEthnieDev, "Terrien");
    EXPECT_FALSE(Joins.back().AskStartingPoint);  // that map has no starting points

    TfmSelectYourSession third(Ctx, "Bob");
    HostListChanged();
    third.SessionListView.InputSelect(0);
    Script("fmSelectVargant", "BtnSpectator");
    third.Click("BtnJoinSession");
    EXPECT_EQ(Ctx.Player.NomEthnieDev, "Spectateur");
    EXPECT_EQ(Joins.size(), 3u);
    // BtnSpectator stores "Spectateur" as the ethnie, so it is not empty: the starting point is
    // still asked and the fog stays on. The next test covers an ethnie left empty.
    EXPECT_TRUE(Joins.back().AskStartingPoint);
    EXPECT_EQ(FogOff, 0);
}

TEST_F(LauncherFormsTest, SpectatorWithoutEthnieTurnsTheFogOff) {
    TfmCreateSession form(Ctx, "Bob");
    // Cancel on the fighter form: nothing queued.
    Script("fmSelectVargant", "BtnCancel");
    form.Click("BtnCreateSession");
    EXPECT_TRUE(Creates.empty());
    // The window stays open after the cancel, which is why the same form can be clicked again
    // below.
    EXPECT_EQ(form.ModalResult, TModalResult::None);
    // A fighter form left with Ok but no ethnie turns the fog off.
    Forms.Headless.Script({"fmSelectVargant", "", TModalResult::Ok, {}});
    // The queued answer gives a result but no button, so the fighter form closes with Ok before
    // any ethnie is chosen.
    form.Click("BtnCreateSession");
    ASSERT_EQ(Creates.size(), 1u);
    // The selected MapDuel does have starting points; the empty ethnie alone prevents the
    // question.
    EXPECT_FALSE(Creates[0].AskStartingPoint);
    EXPECT_EQ(FogOff, 1);
}

TEST_F(LauncherFormsTest, CreatingASessionFromTheMapList) {
    TfmCreateSession form(Ctx, "Bob");
    ASSERT_EQ(form.ListViewMap.Items().size(), 2u);
    // A map starts out with its first objective, its first mode and its own maximum of players.
    EXPECT_EQ(form.ListViewMap.Items()[0].Cells, (std::vector<std::string>{"MapDuel", "Kill", "Melee", "4"}));
    EXPECT_EQ(form.ListViewMap.ItemIndex(), 0);
    EXPECT_EQ(form.EditMapName.Text, "MapDuel");
    // The choices count down from the map's maximum to 1, so the first entry is the full game.
    EXPECT_EQ(form.ComboSelectPlayerMax.Items, (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(form.ComboSelectPlayerMax.Selected(), "4");

    // Index 1 picks Flag among the objectives and Teams among the modes of the selected map.
    form.ComboSelectGame.InputIndex(1);
    form.ComboSelectMode.InputIndex(1);
    form.ComboSelectPlayerMax.InputItem("3");
    EXPECT_EQ(form.ListViewMap.Items()[0].Cells, (std::vector<std::string>{"MapDuel", "Flag", "Teams", "3"}));
    // The chosen maximum is written into the shared map itself, not just into the row on screen.
    EXPECT_EQ(Ctx.Maps[0].PlayerMax, 3);

    form.EditSessionName.Text = "Friday";
    Script("fmSelectVargant", "Button3");
    Script("fmSelectYourTeam", "Button1");
    form.Click("BtnCreateSession");
    EXPECT_EQ(form.ModalResult, TModalResult::Ok);
    ASSERT_EQ(Creates.size(), 1u);
    const TLauncherCreate& c = Creates[0];
    EXPECT_EQ(c.SessionName, "Friday");
    EXPECT_EQ(c.PlayerName, "Bob");
    EXPECT_EQ(c.Port, 2300);
    // The session's data must carry the choices made in the combos, not the map's first entries.
    EXPECT_EQ(c.Data.NomObjectifDev, "Flag");
    EXPECT_EQ(c.Data.NomModeInfoDev, "Teams");
    EXPECT_EQ(c.Data.NomCarteDev, "MapDuel");
    EXPECT_EQ(c.Data.PlayerMax, 3);
    EXPECT_TRUE(c.AskStartingPoint);
    EXPECT_EQ(Ctx.Player.NomModeDev, "Teams");
    EXPECT_EQ(Ctx.Player.NomEthnieDev, "Galactique");
    EXPECT_EQ(Ctx.Player.TeamNumber, 1);
    EXPECT_EQ(Ctx.CurrentMap, 0);
}

TEST_F(LauncherFormsTest, WholeChainGivesTheChosenMap) {
    const std::string file = platform::UserConfigFolder() + "launcher-chain/PlayerIDs.txt";
    // The answers follow the order in which the launcher opens its windows. No team form is queued
    // because MapIsle has just the Melee mode, which has no teams.
    Script("fmSelectID", "BtnLaunch");
    Script("fmSelectYourSession", "BtnCreate");
    Script("fmCreateSession", "BtnCreateSession", [](platform::forms::TForm& f) {
        // Selects the second map before the button is clicked; otherwise the preselected first
        // one, MapDuel, would be used.
        f.Get<platform::forms::TListView>("ListViewMap").InputSelect(1);
    });
    Script("fmSelectVargant", "Button1");
    std::string map;
    EXPECT_TRUE(RunNetworkLauncher(Ctx, "login", map, file));
    EXPECT_EQ(map, "MapIsle");
    EXPECT_EQ(Ctx.Player.Name, "login");
    TPlayerConfigForReseau saved;
    ASSERT_TRUE(saved.Load(file));
    // The login name given to the launcher becomes the first identity and is saved, though no
    // identity was created.
    EXPECT_EQ(saved.IDList, (std::vector<std::string>{"login"}));
    // Removes the saved identities so that the next run starts without them.
    std::filesystem::remove_all(platform::UserConfigFolder() + "launcher-chain");
}

}  // namespace

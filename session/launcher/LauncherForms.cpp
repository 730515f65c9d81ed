/*
 * Runs the network launcher as a chain of modal windows: the player picks an ID, then joins a
 * listed session or creates one, then picks a fighter and, if the mode has teams, a team. An Ok
 * from the last window travels back up, since each window of that chain closes with Ok when its
 * child does, while a cancelled child brings its parent back. The choices gather in the shared
 * TLauncherContext, and the network work goes through its hooks, which are tested before they are
 * called. The list of IDs is read from a text file before the first window and written back after
 * the last.
 */
#include "session/launcher/LauncherForms.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "platform/Dialog.h"
#include "platform/UserStore.h"
#include "platform/forms/FormService.h"

using platform::forms::TModalResult;

const char* const kIDAlreadyExists = "This ID already exists";
// Indexed by the tag of the fighter button, in step with kVargantNames: tag 1 shows "Ysolde the
// Weaver" and stores "Magicien".
const char* const kEthnies[3] = {"Terrien", "Magicien", "Galactique"};

namespace {

const char* const kVargantNames[3] = {"Kardun the Earthborn", "Ysolde the Weaver", "Orun of the Stars"};

bool SameTextNoCase(const std::string& a, const std::string& b) {
    // The casts matter: tolower is undefined for negative values, which bytes above 0x7f give
    // where char is signed.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void ErrorBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "Error", text);
}

// A modal child form: the parent hides meanwhile and shows again afterwards.
TModalResult ShowChild(platform::forms::TForm& parent, platform::forms::TForm& child) {
    parent.Hide();
    // ShowModal returns once the child has closed, so the child can live on the caller's stack.
    const TModalResult r = platform::forms::ShowModal(child);
    parent.Show();
    return r;
}

}  // namespace

// ---- identities ----

std::string TPlayerConfigForReseau::DefaultFile() { return platform::UserConfigFolder() + "PlayerIDs.txt"; }

bool TPlayerConfigForReseau::IsValidID(const std::string& id) {
    // The length counts bytes, not letters, so an accented letter in UTF-8 uses up two.
    if (id.empty() || id.size() > kMaxIDLength) return false;
    // Control characters are refused because the file holds one ID per line: a line break inside
    // an ID would split it in two at the next Load. Bytes from 0x80 up pass.
    return std::none_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool TPlayerConfigForReseau::Contains(const std::string& id) const {
    // The comparison is exact, so "Bob" and "bob" can both be in the list.
    return std::find(IDList.begin(), IDList.end(), id) != IDList.end();
}

bool TPlayerConfigForReseau::Load(const std::string& file) {
    // Cleared before the file is opened: a file that cannot be read gives an empty list, not the
    // previous one.
    IDList.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the '\r' of a CRLF line end in place, and IsValidID would refuse the
        // ID for it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank or invalid lines are dropped, and of a repeated ID only the first stays, so the
        // list keeps the file's order.
        if (IsValidID(line) && !Contains(line)) IDList.push_back(line);
    }
    return true;
}

bool TPlayerConfigForReseau::Save(const std::string& file) const {
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) {
        std::error_code ec;
        // The error is not looked at here: if the folder is missing, opening the file below fails
        // and Save returns false.
        std::filesystem::create_directories(file.substr(0, slash), ec);
    }
    // Written beside, then renamed over: a failed write keeps the old list.
    const std::string temp = file + ".new";
    {
        // The inner scope closes the stream before the rename, which Windows normally refuses for
        // a file still open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const std::string& id : IDList)
            if (IsValidID(id)) out << id << '\n';
        // The writes are buffered, so a full disk may show only at this flush. Returning here
        // leaves the ".new" file behind and the old list untouched.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

// ---- shared state ----

const TLauncherMode* TLauncherMap::Mode() const {
    // Nil when the index is negative or past the list. The pointer goes into Modes, so it must not
    // be kept across a change of that vector.
    return CurrentMode >= 0 && size_t(CurrentMode) < Modes.size() ? &Modes[size_t(CurrentMode)] : nullptr;
}

std::string TLauncherMap::ObjectifName() const {
    return CurrentObjectif >= 0 && size_t(CurrentObjectif) < Objectifs.size() ? Objectifs[size_t(CurrentObjectif)]
                                                                              : std::string();
}

TLauncherMap* TLauncherContext::Map() {
    // Nil means that no map is chosen, or that the session's map is not in Maps; TakeSessionData
    // sets -1 for that case.
    return CurrentMap >= 0 && size_t(CurrentMap) < Maps.size() ? &Maps[size_t(CurrentMap)] : nullptr;
}

void TLauncherContext::Beep() {
    // Counted even when no hook is there to make the sound.
    ++Beeps;
    if (Hooks.Beep) Hooks.Beep();
}

void TLauncherContext::TakeSessionData(const TLauncherSessionData& data) {
    Player.NomObjectifDev = data.NomObjectifDev;
    Player.NomModeDev = data.NomModeInfoDev;
    // Reset first, so a session on a map that is not in the list leaves no map chosen instead of
    // the previous one.
    CurrentMap = -1;
    for (size_t i = 0; i < Maps.size(); ++i)
        if (Maps[i].NomCarteDev == data.NomCarteDev) CurrentMap = int(i);
    // A mode name the map does not have leaves its CurrentMode as it was.
    if (TLauncherMap* map = Map())
        for (size_t i = 0; i < map->Modes.size(); ++i)
            if (map->Modes[i].Name == data.NomModeInfoDev) map->CurrentMode = int(i);
}

bool TLauncherContext::AskStartingPoint() const {
    // The lookup is written out because Map() is not const and this method is.
    const TLauncherMap* map = CurrentMap >= 0 && size_t(CurrentMap) < Maps.size() ? &Maps[size_t(CurrentMap)] : nullptr;
    return !Player.NomEthnieDev.empty() && map && map->HasStartingPoints;
}

void TLauncherContext::ApplySpectatorFog() {
    if (Player.NomEthnieDev.empty() && Hooks.FogOfWarOff) Hooks.FogOfWarOff();
}

void TMapPanel::Build(platform::forms::TForm& form) {
    using L = platform::forms::TLabel;
    // Build has to run before ShowMap, which writes through the pointers taken here. The panel
    // stays hidden until ShowMap has something to put in it.
    Panel = &form.Add<platform::forms::TGroupBox>("CarteInfoPanel", "");
    Panel->Visible = false;
    LabelNomMap = &Panel->Add<L>("LabelNomMap", "");
    Panel->Add<L>("CaptionNbPlayers", "Number of players");
    LabelNbPlayers = &Panel->Add<L>("LabelNbPlayers", "");
    LabelNbPlayers->SameLine = true;
    Panel->Add<L>("CaptionKindOfLand", "Kind of land");
    LabelKindOfLand = &Panel->Add<L>("LabelKindOfLand", "");
    LabelKindOfLand->SameLine = true;
    Panel->Add<L>("CaptionDescription", "Description");
    LabelDescription = &Panel->Add<L>("LabelDescription", "");
    CarteBitmapImage = &Panel->Add<platform::forms::TImage>("CarteBitmapImage");
    CarteBitmapImage->Width = 128;
    CarteBitmapImage->Height = 128;
}

void TMapPanel::ShowMap(const TLauncherContext& ctx, const TLauncherMap& map) {
    LabelNomMap->Caption = map.NomCarteDev;
    LabelNbPlayers->Caption = std::to_string(map.PlayerMax);
    LabelKindOfLand->Caption = map.TypeDeTerrain;
    LabelDescription->Caption = map.Description;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Without a bitmap name, a reader hook or a readable picture, the image is cleared, or the
    // previous map's picture would stay beside the new map's text.
    if (!map.CarteBitmap.empty() && ctx.Hooks.ReadTarga && ctx.Hooks.ReadTarga(map.CarteBitmap, w, h, rgba))
        CarteBitmapImage->SetPicture(w, h, std::move(rgba));
    else
        CarteBitmapImage->Clear();
    Panel->Visible = true;
}

// ---- team and fighter ----

TfmSelectYourTeam::TfmSelectYourTeam(TLauncherContext& ctx, const TLauncherMode& mode)
    : TForm("fmSelectYourTeam", "Select your Team"), FCtx(ctx), FMode(mode) {
    BtnCancel.Cancel = true;
    L* names[3] = {&NomTeam1, &NomTeam2, &NomTeam3};
    L* counts[3] = {&Team1NbPlayer, &Team2NbPlayer, &Team3NbPlayer};
    B* buttons[3] = {&Button1, &Button2, &Button3};
    // The window has three fixed rows, so a fourth team of a mode would get no button.
    for (int i = 0; i < 3; ++i) {
        const bool has = size_t(i) < FMode.Teams.size();
        if (has) {
            const int32_t n = FMode.Teams[size_t(i)].NbPlayer;
            names[i]->Caption = FMode.Teams[size_t(i)].NomTeamDev;
            // One player gives "(1 player)"; 0 and 4 give "(0 players)" and "(4 players)".
            counts[i]->Caption = "(" + std::to_string(n) + (n == 1 ? " player)" : " players)");
        }
        // A mode with fewer teams shows only those it has.
        names[i]->Visible = counts[i]->Visible = buttons[i]->Visible = has;
        buttons[i]->Enabled = has;
        // The index is captured by value: the click comes long after the loop variable is gone.
        buttons[i]->OnClick = [this, i](auto&) { OnTeamSelectClick(i); };
    }
    HeadlessAnswers = {"Button1", "BtnCancel"};
}

void TfmSelectYourTeam::OnTeamSelectClick(int tag) {
    if (tag < 0 || size_t(tag) >= FMode.Teams.size()) return;
    FCtx.Player.NomTeamDev = FMode.Teams[size_t(tag)].NomTeamDev;
    // Team numbers start at 1 while tags start at 0: the second button has tag 1 and gives team 2.
    FCtx.Player.TeamNumber = tag + 1;
    ModalResult = TModalResult::Ok;
}

TfmSelectVargant::TfmSelectVargant(TLauncherContext& ctx, const TLauncherMode* mode)
    : TForm("fmSelectVargant", "Select your Vargant"), FCtx(ctx) {
    // Without a mode FMode stays empty, and the click handler then skips the team window.
    if (mode) FMode = *mode;
    BtnCancel.Cancel = true;
    L* labels[3] = {&LabelNomVargantin1, &LabelNomVargantin2, &LabelNomVargantin3};
    B* buttons[3] = {&Button1, &Button2, &Button3};
    for (int i = 0; i < 3; ++i) {
        labels[i]->Caption = kVargantNames[i];
        buttons[i]->OnClick = [this, i](auto&) { OnVargantSelectClick(i); };
    }
    BtnSpectator.OnClick = [this](auto&) { FCtx.Player.NomEthnieDev = "Spectateur"; };
    HeadlessAnswers = {"Button1", "BtnCancel"};
}

void TfmSelectVargant::OnVargantSelectClick(int tag) {
    if (tag < 0 || tag > 2) return;
    // Stored before the team window opens. If that is cancelled this window stays up with the
    // choice already written, and the next fighter click overwrites it.
    FCtx.Player.NomEthnieDev = kEthnies[tag];
    if (FMode && !FMode->Teams.empty()) {
        TfmSelectYourTeam team(FCtx, *FMode);
        if (ShowChild(*this, team) != TModalResult::Ok) return;
    }
    ModalResult = TModalResult::Ok;
}

// ---- creating a session ----

TfmCreateSession::TfmCreateSession(TLauncherContext& ctx, const std::string& playerName)
    : TForm("fmCreateSession", "Create a session"), FCtx(ctx) {
    Width = 640;
    Height = 560;
    BtnCancel.Cancel = true;
    LabelPlayerName.Caption = playerName;
    MapPanel.Build(*this);
    ListViewMap.Columns = {{"Select map"}, {"Select Game"}, {"Select Mode"}, {"Player Max"}};
    ListViewMap.OnChange = [this](auto&) { OnElementClick(ListViewMap.ItemIndex()); };
    EditMapName.ReadOnly = true;
    // The three combo handlers write into the shared TLauncherMap and not into the form, so the
    // choice outlives this window, and FillMapList then shows it in the map's row.
    ComboSelectGame.OnChange = [this](auto&) {
        TLauncherMap* map = FSelectedMap >= 0 ? &FCtx.Maps[size_t(FSelectedMap)] : nullptr;
        if (map && ComboSelectGame.ItemIndex() >= 0) map->CurrentObjectif = ComboSelectGame.ItemIndex();
        FillMapList();
    };
    ComboSelectMode.OnChange = [this](auto&) {
        TLauncherMap* map = FSelectedMap >= 0 ? &FCtx.Maps[size_t(FSelectedMap)] : nullptr;
        if (map && ComboSelectMode.ItemIndex() >= 0) map->CurrentMode = ComboSelectMode.ItemIndex();
        FillMapList();
    };
    ComboSelectPlayerMax.OnChange = [this](auto&) {
        TLauncherMap* map = FSelectedMap >= 0 ? &FCtx.Maps[size_t(FSelectedMap)] : nullptr;
        // The combo's entries were made with std::to_string in OnElementClick, so std::stoi can
        // read them back.
        if (map && ComboSelectPlayerMax.ItemIndex() >= 0) map->PlayerMax = std::stoi(ComboSelectPlayerMax.Selected());
        FillMapList();
    };
    BtnCreateSession.OnClick = [this](auto&) { OnCreateSession(); };
    HeadlessAnswers = {"BtnCreateSession", "BtnCancel"};
    // Comes last: the first fill selects a map and shows it in MapPanel, which must have been
    // built by then.
    FillMapList();
}

void TfmCreateSession::FillMapList() {
    ListViewMap.Clear();
    for (size_t i = 0; i < FCtx.Maps.size(); ++i) {
        const TLauncherMap& m = FCtx.Maps[i];
        // Row i is map i. OnElementClick and OnCreateSession use the row number directly as an
        // index into Maps, so the rows must not be sorted or filtered.
        ListViewMap.AddRow({m.NomCarteDev, m.ObjectifName(), m.Mode() ? m.Mode()->Name : std::string(),
                            std::to_string(m.PlayerMax)},
                           intptr_t(i));
    }
    if (FSelectedMap < 0 && !FCtx.Maps.empty()) {
        // The first fill goes through OnElementClick to load the combos and the panel as well.
        // Later fills only put back the highlight on the rebuilt rows.
        OnElementClick(0);
    } else if (FSelectedMap >= 0) {
        ListViewMap.SelectOnly(FSelectedMap);
    }
}

void TfmCreateSession::OnElementClick(int row) {
    // Ignores -1, the row number when nothing is selected, so the last chosen map stays shown.
    if (row < 0 || size_t(row) >= FCtx.Maps.size()) return;
    FSelectedMap = row;
    ListViewMap.SelectOnly(row);
    const TLauncherMap& m = FCtx.Maps[size_t(row)];
    EditMapName.Text = m.NomCarteDev;
    ComboSelectGame.Items = m.Objectifs;
    ComboSelectGame.SetItemIndex(m.CurrentObjectif);
    ComboSelectMode.Items.clear();
    for (const TLauncherMode& mode : m.Modes) ComboSelectMode.Items.push_back(mode.Name);
    ComboSelectMode.SetItemIndex(m.CurrentMode);
    ComboSelectPlayerMax.Items.clear();
    // Counts down so that the highest number is entry 0, the one selected: a PlayerMax of 4 lists
    // 4, 3, 2, 1. A PlayerMax of 0 lists nothing and selects -1.
    for (int32_t n = m.PlayerMax; n >= 1; --n) ComboSelectPlayerMax.Items.push_back(std::to_string(n));
    ComboSelectPlayerMax.SetItemIndex(m.PlayerMax >= 1 ? 0 : -1);
    MapPanel.ShowMap(FCtx, m);
}

void TfmCreateSession::OnCreateSession() {
    const int row = ListViewMap.ItemIndex();
    if (row < 0 || size_t(row) >= FCtx.Maps.size()) return;
    const TLauncherMap& m = FCtx.Maps[size_t(row)];
    TLauncherCreate create;
    create.Data.NomObjectifDev = m.ObjectifName();
    create.Data.NomModeInfoDev = m.Mode() ? m.Mode()->Name : std::string();
    create.Data.NomCarteDev = m.NomCarteDev;
    create.Data.PlayerMax = m.PlayerMax;
    // The player's choices and CurrentMap are written before the fighter window, and stay written
    // if it is cancelled.
    FCtx.Player.NomObjectifDev = create.Data.NomObjectifDev;
    FCtx.Player.NomModeDev = create.Data.NomModeInfoDev;
    FCtx.CurrentMap = row;
    // Mode() may be nil here, in which case the fighter window asks for no team.
    TfmSelectVargant vargant(FCtx, m.Mode());
    if (ShowChild(*this, vargant) != TModalResult::Ok) return;
    create.SessionName = EditSessionName.Text;
    create.PlayerName = LabelPlayerName.Caption;
    create.Port = FCtx.Hooks.PortNumber;
    // Asked only now because the answer depends on the fighter just chosen as well as on
    // CurrentMap.
    create.AskStartingPoint = FCtx.AskStartingPoint();
    if (FCtx.Hooks.QueueCreate) FCtx.Hooks.QueueCreate(create);
    FCtx.ApplySpectatorFog();
    ModalResult = TModalResult::Ok;
}

// ---- choosing a session ----

TfmSelectYourSession::TfmSelectYourSession(TLauncherContext& ctx, const std::string& playerName)
    : TForm("fmSelectYourSession", "Select your session"),
      Timer1(AddTimer("Timer1", kTimer1Ms, [this] { Tick(); })),
      FCtx(ctx) {
    Width = 720;
    Height = 560;
    LabelPlayerName.Caption = playerName;
    SessionListView.Columns = {{"Game"}, {"Mode"}, {"Session name"}, {"Ping"}, {"Nb Player / Nb Max"}, {"Map name"}};
    SessionListView.OnChange = [this](auto&) { SessionListViewOnClick(); };
    // Enabled by selecting a row; Refresh and FillSessionList disable it again, because they empty
    // the list and the selection goes with it.
    BtnJoinSession.Enabled = false;
    BtnJoinSession.OnClick = [this](auto&) { OnJoinSession(); };
    BtnRefresh.OnClick = [this](auto&) { Refresh(); };
    BtnCreate.OnClick = [this](auto&) {
        TfmCreateSession create(FCtx, LabelPlayerName.Caption);
        // A cancelled creation returns to this list with the host-list callback still bound, so it
        // goes on updating.
        if (ShowChild(*this, create) != TModalResult::Ok) return;
        ModalResult = TModalResult::Ok;
        Unbind();
    };
    BtnCancel.Cancel = true;
    BtnCancel.OnClick = [this](auto&) {
        ModalResult = TModalResult::Cancel;
        Unbind();
        // In this form only Cancel calls Deactivate. After a create or a join the hook is not
        // called, as the queued request is still to run.
        if (FCtx.Hooks.Deactivate) FCtx.Hooks.Deactivate();
    };
    MapPanel.Build(*this);
    HeadlessAnswers = {"BtnCreate", "BtnCancel"};
    // The remote host fields are filled before the Refresh at the end of the constructor, which
    // reads them for the first search. A RemotePort of 0 or less leaves the port field alone.
    if (!FCtx.Hooks.RemoteHost.empty()) {
        RemoteHostEdit.Text = FCtx.Hooks.RemoteHost;
        if (FCtx.Hooks.RemotePort > 0) RemoteHostPortEdit.Text = std::to_string(FCtx.Hooks.RemotePort);
        CheckBoxEnableRemoteHostConnection.Checked = true;
    }
    if (FCtx.Hooks.Activate) FCtx.Hooks.Activate();
    if (FCtx.Hooks.BindHostListChanged) {
        // Bound before the first Refresh, so that an early answer is not missed. The callback
        // holds `this`, so it has to be unbound before the form goes away.
        FCtx.Hooks.BindHostListChanged([this] { FillSessionList(); });
        FBound = true;
    }
    Refresh();
}

// Covers the ways out that did not unbind, so the hook is not left with a callback into a
// destroyed form.
TfmSelectYourSession::~TfmSelectYourSession() { Unbind(); }

void TfmSelectYourSession::Unbind() {
    // An empty function replaces the callback. FBound makes the destructor's call do nothing when
    // Cancel, a create or a join has already unbound.
    if (FBound && FCtx.Hooks.BindHostListChanged) FCtx.Hooks.BindHostListChanged({});
    FBound = false;
}

void TfmSelectYourSession::Tick() {
    // Runs on every tick, even when no search is on.
    if (FCtx.Hooks.ProcessMessages) FCtx.Hooks.ProcessMessages();
    // False after Refresh refused a port: nothing is asked again by itself until the player
    // presses Refresh.
    if (!FLooking) return;
    ++FTicksSinceAsk;
    // A search that ended without a change of the host list gives the Refresh button back.
    if (!BtnRefresh.Enabled && FTicksSinceAsk >= kAskAgainTicks) {
        BtnRefresh.Enabled = true;
        // Starts a second wait: the automatic Refresh below needs the count to reach
        // kAskAgainTicks again, so a search without an answer is repeated after about twice that
        // many ticks.
        FTicksSinceAsk = 0;
    }
    // Nobody answered yet: the host may not be up; ask again, while the list is in sight (not
    // under the windows of a session being created or joined).
    if (Visible() && BtnRefresh.Enabled && SessionListView.Items().empty() && FTicksSinceAsk >= kAskAgainTicks)
        Refresh();
}

void TfmSelectYourSession::Refresh() {
    // Set back to true only at the end, once the search has been asked for; the early return on a
    // bad port leaves it false.
    FLooking = false;
    FTicksSinceAsk = 0;
    SessionListView.Clear();
    FSessions.clear();
    // Disabled while the search runs; FillSessionList gives it back on an answer, Tick after a
    // wait without one.
    BtnRefresh.Enabled = false;
    BtnJoinSession.Enabled = false;
    std::string host;
    // The configured port holds unless the remote connection is ticked and its port field is
    // filled.
    int32_t port = FCtx.Hooks.PortNumber;
    if (CheckBoxEnableRemoteHostConnection.Checked) {
        if (!RemoteHostEdit.Text.empty()) host = RemoteHostEdit.Text;
        if (!RemoteHostPortEdit.Text.empty()) {
            const std::string& t = RemoteHostPortEdit.Text;
            int32_t p = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), p);
            // The whole text must be a number from 0 to 65535. For "80a" the parse stops at the
            // 'a', short of the end; "70000" parses but is out of range; a number too big for
            // int32_t sets ec.
            if (ec != std::errc() || end != t.data() + t.size() || p < 0 || p > 65535) {
                ErrorBox("'" + t + "' is not a valid port number");
                BtnRefresh.Enabled = true;
                return;
            }
            port = p;
        }
    }
    if (FCtx.Hooks.StartEnumeration) FCtx.Hooks.StartEnumeration(host, port);
    FLooking = true;
}

void TfmSelectYourSession::FillSessionList() {
    // Keeps its own copy of the sessions, so that the row numbers of the list index FSessions
    // until the next fill.
    FSessions = FCtx.Hooks.Sessions ? FCtx.Hooks.Sessions() : std::vector<TLauncherSession>{};
    SessionListView.Clear();
    BtnJoinSession.Enabled = false;
    for (size_t i = 0; i < FSessions.size(); ++i) {
        const TLauncherSession& s = FSessions[i];
        // Each row shows its own session's data; a session without any shows blanks.
        const TLauncherSessionData d = s.Data.value_or(TLauncherSessionData{});
        // With 2 players of 8 the cell reads "2/8"; a session without data reads "2/", since a
        // maximum of 0 would mislead.
        const std::string max = s.Data ? std::to_string(d.PlayerMax) : std::string();
        SessionListView.AddRow({d.NomObjectifDev, d.NomModeInfoDev, s.Name, std::to_string(s.PingMs),
                                std::to_string(s.Players) + "/" + max, d.NomCarteDev},
                               intptr_t(i));
    }
    BtnRefresh.Enabled = true;
    // An empty answer also restarts the wait, so Tick lets a full period pass before it asks
    // again.
    FTicksSinceAsk = 0;
}

void TfmSelectYourSession::SessionListViewOnClick() {
    const int row = SessionListView.ItemIndex();
    // A row without session data can be joined too; the data is needed only for the map panel and
    // the context.
    BtnJoinSession.Enabled = row >= 0;
    if (row < 0 || size_t(row) >= FSessions.size() || !FSessions[size_t(row)].Data) return;
    FCtx.TakeSessionData(*FSessions[size_t(row)].Data);
    if (const TLauncherMap* map = FCtx.Map()) MapPanel.ShowMap(FCtx, *map);
}

void TfmSelectYourSession::OnJoinSession() {
    const int row = SessionListView.ItemIndex();
    if (row < 0 || size_t(row) >= FSessions.size()) return;
    if (FSessions[size_t(row)].Data) FCtx.TakeSessionData(*FSessions[size_t(row)].Data);
    const TLauncherMap* map = FCtx.Map();
    // The map is nil when the session's map is not among ours; the fighter window then gets no
    // mode and asks for no team.
    TfmSelectVargant vargant(FCtx, map ? map->Mode() : nullptr);
    if (ShowChild(*this, vargant) != TModalResult::Ok) return;
    TLauncherJoin join;
    join.Row = row;
    join.PlayerName = LabelPlayerName.Caption;
    // Read after the fighter window has closed, since the choice made there decides the answer.
    join.AskStartingPoint = FCtx.AskStartingPoint();
    if (FCtx.Hooks.QueueJoin) FCtx.Hooks.QueueJoin(join);
    FCtx.ApplySpectatorFog();
    ModalResult = TModalResult::Ok;
    // The form may live a little longer than this call, and list changes should no longer reach
    // it.
    Unbind();
}

// ---- identities ----

TfmCreateID::TfmCreateID(TPlayerConfigForReseau& config, TLauncherContext& ctx, std::string editedID)
    : TForm(editedID.empty() ? "fmCreateID" : "fmEditID", editedID.empty() ? "Create a new ID" : "Edit an ID"),
      FConfig(config), FCtx(ctx), FEditedID(std::move(editedID)) {
    // The text the field starts with; OnOK refuses it in any letter case, so the player has to
    // type an ID of his own.
    FInitialText = EditID.Text;
    EditID.MaxLength = TPlayerConfigForReseau::kMaxIDLength;
    BtnOK.Default = true;
    BtnCancel.Cancel = true;
    BtnOK.OnClick = [this](auto&) { OnOK(); };
    HeadlessAnswers = {"BtnOK", "BtnCancel"};
}

void TfmCreateID::OnOK() {
    const std::string text = EditID.Text;
    // An empty FEditedID means a new ID is being made; otherwise that ID is being renamed.
    if (FEditedID.empty()) {
        if (SameTextNoCase(text, FInitialText) || !TPlayerConfigForReseau::IsValidID(text)) {
            FCtx.Beep();
            return;
        }
        if (FConfig.Contains(text)) {
            ErrorBox(kIDAlreadyExists);
            return;
        }
        // Added at the end, which is the entry SetPlayerConfig selects when the parent refills its
        // list.
        FConfig.IDList.push_back(text);
    } else {
        if (text.empty()) return;
        if (!TPlayerConfigForReseau::IsValidID(text)) {
            FCtx.Beep();
            return;
        }
        // Since the comparison is exact, renaming "bob" to "Bob" gets through unless "Bob" is
        // listed as well.
        if (FConfig.Contains(text)) {
            ErrorBox(kIDAlreadyExists);
            return;
        }
        // Renamed in place, so the order of the list does not change.
        for (std::string& id : FConfig.IDList)
            if (id == FEditedID) id = text;
    }
    ModalResult = TModalResult::Ok;
}

TfmEditID::TfmEditID(TPlayerConfigForReseau& config, TLauncherContext& ctx, const std::string& id)
    : TfmCreateID(config, ctx, id) {
    LabelTitle.Caption = "Edit an ID";
    // Set after the base constructor, so FInitialText does not hold this ID; the rename branch of
    // OnOK does not read it.
    EditID.Text = id;
}

TfmSelectID::TfmSelectID(TLauncherContext& ctx) : TForm("fmSelectID", "Select an ID"), FCtx(ctx) {
    BtnCancel.Cancel = true;
    BtnLaunch.Default = true;
    ComboListID.OnChange = [this](auto&) { TakeSelected(); };
    BtnNew.OnClick = [this](auto&) { OnNew(); };
    BtnEdit.OnClick = [this](auto&) { OnEdit(); };
    BtnErase.OnClick = [this](auto&) { OnErase(); };
    BtnLaunch.OnClick = [this](auto&) { OnLaunch(); };
    HeadlessAnswers = {"BtnLaunch", "BtnCancel"};
}

void TfmSelectID::TakeSelected() { FCtx.Player.Name = ComboListID.Selected(); }

void TfmSelectID::SetPlayerConfig(TPlayerConfigForReseau* config) {
    FConfig = config;
    ComboListID.Items = config ? config->IDList : std::vector<std::string>{};
    // Selects the last entry: index 2 of three IDs, or -1 (no selection) for an empty list.
    ComboListID.SetItemIndex(int(ComboListID.Items.size()) - 1);
    // Called directly, so that Player.Name follows the new selection without relying on OnChange.
    TakeSelected();
}

void TfmSelectID::OnNew() {
    if (!FConfig) return;
    TfmCreateID create(*FConfig, FCtx);
    ShowChild(*this, create);
    // The result of the child is not needed: a cancelled one has left IDList as it was, and the
    // refill then only selects its last entry.
    SetPlayerConfig(FConfig);
}

void TfmSelectID::OnEdit() {
    if (!FConfig || ComboListID.ItemIndex() < 0) return;
    const std::string id = ComboListID.Selected();
    // The login name can be neither renamed nor erased; OnErase has the same test.
    if (id == FCtx.LoginName) {
        FCtx.Beep();
        return;
    }
    TfmEditID edit(*FConfig, FCtx, id);
    ShowChild(*this, edit);
    SetPlayerConfig(FConfig);
}

void TfmSelectID::OnErase() {
    const int index = ComboListID.ItemIndex();
    if (!FConfig || index < 0) return;
    if (ComboListID.Selected() == FCtx.LoginName) {
        FCtx.Beep();
        return;
    }
    // The combo holds a copy of IDList in the same order, so the entry is removed from the copy,
    // which then replaces the list. The file changes only when RunNetworkLauncher saves.
    ComboListID.Items.erase(ComboListID.Items.begin() + index);
    FConfig->IDList = ComboListID.Items;
    ComboListID.SetItemIndex(0);
    TakeSelected();
}

void TfmSelectID::OnLaunch() {
    // Empty when no ID is selected, and a session needs a player name.
    if (FCtx.Player.Name.empty()) {
        FCtx.Beep();
        return;
    }
    TfmSelectYourSession session(FCtx, FCtx.Player.Name);
    // A cancelled session window comes back to the choice of ID.
    if (ShowChild(*this, session) == TModalResult::Ok) ModalResult = TModalResult::Ok;
}

bool RunNetworkLauncher(TLauncherContext& ctx, const std::string& loginName, std::string& mapDevName,
                        const std::string& configFile) {
    TPlayerConfigForReseau config;
    // A missing file is no error: the first run starts from an empty list.
    config.Load(configFile);
    ctx.LoginName = loginName;
    // A login name not yet listed goes to the end, so SetPlayerConfig selects it. One that is no
    // valid ID is left out.
    if (TPlayerConfigForReseau::IsValidID(loginName) && !config.Contains(loginName)) config.IDList.push_back(loginName);
    TfmSelectID form(ctx);
    // The form keeps this pointer and edits the list through it, so config is declared before the
    // form and outlives it.
    form.SetPlayerConfig(&config);
    const bool ok = platform::forms::ShowModal(form) == TModalResult::Ok;
    // Saved even after a cancel, so IDs created, renamed or erased are kept. A failed save does
    // not change the result.
    config.Save(configFile);
    // mapDevName keeps the caller's value after a cancel, or when no known map is chosen; true
    // alone does not mean it was set.
    if (ok)
        if (const TLauncherMap* map = ctx.Map()) mapDevName = map->NomCarteDev;
    return ok;
}

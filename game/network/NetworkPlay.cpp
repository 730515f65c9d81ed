#include "game/network/NetworkPlay.h"

#include <charconv>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>

#include "app/forms/ShellWindowHooks.h"
#include "app/modules/QuitGame.h"
#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "effects/rules/GameModeRules.h"
#include "game/match/GameModeServices.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "game/startup/LibraryImports.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/SystemInfo.h"
#include "platform/forms/FormService.h"
#include "platform/net/NetPeerSession.h"
#include "platform/net/RefusalLog.h"
#include "qdl/db/QDLDatabase.h"
#include "session/SessionContext.h"
#include "session/launcher/LauncherForms.h"
#include "session/launcher/SkullRingSessionData.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetDefinitions.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/MessageFacet.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/params/SessionContentManager.h"
#include "session/reseau/ReseauAction.h"
#include "session/reseau/XalCluster_Reseau.h"
#include "units/UnitsContext.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/anim/requests/EffetRequest.h"
#include "units/camps/Camp2.h"
#include "units/records/SaveKardun.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/units/Camp.h"

namespace {

bool ReadPort(const std::string& text, int32_t& port) {
    int32_t p = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), p);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || p < 1 || p > 65535) return false;
    port = p;
    return true;
}

TNetworkPlayOptions CommandLineNetworkPlay() {
    TNetworkPlayOptions o;
    std::string problem;
    // main() refused a command line whose values do not read.
    if (!ReadNetworkPlayOptions(platform::ProcessArguments(), o, problem)) return {};
    return o;
}

TReseauActivationHelper* Activation() { return TReseauActivationHelper::Global(); }

TGameNetApplicationManager* ActiveManager() {
    TReseauActivationHelper* a = Activation();
    return a && a->IsActive() ? a->GetManager() : nullptr;
}

}  // namespace

uint32_t SessionLocalPlayerId() {
    TGameNetApplicationManager* m = SessionContext().Manager;
    TPlayer* p = m && m->IsStarted() ? m->GetLocalPlayer() : nullptr;
    return p ? p->PlayerId : 0;
}

bool IsSessionPlayer(int64_t id) {
    TParamJeuReseau* params = SessionContext().ParamJeuReseau;
    TCarteInfo* carte = params ? params->GetCurrentCarte() : nullptr;
    return carte && id > 0 && id <= int64_t(UINT32_MAX) && carte->FindPlayer(uint32_t(id));
}

namespace {

int32_t ConfiguredPort() {
    TXalCluster_ReseauBase* base = TXalCluster_ReseauBase::Global();
    return base && base->GetConfiguration() ? base->GetConfiguration()->PortNumber : 0;
}

// The item's place in the list; 0 when it is not there.
int IndexIn(const TNewList* list, const TSuperXalObject* item) {
    const int i = list ? list->IndexOf(item) : -1;
    return i < 0 ? 0 : i;
}

// The network maps as the launcher shows them.
std::vector<TLauncherMap> LauncherMaps(TParamJeuReseau* params) {
    std::vector<TLauncherMap> maps;
    TNewList* cartes = params ? params->GetCarteList() : nullptr;
    for (int i = 0; cartes && i < cartes->GetCount(); ++i) {
        auto* c = dynamic_cast<TCarteInfo*>(cartes->GetItem(i));
        if (!c) continue;
        TLauncherMap m;
        m.NomCarteDev = c->NomCarteDev;
        m.PlayerMax = c->PlayerMax;
        if (c->MapReseauInfo) {
            m.TypeDeTerrain = c->MapReseauInfo->TypeDeTerrain;
            m.Description = c->MapReseauInfo->Description;
            m.CarteBitmap = c->MapReseauInfo->CarteBitmap;
        }
        for (int k = 0; c->ObjectifList && k < c->ObjectifList->GetCount(); ++k)
            if (auto* o = dynamic_cast<TObjectifInfo*>(c->ObjectifList->GetItem(k))) m.Objectifs.push_back(o->NomObjectifDev);
        m.CurrentObjectif = IndexIn(c->ObjectifList, c->CurrentObjectifInfo);
        for (int k = 0; c->ModeList && k < c->ModeList->GetCount(); ++k) {
            auto* mode = dynamic_cast<TModeInfo*>(c->ModeList->GetItem(k));
            if (!mode) continue;
            TLauncherMode lm;
            lm.Name = mode->NomModeInfoDev;
            for (int t = 0; mode->TeamInfoList && t < mode->TeamInfoList->GetCount(); ++t)
                if (auto* team = dynamic_cast<TTeamInfo*>(mode->TeamInfoList->GetItem(t)))
                    lm.Teams.push_back({team->NomTeamDev, team->NbPlayer});
            m.Modes.push_back(std::move(lm));
        }
        m.CurrentMode = IndexIn(c->ModeList, c->CurrentModeInfo);
        m.HasStartingPoints = !c->StartingPointList.empty();
        maps.push_back(std::move(m));
    }
    return maps;
}

// The player's choices become the network parameters': the map, its mode, the local information.
void TakeChoices(const TLauncherContext& ctx, TParamJeuReseau* params) {
    if (!params) return;
    const TLauncherMap* map =
        ctx.CurrentMap >= 0 && size_t(ctx.CurrentMap) < ctx.Maps.size() ? &ctx.Maps[size_t(ctx.CurrentMap)] : nullptr;
    if (map) {
        params->SelectMap(map->NomCarteDev);
        if (const TLauncherMode* mode = map->Mode()) params->SelectMode(map->NomCarteDev, mode->Name);
    }
    if (TPlayerInfo* local = params->GetLocalInfo()) {
        local->PlayerName = ctx.Player.Name;
        local->NomObjectifDev = ctx.Player.NomObjectifDev;
        local->NomModeDev = ctx.Player.NomModeDev;
        local->NomEthnieDev = ctx.Player.NomEthnieDev;
        local->NomTeamDev = ctx.Player.NomTeamDev;
        local->TeamNumber = ctx.Player.TeamNumber;
    }
}

// What a player at the program sees while his machine waits for the other players: the window
// is drawn and answers (the main window keeps its picture behind it), and "Stop waiting" ends
// the wait as a wait that came to nothing ends. Headless nobody could answer it: no window.
class TfmWaitForPlayers : public platform::forms::TForm {
public:
    TfmWaitForPlayers() : TForm("fmWaitForPlayers", "Network game") {
        Width = 420;
        Height = 110;
        BtnStop.Cancel = true;
        BtnStop.OnClick = [this](auto&) { GaveUp = true; };
        OnClose = [this](auto&) { GaveUp = true; };
    }
    platform::forms::TLabel& LabelWhat = Add<platform::forms::TLabel>("LabelWhat", "");
    platform::forms::TButton& BtnStop = Add<platform::forms::TButton>("BtnStop", "Stop waiting");
    bool GaveUp = false;
};

class TWaitWindow {
public:
    // Shows the window for `ms` saying what is waited for; false once the player gave up.
    bool Step(const std::string& what, int ms) {
        if (!FForm) FForm = std::make_unique<TfmWaitForPlayers>();
        TfmWaitForPlayers& f = *FForm;
        f.LabelWhat.Caption = "Waiting for " + what + " ...";
        const int64_t end = platform::Clock().NowNs() + int64_t(ms) * 1000000;
        platform::forms::Forms().RunUntil(f, [&] { return f.GaveUp || platform::Clock().NowNs() >= end; });
        return !f.GaveUp && f.Visible();
    }
    void Done() {
        if (!FForm) return;
        platform::forms::Forms().Hide(*FForm);
        FForm.reset();
    }

private:
    std::unique_ptr<TfmWaitForPlayers> FForm;
};

// Someone is at the program to see a window.
bool WindowsAnswered() { return !dynamic_cast<platform::forms::THeadlessForms*>(&platform::forms::Forms()); }

// The module of the start-up that runs them, emptied for this game.
template <class T> T* FreshQueue() {
    T* m = T::GlobalOrCreate();
    m->Restart();
    return m;
}

void QueueCreate(const TLauncherContext& ctx, const TLauncherCreate& create) {
    TakeChoices(ctx, Activation() ? Activation()->GetParams() : nullptr);
    TXalCluster_Reseau* plain = FreshQueue<TXalCluster_Reseau>();
    FreshQueue<TXalCluster_ReseauAfterGameWorld>();
    auto* host = XalNew<TCreateSessionAction>();
    host->SessionName = create.SessionName;
    host->PlayerName = create.PlayerName;
    host->Port = uint32_t(create.Port);
    host->SessionData = TSkullRingSessionData::CreateFrom(create.Data);
    plain->QueueAction(host);
    // The session is open from now on, so joiners find it while this machine still loads; the
    // queued step finds it started. A port that would not open is tried again there, and fails there.
    if (TReseauActivationHelper* a = Activation(); a && a->IsActive()) {
        TReseauActionContext& c = a->ActionContext();
        if (!host->Execute(c))
            SendDebugMessage("Network play : " + c.Failure);
        c.Failure.clear();
    }
    plain->QueueAction(XalNew<TAskCampAction>());
    if (create.AskStartingPoint) plain->QueueAction(XalNew<TAskStartingPointAction>());
    // A host told to wait for joiners lets them get their camps before it loads its map.
    if (TXalLigneCommande* o = XalLigneCommande(); o && o->GetInt("-WaitJoiners") > 0) {
        auto* wait = XalNew<TWaitForJoinersAction>();
        wait->Joiners = o->GetInt("-WaitJoiners");
        plain->QueueAction(wait);
    }
    SendDebugMessage("Network play : hosting \"" + create.SessionName + "\" on port " + std::to_string(create.Port) +
                     " as " + create.PlayerName);
}

void QueueJoin(const TLauncherContext& ctx, const TLauncherJoin& join) {
    TakeChoices(ctx, Activation() ? Activation()->GetParams() : nullptr);
    TXalCluster_Reseau* plain = FreshQueue<TXalCluster_Reseau>();
    TXalCluster_ReseauAfterGameWorld* afterWorld = FreshQueue<TXalCluster_ReseauAfterGameWorld>();
    auto* select = XalNew<TSelectSessionAction>();
    select->SessionIndex = join.Row;
    select->PlayerName = join.PlayerName;
    plain->QueueAction(select);
    plain->QueueAction(XalNew<TAskCampAction>());
    if (join.AskStartingPoint) plain->QueueAction(XalNew<TAskStartingPointAction>());
    afterWorld->QueueAction(XalNew<TAskGameStateAction>());
    afterWorld->QueueAction(XalNew<TUpdateWithGameStateAction>());
    afterWorld->QueueAction(XalNew<TCreatePlayerInfoUnitBaliseCampAction>());
    SendDebugMessage("Network play : joining session " + std::to_string(join.Row) + " as " + join.PlayerName);
}

std::vector<TLauncherSession> FoundSessions() {
    std::vector<TLauncherSession> found;
    TGameNetApplicationManager* m = ActiveManager();
    if (!m) return found;
    for (const TSessionInfo* info : m->GetSessionInfos()) {
        TLauncherSession s;
        s.Name = info->SessionName;
        if (info->Session) {
            s.PingMs = int32_t(info->Session->LatencyMs);
            s.Players = int32_t(info->Session->CurrentPlayers);
            std::string why;
            s.Data = DecodeSessionData(info->Session->ReservedData, why);
            if (s.Data)
                SendDebugMessage("Network play : session \"" + info->SessionName + "\" plays " + s.Data->NomCarteDev +
                                 " (" + s.Data->NomObjectifDev + ", " + s.Data->NomModeInfoDev + ", " +
                                 std::to_string(s.Data->PlayerMax) + " players at most)");
            else if (!info->Session->ReservedData.empty())
                SendDebugMessage("Network play : the data of session \"" + info->SessionName + "\" is refused: " + why);
        }
        found.push_back(std::move(s));
    }
    return found;
}

// The launcher's hooks on the network module; `ctx` outlives the forms that call them.
TLauncherHooks LauncherHooks(TLauncherContext& ctx, const TNetworkPlayOptions& asked) {
    TLauncherHooks h;
    h.Activate = [&ctx] {
        TReseauActivationHelper* a = Activation();
        std::string why;
        if (!a || !a->Activate(CalqueReseau(), &why)) {
            SendDebugMessage("Network play : the network does not start" + (why.empty() ? std::string() : ": " + why));
            return;
        }
        // The maps are the network parameters' (scanned by the activation); the command line's
        // map is the one shown first.
        ctx.Maps = LauncherMaps(a->GetParams());
        ctx.CurrentMap = ctx.Maps.empty() ? -1 : 0;
        std::string wanted;
        if (TXalLigneCommande* o = XalLigneCommande()) o->GetValue("-map", wanted);
        for (size_t i = 0; i < ctx.Maps.size(); ++i)
            if (SameTextCI(ctx.Maps[i].NomCarteDev, wanted)) ctx.CurrentMap = int(i);
    };
    h.Deactivate = [] {
        if (TReseauActivationHelper* a = Activation()) a->Deactivate();
    };
    h.StartEnumeration = [](const std::string& host, int32_t port) {
        TGameNetApplicationManager* m = ActiveManager();
        IIDPClient* client = m ? m->GetClientFace() : nullptr;
        if (!client) return;
        const uint32_t started = client->Start(host, uint32_t(port));
        const uint32_t r = NetSucceeded(started) ? client->EnumerateHosts() : started;
        SendDebugMessage("Network play : looking for sessions at " + (host.empty() ? std::string("the local network") : host) +
                         ", port " + std::to_string(port) + (NetSucceeded(r) ? "" : " failed (" + std::to_string(r) + ")"));
    };
    h.ProcessMessages = [] {
        if (TGameNetApplicationManager* m = ActiveManager()) m->ProcessMessages();
    };
    h.Sessions = &FoundSessions;
    h.BindHostListChanged = [](std::function<void()> changed) {
        TGameParamSynchro* synchro = Activation() ? Activation()->GetSynchro() : nullptr;
        if (!synchro) return;
        if (changed)
            synchro->OnHostListChanged = [changed](TSuperXalObject*) { changed(); };
        else
            synchro->OnHostListChanged = nullptr;
    };
    h.QueueJoin = [&ctx](const TLauncherJoin& join) { QueueJoin(ctx, join); };
    h.QueueCreate = [&ctx](const TLauncherCreate& create) { QueueCreate(ctx, create); };
    h.FogOfWarOff = [] {
        if (TXalLigneCommande* o = XalLigneCommande()) o->SetValue("-fow", "0");
    };
    h.ReadTarga = ShellWindowHooks().ReadTarga;
    h.Beep = [] {};
    h.PortNumber = asked.Host && asked.HostPort > 0 ? asked.HostPort : ConfiguredPort();
    // The joiner's session window looks for the command line's host from the start.
    h.RemoteHost = asked.RemoteHost;
    h.RemotePort = asked.RemotePort;
    return h;
}

bool ChooseNetworkIdentity(const std::string& loginName, std::string& mapDevName) {
    TLauncherContext ctx;
    ctx.Hooks = LauncherHooks(ctx, CommandLineNetworkPlay());
    return RunNetworkLauncher(ctx, loginName, mapDevName);
}

// Where forms answer themselves (headless, or VARGANTS_FORM_ANSWERS with a display), those of
// the command line's network game do so: the start window takes the network game, the host
// creates its session and the joiner finds the host (waiting for it to come up, a minute at
// most) and joins it, or, finding none, creates nothing and gives up.
void AnswerLauncherForms(const TNetworkPlayOptions& o) {
    if (!o.Asked()) return;
    auto* forms = dynamic_cast<platform::forms::THeadlessForms*>(&platform::forms::Forms());
    if (!forms) return;
    forms->SetPolicy("StartWindow", {"Read Me First", "Multi-player game"});
    forms->SetPolicy("fmSelectVargant", {"Button1"});
    if (o.Host) {
        forms->SetPolicy("fmSelectYourSession", {"BtnCreate"});
        forms->SetPolicy("fmSelectYourTeam", {"Button1"});
        return;
    }
    forms->SetPolicy("fmSelectYourTeam", {"Button2", "Button1"});
    // A joiner that found no host does not host a session of its own.
    forms->SetPolicy("fmSelectYourSession", {"BtnCancel"});
    platform::forms::TFormAnswer join;
    join.Form = "fmSelectYourSession";
    join.Click = "BtnJoinSession";
    join.Before = [host = o.RemoteHost, port = o.RemotePort](platform::forms::TForm& form) {
        auto* f = dynamic_cast<TfmSelectYourSession*>(&form);
        if (!f) return;
        const std::string portText = port > 0 ? std::to_string(port) : std::string();
        // The form looks for the command line's host from the start; other boxes ask again.
        if (f->RemoteHostEdit.Text == host && f->RemoteHostPortEdit.Text == portText &&
            f->CheckBoxEnableRemoteHostConnection.Checked)
            return;
        f->RemoteHostEdit.Text = host;
        f->RemoteHostPortEdit.Text = portText;
        f->CheckBoxEnableRemoteHostConnection.Checked = true;
        f->Refresh();
    };
    // The form's own timer drains the messages and asks again until the host answers.
    join.WaitFor = [](platform::forms::TForm& form) {
        auto* f = dynamic_cast<TfmSelectYourSession*>(&form);
        return !f || !f->SessionListView.Items().empty();
    };
    join.WaitMs = 60000;
    join.Then = [host = o.RemoteHost, port = o.RemotePort](platform::forms::TForm& form) {
        auto* f = dynamic_cast<TfmSelectYourSession*>(&form);
        if (!f) return;
        if (f->SessionListView.Items().empty()) {
            const std::string why = "Network play : no session found at " + host +
                                    (port > 0 ? ":" + std::to_string(port) : std::string()) + ", the joiner gives up";
            platform::NetworkLogLine(why);
            // Nobody at the program to choose again: a failed run.
            if (!platform::HasDisplay()) QuitGameInOrder(EQuitGame(why, 0, true));
            return;
        }
        f->SessionListView.InputSelect(0);
        f->SessionListViewOnClick();
    };
    forms->Script(std::move(join));
}

// The units' submitted positions go out on the message task's non-guaranteed facet: frequent
// and replaceable, one list a batch that each unit's later positions join.
class TSessionSubmitPositionFacet : public IISubmitPositionFacet {
public:
    void SendEffet(TEffetDescriptor* effet, const TUnitID* id) override {
        if (TMessageFacet* f = Facet())
            f->SendEffet(effet, id);
        else
            FreeRequestEffet(effet);
    }
    TEffetDescriptor* GetLastContent() override {
        TMessageFacet* f = Facet();
        return f ? f->GetLastContent() : nullptr;
    }
    TEffetDescriptor* FindForUnit(const TUnitID* id) override {
        TMessageFacet* f = Facet();
        return f ? f->FindForUnit(id) : nullptr;
    }
    void RememberForUnit(TEffetDescriptor* effet, const TUnitID* id) override {
        if (TMessageFacet* f = Facet()) f->RememberForUnit(effet, id);
    }

private:
    static TMessageFacet* Facet() {
        TGameNetMessageTask* task = SessionContext().MessageTask;
        return task ? task->GetNonGuaranteedFacet() : nullptr;
    }
};

TSessionSubmitPositionFacet& SubmitPositionFacet() {
    static TSessionSubmitPositionFacet facet;
    return facet;
}

// The end of a joiner's session: back to the menus, or, with nobody at the program, the end of the
// run (status 1 after a failure).
void LeaveEndedSession(const std::string& why, bool failed) {
    if (!platform::HasDisplay()) QuitGameInOrder(EQuitGame(why + ", this machine plays no more", 1, failed));
    if (SessionImports().BackToMenus) SessionImports().BackToMenus(why);
}

// A joiner whose session ended leaves its match once what the host sent last has run (a joiner
// may run behind its host) and the match had a moment to end by its own script (the blow that
// ended the host's ends it here): two seconds of game turns. A session the host closed is over,
// a lost or refused one failed: back to the menus, or, with nobody at the program, the end of the
// run (status 1 after a failure).
class TLeaveEndedSessionTask : public TTask {
    XAL_CLASS(TLeaveEndedSessionTask, TTask)
public:
    static constexpr int32_t kGraceTurns = 40;
    static constexpr int32_t kCheckTurns = 5;
    // The host's messages have a minute of game turns at most to run.
    static constexpr int32_t kMaxWaitTurns = 1200;
    TLeaveEndedSessionTask() = default;
    TLeaveEndedSessionTask(IITaskLayer* layer, std::string why, bool failed)
        : TTask(layer, nullptr), FWhy(std::move(why)), FFailed(failed) {}
    void Execute() override {
        TGameNetMessageTask* messages = SessionContext().MessageTask;
        // A match that ended meanwhile (its script, a new map) leaves at once.
        const TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global();
        if (loop && !loop->MatchBegun()) FGraceStarted = true;
        const bool waiting = messages && messages->GetFacet() && !messages->GetFacet()->GetIncoming().empty();
        if (!FGraceStarted && waiting && FWaited < kMaxWaitTurns) {
            FWaited += kCheckTurns;
            ScheduleIn(kCheckTurns);
            return;
        }
        if (!FGraceStarted) {
            FGraceStarted = true;
            ScheduleIn(kGraceTurns);
            return;
        }
        const std::string why = FWhy;
        const bool failed = FFailed;
        Kill();
        LeaveEndedSession(why, failed);
    }

private:
    std::string FWhy;
    bool FFailed = false;
    bool FGraceStarted = false;
    int32_t FWaited = 0;
};

}  // namespace

void OnPeerGone(const std::string& line, bool sessionEnded, bool failed) {
    // Said where the match's messages to every player are.
    GameModeServices().SendEffetQDLToAll(MessageToAllQDLText(line));
    if (!sessionEnded) return;
    // Between matches (a map loading again, a wait for the host) nothing of the host's is to run.
    const TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global();
    if (!loop || !loop->MatchBegun() || !TaskControler() || !CalqueReseau()) {
        LeaveEndedSession(line, failed);
        return;
    }
    // A run told how long its match is (-MatchTurns) plays it to its end after its host closed.
    if (TXalLigneCommande* o = XalLigneCommande(); !failed && o && o->GetInt("-MatchTurns") > 0) {
        SendDebugMessage("Network play : the match plays on to its " + std::to_string(o->GetInt("-MatchTurns")) +
                         " turns (-MatchTurns)");
        return;
    }
    XalNew<TLeaveEndedSessionTask>(CalqueReseau(), line, failed)->ScheduleNext();
}

namespace {

bool CreateCampUnit(TPlayerInfo* local) {
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* type = db ? dynamic_cast<TTypeWarrior*>(db->FindObject("TypeWarrior/TypeWarriorUnitBaliseCamp")) : nullptr;
    if (!local || !local->Camp || !type) return false;
    if (!Camp2Of(local->Camp)) TCamp2::Create(local->Camp);
    return type->CreateUnit({0, 0, 0}, WorldContext().WorldFloor, nullptr, local->Camp) != nullptr;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TLeaveEndedSessionTask)
XAL_MARK_INTERNAL(TLeaveEndedSessionTask)

bool ReadNetworkPlayOptions(const std::vector<std::string>& args, TNetworkPlayOptions& options, std::string& problem) {
    TNetworkPlayOptions o;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
        // Read as the command line reads every value: a value still in its quotes loses them.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (SameTextCI(name, "-Host")) {
            if (eq == std::string::npos) {
                o.Host = true;
            } else if (value == "0") {
                o.Host = false;
            } else if (!ReadPort(value, o.HostPort)) {
                problem = a + ": -Host takes a port number from 1 to 65535";
                return false;
            } else {
                o.Host = true;
            }
        } else if (SameTextCI(name, "-RemoteHost") && eq != std::string::npos) {
            const size_t colon = value.rfind(':');
            if (value.empty()) {
                o.RemoteHost.clear();
                continue;
            }
            // Without a port, the network configuration's (2302).
            if (colon == std::string::npos) {
                o.RemoteHost = value;
                o.RemotePort = 0;
                continue;
            }
            if (colon == 0 || !ReadPort(value.substr(colon + 1), o.RemotePort)) {
                problem = a + ": -RemoteHost takes HOST or HOST:PORT, the port from 1 to 65535";
                return false;
            }
            o.RemoteHost = value.substr(0, colon);
        }
    }
    if (o.Host && !o.RemoteHost.empty()) {
        problem = "-Host and -RemoteHost: a program either hosts or joins";
        return false;
    }
    options = o;
    return true;
}

namespace {
// Handles the session's messages every 100 ms until `done` (60 s at most); whether it came. On a
// screen the wait shows its window, and `what` says what it waits for; the player may stop it.
bool WaitAnsweringMessages(TGameNetApplicationManager* m, const std::function<bool()>& done,
                           const std::string& what = {}) {
    constexpr int kStepMs = 100, kSteps = 600;
    TWaitWindow window;
    const bool shown = !what.empty() && WindowsAnswered();
    for (int step = 0; step < kSteps && !done(); ++step) {
        if (shown) {
            if (!window.Step(what, kStepMs)) {
                SendDebugMessage("Network play : the player stopped waiting for " + what);
                break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        }
        m->ProcessMessages();
    }
    window.Done();
    return done();
}
}  // namespace

bool HoldMatchForJoiners(int32_t joiners) {
    TReseauActivationHelper* a = Activation();
    TGameNetApplicationManager* m = ActiveManager();
    if (joiners <= 0 || !a || !m || !m->IsStarted() || !m->IsHost() || !a->GetContent()) return true;
    SendDebugMessage("Network play : the match waits for " + std::to_string(joiners) + " joiner(s)");
    WaitAnsweringMessages(
        m, [&] { return a->GetContent()->GetJoinersCaughtUp() >= joiners; },
        std::to_string(joiners) + " joiner(s) to catch up with this match");
    const int32_t came = a->GetContent()->GetJoinersCaughtUp();
    SendDebugMessage("Network play : " + std::to_string(came) + " of " + std::to_string(joiners) +
                     " joiner(s) caught up, the match starts");
    return came >= joiners;
}

bool HoldMatchForHost() {
    TReseauActivationHelper* a = Activation();
    TGameNetApplicationManager* m = ActiveManager();
    TGameNetMessageTask* task = SessionContext().MessageTask;
    if (!a || !m || !m->IsStarted() || m->IsHost() || !task) return true;
    // A session whose host is gone has nothing more to wait for.
    if (!m->GetPeer() || !m->GetPeer()->IsConnected()) return false;
    // Something the host's match sent after the game state this joiner got.
    auto hostPlays = [&] {
        const TPlayerInfo* local = a->GetParams() ? a->GetParams()->GetLocalInfo() : LocalPlayerInfo();
        TPlayer* host = m->GetHostPlayer();
        TMessageFacet* facet = task->GetFacet();
        if (!local || !local->GameStateReceived || !host || !host->PlayerId || !facet) return false;
        for (const TMessageEnveloppe* e : facet->GetIncoming())
            if (e->SenderID == int64_t(host->PlayerId) && !e->IsNonGuaranteed &&
                uint32_t(e->MessageIndex) > host->LastExecutedMessage)
                return true;
        return false;
    };
    SendDebugMessage("Network play : this match waits for the host's to begin");
    const bool plays = WaitAnsweringMessages(
                           m, [&] { return hostPlays() || !m->GetPeer()->IsConnected(); },
                           "the host's match to begin") &&
                       m->GetPeer()->IsConnected();
    SendDebugMessage(plays ? "Network play : the host's match has begun, this one starts"
                           : "Network play : nothing from the host's match in 60 s, this one starts alone");
    return plays;
}

bool HoldTurnForSilentPeers(bool& waived) {
    TGameNetApplicationManager* m = ActiveManager();
    const TNetPeerSession* net = m && m->IsStarted() && m->GetPeer() ? m->GetPeer()->GetNetSession() : nullptr;
    if (!net) return false;
    if (net->LongestSilenceMs() < kSilentPeerHoldMs) {
        waived = false;
        return false;
    }
    if (waived) return false;
    const int64_t since = platform::MonotonicNs();
    SendDebugMessage("Network play : a player has answered nothing for " + std::to_string(net->LongestSilenceMs()) +
                     " ms, this match holds its turns");
    const bool answered = WaitAnsweringMessages(
        m,
        [&] {
            const TNetPeerSession* n = m->GetPeer() ? m->GetPeer()->GetNetSession() : nullptr;
            return !n || n->LongestSilenceMs() < kSilentPeerHoldMs;
        },
        "a silent player to answer");
    // Headless, nobody can stop the wait: the next turn holds again.
    waived = !answered && WindowsAnswered();
    SendDebugMessage("Network play : the match goes on after " +
                     std::to_string((platform::MonotonicNs() - since) / 1000000) + " ms held" +
                     (waived ? ", without waiting for the silent player" : ""));
    return true;
}

void AnswerHeldGameStates() {
    TReseauActivationHelper* a = Activation();
    TSessionContentManager* content = a && a->IsActive() ? a->GetContent() : nullptr;
    if (!content || !content->GetGameStatesHeld()) return;
    SendDebugMessage("Network play : " + std::to_string(content->GetGameStatesHeld()) +
                     " game state(s) asked while the map loaded, answered now");
    content->AnswerHeldGameStates();
}

bool NetworkGameChosen(std::string& map) {
    const TXalCluster_Reseau* queued = TXalCluster_Reseau::Global();
    TReseauActivationHelper* a = Activation();
    TParamJeuReseau* params = a && a->IsActive() ? a->GetParams() : nullptr;
    const TCarteInfo* carte = params ? params->GetCurrentCarte() : nullptr;
    if (!queued || queued->Queue().Actions().empty() || !carte || carte->NomCarteDev.empty()) return false;
    map = carte->NomCarteDev;
    return true;
}

int32_t SessionOtherPlayers() {
    TGameNetApplicationManager* m = ActiveManager();
    TPlayers* players = m && m->IsStarted() ? m->GetPlayers() : nullptr;
    const uint32_t local = SessionLocalPlayerId();
    int32_t others = 0;
    for (int i = 0; players && i < players->GetCount(); ++i)
        if (const TPlayer* p = players->Player(i); p && p->PlayerId && p->PlayerId != local) ++others;
    return others;
}

void NetworkPlayBackToMenus(const std::string& why) {
    SendDebugMessage(why + " : back to the menus");
    if (TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global()) loop->QuitToMenu();
}

void FillNetworkParamHooks(TParamJeuReseau* params) {
    params->LocalPlayerId = &SessionLocalPlayerId;
    // Only the local camp's view refreshes what its player sees of the units under the fog.
    params->OnLocalCampSet = [](TCamp* camp) { camp->InstallVisionHandler(XalNew<TFogOfWarQuadTreeEventHandler>()); };
}

void FillNetworkContentHooks(TSessionContentManager* content) {
    content->ReplayLayer = CalqueDivers();
    // Before its first turn the host's map objects may not stand yet.
    content->GameStateReady = [] {
        const TXalCluster_InAndOutGame* loop = TXalCluster_InAndOutGame::Global();
        return loop && loop->MatchBegun();
    };
    content->SnapshotRecords = [] {
        TSaveKardun* saver = GetSaveKardun();
        return saver ? saver->SnapshotMapObjects() : std::vector<TSuperXalObject*>{};
    };
}

void FillNetworkActionHooks(TReseauActionContext& c) {
    c.RestoreRecords = [](const std::vector<TSuperXalObject*>& records) {
        TGameNetApplicationManager* m = SessionContext().Manager;
        RestoreGameStateRecords(records, m && m->IsHost(), int64_t(SessionLocalPlayerId()));
    };
    c.CreateCampUnit = &CreateCampUnit;
    // On a screen a wait keeps its window drawn and answering.
    if (WindowsAnswered()) {
        auto window = std::make_shared<TWaitWindow>();
        c.Waiting = [window](const std::string& what) { return window->Step(what, TReseauActionContext::kWaitStepMs); };
        c.WaitDone = [window] { window->Done(); };
    }
}

void StartNetworkPlayServices() {
    UnitsContext().SubmitPositionFacet = &SubmitPositionFacet();
    ShellWindowHooks().ChooseIdentity = &ChooseNetworkIdentity;
    AnswerLauncherForms(CommandLineNetworkPlay());
}

void StopNetworkPlayServices() {
    if (UnitsContext().SubmitPositionFacet == &SubmitPositionFacet()) UnitsContext().SubmitPositionFacet = nullptr;
    ShellWindowHooks().ChooseIdentity = nullptr;
    // The start-up's network modules the launcher made.
    if (TXalCluster_ReseauAfterGameWorld* m = TXalCluster_ReseauAfterGameWorld::Global()) XalFree(m);
    if (TXalCluster_ReseauAfterUnitBalise* m = TXalCluster_ReseauAfterUnitBalise::Global()) XalFree(m);
    if (TXalCluster_Reseau* m = TXalCluster_Reseau::Global()) XalFree(m);
}

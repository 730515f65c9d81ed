#pragma once
// The windows a player goes through before a network match: choose or create an identity,
// choose a session among the hosts found (or create one), then a fighter and a team. The forms
// only fill the local player's choices and hand the join or create request to the network
// module through TLauncherHooks, which game/ fills; they never reach the network themselves.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/Views.h"

// The player's identities, one name a line in the per-user configuration folder. Names are data
// only: a name with "/" or ".." is kept as it stands and never names a file.
class TPlayerConfigForReseau {
public:
    std::vector<std::string> IDList;

    // UserConfigFolder() + "PlayerIDs.txt".
    static std::string DefaultFile();
    // False (and an empty list) when the file is missing or unreadable; bad lines are skipped.
    bool Load(const std::string& file = DefaultFile());
    bool Save(const std::string& file = DefaultFile()) const;
    // Not empty, at most kMaxIDLength bytes, no control characters (a line break would split it).
    static bool IsValidID(const std::string& id);
    static constexpr size_t kMaxIDLength = 64;
    bool Contains(const std::string& id) const;
};

// What a host announces about its session.
struct TLauncherSessionData {
    std::string NomObjectifDev;
    std::string NomModeInfoDev;
    std::string NomCarteDev;
    int32_t PlayerMax = 0;
};

struct TLauncherTeam {
    std::string NomTeamDev;
    int32_t NbPlayer = 0;
};
struct TLauncherMode {
    std::string Name;
    std::vector<TLauncherTeam> Teams;  // empty: a mode without teams
};
// A network map as the launcher shows it.
struct TLauncherMap {
    std::string NomCarteDev;
    int32_t PlayerMax = 0;
    std::string TypeDeTerrain;
    std::string Description;
    std::string CarteBitmap;  // a Targa picture's data path
    std::vector<std::string> Objectifs;
    int CurrentObjectif = 0;
    std::vector<TLauncherMode> Modes;
    int CurrentMode = 0;
    bool HasStartingPoints = false;
    const TLauncherMode* Mode() const;
    std::string ObjectifName() const;
};
// One session found by host enumeration.
struct TLauncherSession {
    std::string Name;
    int32_t PingMs = 0;
    int32_t Players = 0;
    std::optional<TLauncherSessionData> Data;  // decoded by the network module; none when absent or bad
};
// The local player's choices.
struct TLauncherPlayer {
    std::string Name;
    std::string NomObjectifDev;
    std::string NomModeDev;
    std::string NomEthnieDev;
    std::string NomTeamDev;
    int32_t TeamNumber = 0;
};

// Join: select session `Row`, ask a camp, ask a starting point when AskStartingPoint; after the
// world: game state, update with it, create the player's camp marker.
struct TLauncherJoin {
    int32_t Row = -1;
    std::string PlayerName;
    bool AskStartingPoint = false;
};
// Create: create the session (no password, no player limit), ask a camp, ask a starting point
// when AskStartingPoint.
struct TLauncherCreate {
    std::string SessionName;
    TLauncherSessionData Data;
    std::string PlayerName;
    int32_t Port = 0;
    bool AskStartingPoint = false;
};

// What the launcher needs from the network module; empty members are skipped.
struct TLauncherHooks {
    std::function<void()> Activate;
    std::function<void()> Deactivate;
    // Starts the client towards host:port ("" : the local network) and begins host enumeration.
    std::function<void(const std::string& host, int32_t port)> StartEnumeration;
    std::function<void()> ProcessMessages;
    std::function<std::vector<TLauncherSession>()> Sessions;
    // Binds (or, with an empty function, unbinds) the event fired when the host list changes.
    std::function<void(std::function<void()>)> BindHostListChanged;
    std::function<void(const TLauncherJoin&)> QueueJoin;
    std::function<void(const TLauncherCreate&)> QueueCreate;
    // Turns the fog of war off ("-fow"): a spectator sees every unit.
    std::function<void()> FogOfWarOff;
    std::function<bool(const std::string& dataPath, int& width, int& height, std::vector<uint8_t>& rgba)> ReadTarga;
    std::function<void()> Beep;
    int32_t PortNumber = 0;
    // A host to look for at first (the command line's), and its port (0: PortNumber); empty:
    // the local network.
    std::string RemoteHost;
    int32_t RemotePort = 0;
};

// Everything the launcher forms share.
struct TLauncherContext {
    TLauncherHooks Hooks;
    std::vector<TLauncherMap> Maps;
    int CurrentMap = -1;
    TLauncherPlayer Player;
    std::string LoginName;
    int Beeps = 0;

    TLauncherMap* Map();
    void Beep();
    // The session's objective and mode become the player's, its map the current one and that
    // map's mode of that name the current mode.
    void TakeSessionData(const TLauncherSessionData& data);
    // After the fighter is chosen: the starting point is asked for when the player fights on a
    // map that has points; a spectator turns the fog of war off.
    bool AskStartingPoint() const;
    void ApplySpectatorFog();
};

extern const char* const kIDAlreadyExists;  // "This ID already exists"
extern const char* const kEthnies[3];

// The map panel the session forms share.
struct TMapPanel {
    platform::forms::TGroupBox* Panel = nullptr;
    platform::forms::TLabel* LabelNomMap = nullptr;
    platform::forms::TLabel* LabelNbPlayers = nullptr;
    platform::forms::TLabel* LabelKindOfLand = nullptr;
    platform::forms::TLabel* LabelDescription = nullptr;
    platform::forms::TImage* CarteBitmapImage = nullptr;
    void Build(platform::forms::TForm& form);
    void ShowMap(const TLauncherContext& ctx, const TLauncherMap& map);
};

class TfmSelectYourTeam : public platform::forms::TForm {
public:
    TfmSelectYourTeam(TLauncherContext& ctx, const TLauncherMode& mode);
    using B = platform::forms::TButton;
    using L = platform::forms::TLabel;
    L& NomTeam1 = Add<L>("NomTeam1", "");
    L& Team1NbPlayer = Add<L>("Team1NbPlayer", "");
    B& Button1 = Add<B>("Button1", "Select");
    L& NomTeam2 = Add<L>("NomTeam2", "");
    L& Team2NbPlayer = Add<L>("Team2NbPlayer", "");
    B& Button2 = Add<B>("Button2", "Select");
    L& NomTeam3 = Add<L>("NomTeam3", "");
    L& Team3NbPlayer = Add<L>("Team3NbPlayer", "");
    B& Button3 = Add<B>("Button3", "Select");
    B& BtnCancel = Add<B>("BtnCancel", "Cancel", platform::forms::TModalResult::Cancel);
    void OnTeamSelectClick(int tag);

private:
    TLauncherContext& FCtx;
    TLauncherMode FMode;
};

class TfmSelectVargant : public platform::forms::TForm {
public:
    TfmSelectVargant(TLauncherContext& ctx, const TLauncherMode* mode);
    using B = platform::forms::TButton;
    using L = platform::forms::TLabel;
    L& LabelNomVargantin1 = Add<L>("LabelNomVargantin1", "");
    B& Button1 = Add<B>("Button1", "Select");
    L& LabelNomVargantin2 = Add<L>("LabelNomVargantin2", "");
    B& Button2 = Add<B>("Button2", "Select");
    L& LabelNomVargantin3 = Add<L>("LabelNomVargantin3", "");
    B& Button3 = Add<B>("Button3", "Select");
    B& BtnSpectator = Add<B>("BtnSpectator", "Spectator", platform::forms::TModalResult::Ok);
    B& BtnCancel = Add<B>("BtnCancel", "Cancel", platform::forms::TModalResult::Cancel);
    void OnVargantSelectClick(int tag);

private:
    TLauncherContext& FCtx;
    std::optional<TLauncherMode> FMode;
};

class TfmCreateSession : public platform::forms::TForm {
public:
    TfmCreateSession(TLauncherContext& ctx, const std::string& playerName);
    using B = platform::forms::TButton;
    using C = platform::forms::TComboBox;
    platform::forms::TEdit& EditSessionName = Add<platform::forms::TEdit>("EditSessionName", "Session name", "My Session");
    platform::forms::TLabel& LabelPlayerName = Add<platform::forms::TLabel>("LabelPlayerName", "");
    TMapPanel MapPanel;
    platform::forms::TListView& ListViewMap = Add<platform::forms::TListView>("ListViewMap");
    platform::forms::TGroupBox& GroupOptions = Add<platform::forms::TGroupBox>("GroupOptions", "Current edited map options");
    platform::forms::TEdit& EditMapName = GroupOptions.Add<platform::forms::TEdit>("EditMapName", "Map name");
    C& ComboSelectGame = GroupOptions.Add<C>("ComboSelectGame", "Game");
    C& ComboSelectMode = GroupOptions.Add<C>("ComboSelectMode", "Mode");
    C& ComboSelectPlayerMax = GroupOptions.Add<C>("ComboSelectPlayerMax", "Player Max");
    B& BtnCreateSession = Add<B>("BtnCreateSession", "Create");
    B& BtnCancel = Add<B>("BtnCancel", "Cancel", platform::forms::TModalResult::Cancel);

    void FillMapList();
    void OnElementClick(int row);
    void OnCreateSession();

private:
    TLauncherContext& FCtx;
    int FSelectedMap = -1;
};

class TfmSelectYourSession : public platform::forms::TForm {
public:
    TfmSelectYourSession(TLauncherContext& ctx, const std::string& playerName);
    ~TfmSelectYourSession() override;
    using B = platform::forms::TButton;
    using E = platform::forms::TEdit;
    platform::forms::TLabel& LabelPlayerName = Add<platform::forms::TLabel>("LabelPlayerName", "");
    platform::forms::TListView& SessionListView = Add<platform::forms::TListView>("SessionListView");
    B& BtnJoinSession = Add<B>("BtnJoinSession", "Join");
    B& BtnRefresh = Add<B>("BtnRefresh", "Refresh");
    B& BtnCreate = Add<B>("BtnCreate", "Create");
    B& BtnCancel = Add<B>("BtnCancel", "Cancel");
    TMapPanel MapPanel;
    platform::forms::TGroupBox& GroupRemote = Add<platform::forms::TGroupBox>("GroupRemote", "Remote server");
    E& RemoteHostEdit = GroupRemote.Add<E>("RemoteHostEdit", "IP address or server name");
    E& RemoteHostPortEdit = GroupRemote.Add<E>("RemoteHostPortEdit", "Port Number");
    platform::forms::TCheckBox& CheckBoxEnableRemoteHostConnection =
        GroupRemote.Add<platform::forms::TCheckBox>("CheckBoxEnableRemoteHostConnection", "Enable remote host connection");

    // Timer1, every 200 ms while the form lives: Tick.
    platform::forms::TFormTimer& Timer1;
    static constexpr int kTimer1Ms = 200;
    // A search that reported nothing in this many ticks is over (Refresh can ask again); with no
    // session listed the form asks again after as many more, until one answers.
    static constexpr int kAskAgainTicks = 15;
    // Drains the session manager's messages (their host-list changes fill the list), then keeps
    // looking while no session is listed.
    void Tick();
    void Refresh();
    void FillSessionList();
    void SessionListViewOnClick();
    void OnJoinSession();

private:
    void Unbind();
    TLauncherContext& FCtx;
    std::vector<TLauncherSession> FSessions;
    bool FBound = false;
    // Whether the last Refresh started a search (a bad port starts none, and is not asked again
    // until the player changes it and refreshes), and the ticks since it started or ended.
    bool FLooking = false;
    int FTicksSinceAsk = 0;
};

class TfmCreateID : public platform::forms::TForm {
public:
    // `editedID` empty: a new identity; else that one is renamed (the edit form).
    TfmCreateID(TPlayerConfigForReseau& config, TLauncherContext& ctx, std::string editedID = {});
    using B = platform::forms::TButton;
    platform::forms::TLabel& LabelTitle = Add<platform::forms::TLabel>("LabelTitle", "Create a new ID");
    platform::forms::TEdit& EditID = Add<platform::forms::TEdit>("EditID", "", "Enter your name here");
    B& BtnOK = Add<B>("BtnOK", "OK");
    B& BtnCancel = Add<B>("BtnCancel", "Cancel", platform::forms::TModalResult::Cancel);
    void OnOK();

protected:
    TPlayerConfigForReseau& FConfig;
    TLauncherContext& FCtx;
    std::string FInitialText;
    std::string FEditedID;
};

class TfmEditID : public TfmCreateID {
public:
    TfmEditID(TPlayerConfigForReseau& config, TLauncherContext& ctx, const std::string& id);
};

class TfmSelectID : public platform::forms::TForm {
public:
    TfmSelectID(TLauncherContext& ctx);
    using B = platform::forms::TButton;
    platform::forms::TComboBox& ComboListID = Add<platform::forms::TComboBox>("ComboListID", "");
    B& BtnNew = Add<B>("BtnNew", "New");
    B& BtnEdit = Add<B>("BtnEdit", "Edit");
    B& BtnErase = Add<B>("BtnErase", "Erase");
    B& BtnLaunch = Add<B>("BtnLaunch", "Launch");
    B& BtnCancel = Add<B>("BtnCancel", "Cancel", platform::forms::TModalResult::Cancel);

    void SetPlayerConfig(TPlayerConfigForReseau* config);
    void OnNew();
    void OnEdit();
    void OnErase();
    void OnLaunch();

private:
    // The combo's chosen item becomes the player's name.
    void TakeSelected();
    TLauncherContext& FCtx;
    TPlayerConfigForReseau* FConfig = nullptr;
};

// The whole chain for the shell's identity hook: the identities are read from and written
// back to `configFile`; true when a session was joined or created, with the chosen map's name.
bool RunNetworkLauncher(TLauncherContext& ctx, const std::string& loginName, std::string& mapDevName,
                        const std::string& configFile = TPlayerConfigForReseau::DefaultFile());

#pragma once
// The game's last top-level module: its run phase is the game and never returns. It shows the
// intro, then loops over the menus, the loading screen, the match set-up and the maps until
// the program quits. The phase modules are fields, not sub-modules: each is run and shut down
// again at every pass, so a shut-down phase leaves nothing behind for the next one.
//
// Interface data reaches the module through the database ("M3D/SYSTEM/XalCluster_InAndOutGame")
// and fires its events; the requests only set flags that the running loop reads at its next
// step (ShouldStopLoop). The process ends only through the orderly quit.

#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/modules/XalClusterWithApplicationRun_Vargants.h"
#include "game/match/MatchRun.h"

class TXalCluster_Loading;
class TXalCluster_LoadObjets3D;
class TXalNotifyEventObject_WithEvent;

class TXalCluster_InAndOutGame : public TXalClusterWithApplicationRun_Vargants {
    XAL_CLASS(TXalCluster_InAndOutGame, TXalClusterWithApplicationRun_Vargants)
public:
    static constexpr const char* kDatabaseName = "M3D/SYSTEM/XalCluster_InAndOutGame";

    enum class TPhase { Mouse, Intro, MenuInterface, OutGame, InitInGame, MapAndUnit, Objets3D, FirstLoading, Loading };

    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_InAndOutGame* Global();
    // With a network game's -Digest: a player's messages up to `index` went or ran here (his
    // units are written), and another guaranteed one of his runs now (what was still to be
    // written of them is given up). Without it: nothing.
    void OwnerMessagesDone(uint32_t owner, uint32_t index);
    void OwnerMessageRuns(uint32_t owner);
    // A match is on and its first turn has come: its map objects stand.
    bool MatchBegun() const { return FInMatch && FMatchFirstStep >= 0; }
    // The match's turn and clock (game seconds) as the loop counts them; false before its first
    // turn.
    bool GetMatchClock(int32_t& turn, double& seconds) const;

    void DeclareSubClusters() override;
    // The game; never returns (the process ends through the orderly quit).
    void Initialise() override;
    bool ShouldStopLoop() override;
    // An exception other than EQuitGame escaped a menu or match loop: the panic save is offered
    // in a match, then the program quits in order after a failure.
    void OnCriticalFailure(const std::exception& e) override;

    // ---- requests (interface data, effects, saves) ----
    // Plays `name` next. Refused, and reported, unless it names an installed map.
    bool PlayMap(const std::string& name);
    // Ends the match and goes back to the menus.
    void QuitToMenu();
    // Ends the match; the same map is loaded again. A run nobody plays (computer-only, or
    // headless without an input script) plays one match: at its next turn the program reports
    // the match's end, writes the digest (-Digest) and quits.
    void EndMatch();
    // Plays a saved game found in the save index; refused, and reported, when the index does
    // not know it.
    bool LoadSavedGame(const std::string& saveName);

    TXalNotifyEventObject_WithEvent* GetPlayMapInSender() const { return FPlayMapInSender; }
    TXalNotifyEventObject_WithEvent* GetQuitToMenu() const { return FQuitToMenuEvent; }

    const std::string& GetMapToPlay() const;
    // Sets the map to play without a request (start-up, the command line); same checks as PlayMap.
    bool SetMapToPlay(const std::string& name);
    // The map being played; empty outside a map.
    const std::string& GetMapPlaying() const { return FMapPlaying; }
    bool IsInMatch() const { return FInMatch; }
    bool IsInMenus() const { return FInMenus; }
    bool IsPlayRequested() const { return FPlayRequested; }
    bool IsBackToMenu() const { return FBackToMenu; }
    bool IsMapChange() const { return FMapChange; }
    bool IsEndOfLoop() const { return FEndOfLoop; }
    // The run ends with its match (nobody plays it: the computer alone, or no display and no
    // input script). The map scripts ask it at a match's end ("MatchEndsTheRun"): such a run
    // plays the map again, which ends it; a player is offered the choice instead.
    bool MatchEndsTheRun() const { return FRun.QuitsAtMatchEnd(); }

    // How a sender of PlayMapInSender carries the map name (the interface's controls say);
    // nil: the sender's name in the database after its last "/".
    using TMapNameOfSender = std::function<std::string(TSuperXalObject* sender)>;
    static TMapNameOfSender& MapNameOfSender();

    // A saved game as the save index describes it: its folder among the saves (the map's) and
    // its pack's file name, empty for a plain save.
    struct TSaveEntry {
        std::string Folder;
        std::string PackName;
        std::string MapName;
        // Where the saved match stood; MatchTurn -1: the save did not say.
        int32_t MatchTurn = -1;
        double MatchSeconds = 0;
        uint32_t RandomState = 0;
        uint32_t VisualRandomState = 0;
        // The program's clocks at the save; ClockTurnNumber -1: the save did not say.
        int32_t ClockTurnNumber = -1;
        double ClockGameTime = 0;
        double ClockNonPausableTime = 0;
    };
    // The save index: fills the entry and answers true when it knows the save. Nil until the
    // sessions fill it.
    using TSaveIndexLookup = std::function<bool(const std::string& saveName, TSaveEntry& entry)>;
    static TSaveIndexLookup& SaveIndex();

    TXalCluster* GetPhase(TPhase phase) const;

protected:
    // Builds one phase module (tests replace them). The loading screens come from here too.
    virtual TXalCluster* CreatePhase(TPhase phase);
    // Whether someone can watch the game: a display (tests say).
    virtual bool Watched() const;

private:
    void OnPlayMapInSender(TSuperXalObject* sender, int32_t value);
    void OnQuitToMenu(TSuperXalObject* sender, int32_t value);
    void ClearRequests();
    // Runs the phase; a termination seen while it ran ends the program in order.
    void RunPhase(TXalCluster* phase);
    void ShutPhase(TXalCluster* phase);
    void RunAndShutLoading(TXalCluster* loading);
    void RunLoopAndCheck();
    void QuitIfTerminated();
    void ShowMenus();
    void PlayMaps();
    void Play();
    // The command line's map, checked before the first loading screen: a map that is not
    // installed is reported with the folders searched; headless, the program then quits
    // after a failure, otherwise the menus come first.
    void CheckCommandLineMap(bool& menusFirst);
    // What the match does before each of its turns for the command line: a screenshot of the
    // main scene every -ShotEvery game seconds, the quit after -QuitAfterTurns steps, or after
    // -MatchTurns turns with the list of the units left.
    void BeforeMatchTurn();
    // The first turn of a match, its map loaded: the computer's camps of a computer-only match.
    void StartMatchTurns();
    // A loaded save's clocks, before its objects are built.
    void RestoreSavedClocks();
    // The match's turns join the run's: -QuitAfterTurns and -MatchTurns count across the
    // matches of a run (a match its script ends is played again).
    void EndMatchTurns();
    // The end of a -MatchTurns run: its turns, their game time, and every unit left, one line each.
    void ReportMatchEnd(int32_t turns);
    // The simulation's random stream starts again for each match: from -seed, else the clock.
    void SeedMatch();
    // -SaveAtTurn: the quick save, and the digest of the units then (-Digest).
    void SaveAtTurn(int32_t turns);
    // -LoadSave: the save to play first; false (reported) when the index does not know it.
    bool LoadCommandLineSave(const std::string& name);

    bool FPlayRequested = false;
    bool FBackToMenu = false;
    bool FMapChange = false;
    bool FEndOfLoop = false;
    bool FQuitAfterMatch = false;  // a computer-only match ended by its script
    bool FInMatch = false;
    bool FInMenus = false;
    std::string FMapPlaying;
    double FShotEvery = 0;       // game seconds; 0: none
    double FNextShot = 0;        // game time of the next screenshot
    int32_t FTurnLimit = 0;      // steps of a match before the program quits; 0: none
    int32_t FMatchFirstStep = -1;
    TMatchRunOptions FRun;       // -IAContreIA, -MatchTurns, headless
    int32_t FMatchFirstTurn = 0; // the controller's turn number at the match's first turn
    double FMatchStartTime = 0;  // the game time then
    // What the run's earlier matches played: steps, turns of the game clock, game seconds.
    int32_t FRunSteps = 0;
    int32_t FRunTurns = 0;
    // The most units seen in view at once during the run's matches (sampled every second).
    int FMostUnitsInView = 0;
    double FRunSeconds = 0;
    bool FShotPending = false;
    // The save being loaded: its match goes on from its turn, clock and generators at its first
    // turn (MatchTurn -1: none, or a save that did not say).
    TSaveEntry FResumed;
    int32_t FSaveAtTurn = -1;    // -SaveAtTurn; -1: none
    std::string FDigestFile;     // -Digest
    std::string FDigestEachTurnFile;  // -DigestEachTurn
    int32_t FWaitJoiners = 0;    // -WaitJoiners
    // A headless run nobody drives (no map, no script, no save): the menus' wait ends after
    // -MenuWait seconds, counted from when they show; 0: no bound.
    int64_t FMenuWaitNs = 0;
    int64_t FMenusSinceNs = 0;
    bool FNetworkDigest = false; // the digest goes owner by owner as the messages go
    // Another player's messages that ran here: their effects build and move units over the next
    // turns, so his units are written kDigestDelayTurns turns later, unless another guaranteed
    // message of his runs first (his units are then written at that one's index).
    struct TPendingDigest {
        uint32_t Owner, Index;
        int32_t DueTurn;
    };
    static constexpr int32_t kDigestDelayTurns = 2;
    std::vector<TPendingDigest> FPendingDigests;
    // The other players whose units were written here at least once.
    std::set<uint32_t> FRemoteOwnersWritten;
    // How many of them the match's end waits for (played on, a minute at most).
    int32_t FOwnersToHear = 0;
    bool FPlayingOnForOwners = false;
    bool FSilentPeerWaived = false;  // the player stopped waiting for the peer silent now
    int64_t FPlayOnStartNs = 0;
    void WriteDueDigests();

    TXalCluster* FMouse = nullptr;
    TXalCluster* FIntro = nullptr;
    TXalCluster* FMenuInterface = nullptr;
    TXalCluster* FOutGame = nullptr;
    TXalCluster* FInitInGame = nullptr;
    TXalCluster* FMapAndUnit = nullptr;
    TXalCluster* FObjets3D = nullptr;
    TXalCluster* FFirstLoading = nullptr;
    TXalCluster* FLoading = nullptr;
    TXalNotifyEventObject_WithEvent* FPlayMapInSender = nullptr;
    TXalNotifyEventObject_WithEvent* FQuitToMenuEvent = nullptr;
};

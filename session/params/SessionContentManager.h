#pragma once
// The handlers of the synchronisation events: they carry out the protocol between the host and
// the joiners (players, camps, starting points, the game state, the replay of the same map).

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/Task.h"

class TCamp;
class TGameNetApplicationManager;
class TGameParamSynchro;
class TParamJeuReseau;
class TPlayerInfo;

class TSessionContentManager : public TSuperXalObject {
    XAL_CLASS(TSessionContentManager, TSuperXalObject)
public:
    TSessionContentManager() = default;
    TSessionContentManager(TGameNetApplicationManager* manager, TParamJeuReseau* params, TGameParamSynchro* synchro)
        : FManager(manager), FParams(params), FSynchro(synchro) {}
    void ReleaseResources() override;

    // Binds the synchronisation events to the handlers below (and gives the parameters the
    // session's local id when they have none).
    void Bind();

    void PlayerCreated(TSuperXalObject* player);
    void PlayerInfoChanged(TSuperXalObject* player);
    void PlayerDestroyed(TSuperXalObject* player);
    void AskStartingPoint(TSuperXalObject* message);
    void SetNomStartingPoint(TSuperXalObject* message);
    void AskGameState(TSuperXalObject* message);
    void GameState(TSuperXalObject* message);
    void AskCamp(TSuperXalObject* message);
    void NewCamp(TSuperXalObject* message);
    void ReplaySameCarteCleanUp(TSuperXalObject* message);
    void ReplaySameCarteRun(TSuperXalObject* message);

    // A camp "Camp" + id for that player, with a free colour and the team, sent to him.
    void CreateCampForPlayer(uint32_t id, int32_t team);
    // Starts the task that reloads the map objects once the host's messages up to `index` ran.
    void StartReplayTask(uint32_t hostId, int32_t index);

    // Answers the game states asked while the host's match was not ready yet.
    void AnswerHeldGameStates();
    int32_t GetGameStatesHeld() const { return int32_t(FGameStatesHeld.size()); }
    // The records that came with the game state, now the caller's.
    std::vector<TSuperXalObject*> TakeReceivedRecords();
    // The game states this host has sent (a joiner asking twice counts twice).
    int32_t GetGameStatesSent() const { return FGameStatesSent; }
    // The joiners that got a game state from this host and are still in the session.
    int32_t GetJoinersCaughtUp() const;

    // What the map-object saver and loader do (game/ fills them): the records of the map objects
    // now (they stay the saver's), the loading module's shut-down and run.
    std::function<std::vector<TSuperXalObject*>()> SnapshotRecords;
    // Whether the host's map objects stand (its match has begun): a game state asked before is
    // held until then, or its records would be missing. Unset: always.
    std::function<bool()> GameStateReady;
    std::function<void()> ShutdownMapObjects;
    std::function<void()> RunMapObjects;
    // Where the replay task runs (the pausable layer of miscellaneous tasks).
    IITaskLayer* ReplayLayer = nullptr;

private:
    uint32_t LocalId() const;
    TPlayerInfo* LocalInfo() const;
    bool IsHost() const;
    void SendGameStateTo(uint32_t asker);
    // A copy of the camp's published traits to send (nationality, team, delays).
    TCamp* CloneCamp(TCamp* camp) const;

    TGameNetApplicationManager* FManager = nullptr;
    TParamJeuReseau* FParams = nullptr;
    TGameParamSynchro* FSynchro = nullptr;
    std::vector<TSuperXalObject*> FReceivedRecords;
    int32_t FGameStatesSent = 0;
    std::set<uint32_t> FCaughtUp;
    std::set<uint32_t> FGameStatesHeld;
    // The host's last message sent when each joiner joined: what came after reached him, and
    // runs once he caught up.
    std::map<uint32_t, int32_t> FSentWhenJoined;
};

// Reloads the map objects once the host's messages up to the index have been run here; checks
// again every 20 turns until then.
class TTaskReplaySameCarteRun : public TTask {
    XAL_CLASS(TTaskReplaySameCarteRun, TTask)
public:
    static constexpr int32_t kRecheckTurns = 20;
    TTaskReplaySameCarteRun() = default;
    TTaskReplaySameCarteRun(IITaskLayer* layer, TGameNetApplicationManager* manager, uint32_t hostId, int32_t index,
                            std::function<void()> run)
        : TTask(layer, nullptr), FManager(manager), FHostId(hostId), FIndex(index), FRun(std::move(run)) {}
    void Execute() override;

private:
    TGameNetApplicationManager* FManager = nullptr;
    uint32_t FHostId = 0;
    int32_t FIndex = 0;
    std::function<void()> FRun;
};

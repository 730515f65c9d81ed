#pragma once
// The session manager: the one owner of the network transport. The transport's worker thread
// only queues what it receives (QueuePeerMessage); the main thread drains the queue every 5
// turns, or whenever a caller waiting on the network asks (ProcessMessages), and gives each
// event to the transport's own handling, then to every registered application in order. It
// keeps the lists the launcher forms read: the sessions found and the players' names.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/services/Task.h"
#include "session/net/DPPeer.h"
#include "session/net/XalDirectPlayMsgList.h"

class TGameNetApplication;

// Tells the refusals of peers whose second is over (the session's and the received effects').
void FlushNetworkRefusals();

class TSessionInfo : public TSuperXalObject {
    XAL_CLASS(TSessionInfo, TSuperXalObject)
public:
    std::string SessionName;
    // The address the session answered from, at most 256 characters.
    std::string HostName;
    TSession* Session = nullptr;  // the transport's record
};

class TGameNetApplicationManager : public TTask {
    XAL_CLASS(TGameNetApplicationManager, TTask)
public:
    static constexpr int kQueueCapacity = 500;
    static constexpr int kTurnsBetweenDrains = 5;
    // Received messages one peer may have waiting; past it the peer is told and dropped, and
    // what it sends until it is gone is not queued.
    static constexpr int kMaxQueuedPerPeer = 4096;

    TGameNetApplicationManager() = default;
    // Peer mode, the only mode this program plays in. A GUID text that does not read as one
    // raises EXalReadError.
    TGameNetApplicationManager(IITaskLayer* layer, const std::string& applicationGuid, TSuperXalObject* owner)
        : TTask(layer, owner), FGuidText(applicationGuid) {}
    void AfterConstruction() override;
    void OnKill() override;
    void ReleaseResources() override;
    void Execute() override;

    bool IsHost();
    bool IsStarted();
    TPlayer* GetLocalPlayer();
    // The record of the host's id; before the host is known, the record of id 0 (the local one
    // while it has no id yet) or nil.
    TPlayer* GetHostPlayer();
    TPlayer* FindPlayer(uint32_t id);
    TPlayers* GetPlayers();
    uint32_t Stop();

    void RegisterApplication(TGameNetApplication* application);
    void UnregisterApplication(TGameNetApplication* application);
    const std::vector<TGameNetApplication*>& GetApplications() const { return FApplications; }

    // Drains the queue on the main thread: what arrives meanwhile waits for the next call.
    void ProcessMessages();
    // The transport's handler (its worker thread): queues the event and returns at once (a
    // message of a peer past its bound is dropped instead).
    uint32_t QueuePeerMessage(const TNetMessage& message);
    uint32_t DispatchPeerMessage(TNetMessageType type, const TNetMessage& message);
    void RebuildPeerSessions();
    void RebuildPeerPlayerNames();

    void Lock() { FQueueLock.lock(); }
    void Unlock() { FQueueLock.unlock(); }
    int QueuedCount();
    int QueueCapacity();

    IIDPServer* GetServerFace() const { return FServerFace; }
    IIDPClient* GetClientFace() const { return FClientFace; }
    TDPPeer* GetPeer() const { return FPeer; }
    const std::vector<TSessionInfo*>& GetSessionInfos() const { return FSessionInfos; }
    const std::vector<std::string>& GetPlayerNames() const { return FPlayerNames; }

private:
    IIDPCommon* ActiveFace();
    void FreeSessionInfos();

    std::string FGuidText;
    TDPPeer* FPeer = nullptr;
    IIDPServer* FServerFace = nullptr;
    IIDPClient* FClientFace = nullptr;
    std::vector<TGameNetApplication*> FApplications;
    std::vector<TSessionInfo*> FSessionInfos;
    std::vector<std::string> FPlayerNames;
    TXalDirectPlayMsgList* FQueue = nullptr;
    std::mutex FQueueLock;
    std::map<uint32_t, int> FQueuedPerPeer;  // received messages waiting, per sender
    std::set<uint32_t> FDroppedPeers;        // past their bound; forgotten when they go
};

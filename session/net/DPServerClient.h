#pragma once
// The client/server pair of the transport: a server that hosts and tells every client who is
// there, and a client that talks to the server only. The program plays in peer mode (DPPeer.h);
// this pair runs the same control messages in the other direction of trust: the server keeps
// the list and announces it, a client believes only the server.
//
// The network worker only queues each event; ProcessMessages, on the game thread (the only one
// that may make objects), handles them in order and then gives each to the handler set with
// SetMessageHandler. The old transport handled them on its own thread; here the objects of a
// session belong to the game thread.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/net/DPPeer.h"

// Network events the transport's thread hands over, run on the main thread's turn: a copy of
// the payload travels with each event, no buffer is kept.
class TNetEventQueue {
public:
    void Push(const TNetMessage& message) {
        std::lock_guard<std::mutex> hold(FLock);
        FQueue.push_back(message);
    }
    // Runs `run` for each event queued before the call; later ones wait for the next turn.
    template <class F> void Drain(F&& run) {
        size_t n = 0;
        {
            std::lock_guard<std::mutex> hold(FLock);
            n = FQueue.size();
        }
        while (n--) {
            TNetMessage m;
            {
                std::lock_guard<std::mutex> hold(FLock);
                if (FQueue.empty()) return;
                m = std::move(FQueue.front());
                FQueue.pop_front();
            }
            run(m);
        }
    }

private:
    std::mutex FLock;
    std::deque<TNetMessage> FQueue;
};

class TDPServer : public TDPCommon, public IIDPServer {
    XAL_CLASS(TDPServer, TDPCommon)
public:
    TDPServer() = default;
    explicit TDPServer(const TNetGuid& application) : TDPCommon(application) {}
    void ReleaseResources() override;

    uint32_t Stop() override;
    bool SetMessageHandler(TDPMessageHandler handler) override;
    uint32_t HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) override;
    uint32_t SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) override;
    uint32_t SendTextTo(uint32_t playerId, int32_t kind, uint32_t flags, const std::string& text) override;
    uint32_t SendToAll(const void* buffer, uint32_t size, uint32_t flags) override;
    uint32_t SendTo(uint32_t playerId, const void* buffer, uint32_t flags, uint32_t size) override;
    TPlayer* GetLocalPlayer() override;
    uint32_t GetHostPlayerId() override { return 0; }
    std::string SanitizeName(const std::string& name) override;
    std::string GetPlayerName(uint32_t playerId) override;
    TPlayer* FindPlayer(uint32_t playerId) override { return FPlayers->Find(playerId); }
    uint32_t ReturnBuffer(uint32_t) override { return kNetOk; }
    bool IsStarted() override { return FStarted; }
    TPlayers* GetPlayers() override { return FPlayers; }

    uint32_t Start(const std::string& sessionName, bool passwordRequired, uint32_t reservedSize,
                   const void* reservedData, uint32_t maxPlayers, const std::string& playerName, uint32_t port,
                   const std::string& password) override;
    uint32_t Broadcast(const void* buffer, uint32_t size, uint32_t flags) override;
    bool IsHost() override { return FIsHost; }

    uint16_t GetSessionPort() const { return FNet ? FNet->GetPort() : 0; }
    uint32_t GetHostedFlags() const { return FHostedFlags; }
    // Handles the events queued so far, oldest first.
    void ProcessMessages();
    const std::vector<std::string>& GetRefusals() const { return FRefusals; }

private:
    uint32_t OnNetEvent(const TNetMessage& message);
    void HandleReceive(uint8_t& changes, const TNetMessage& message);
    void Refuse(const TNetMessage& message, const std::string& reason);

    TDPMessageHandler FHandler;
    std::unique_ptr<TNetPeerSession> FNet;
    TNetEventQueue FEvents;
    bool FIsHost = false;
    uint32_t FHostedFlags = 0;
    std::vector<std::string> FRefusals;
};

class TDPClient : public TDPCommon, public IIDPClient {
    XAL_CLASS(TDPClient, TDPCommon)
public:
    TDPClient() = default;
    explicit TDPClient(const TNetGuid& application) : TDPCommon(application) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    uint32_t Stop() override;
    bool SetMessageHandler(TDPMessageHandler handler) override;
    uint32_t HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) override;
    // Both sends to all go to the server, the client's only destination.
    uint32_t SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) override;
    uint32_t SendToAll(const void* buffer, uint32_t size, uint32_t flags) override;
    // A client sends to nobody else: nothing happens.
    uint32_t SendTextTo(uint32_t, int32_t, uint32_t, const std::string&) override { return 0; }
    uint32_t SendTo(uint32_t, const void*, uint32_t, uint32_t) override { return 0; }
    TPlayer* GetLocalPlayer() override;
    uint32_t GetHostPlayerId() override { return 0; }
    std::string SanitizeName(const std::string& name) override;
    std::string GetPlayerName(uint32_t playerId) override;
    TPlayer* FindPlayer(uint32_t playerId) override { return FPlayers->Find(playerId); }
    uint32_t ReturnBuffer(uint32_t) override { return kNetOk; }
    bool IsStarted() override { return FStarted; }
    TPlayers* GetPlayers() override { return FPlayers; }

    uint32_t Start(const std::string& hostName, uint32_t port) override;
    uint32_t EnumerateHosts() override;
    uint32_t JoinGame(int32_t sessionIndex, const std::string& playerName) override;

    TSessions* GetSessions() const { return FSessions; }
    bool IsConnected() const { return FConnected; }
    void ProcessMessages();
    const std::vector<std::string>& GetRefusals() const { return FRefusals; }

private:
    uint32_t OnNetEvent(const TNetMessage& message);
    void HandleReceive(uint8_t& changes, const TNetMessage& message);
    void Refuse(const TNetMessage& message, const std::string& reason);
    void SetLocalName(const std::string& name);

    TDPMessageHandler FHandler;
    std::unique_ptr<TNetPeerSession> FNet;
    TNetEventQueue FEvents;
    std::string FHostName;
    uint16_t FHostPort = 0;
    uint32_t FServerId = 0;  // the server's player, from the transport's own event
    bool FConnected = false;
    TSessions* FSessions = nullptr;
    std::vector<std::string> FRefusals;
};

#pragma once
// The peer transport: hosts or joins one peer session and keeps every player's id and name
// through the control messages. It carries both faces; the session manager queues the events
// its network thread delivers and hands them back to HandleMessage on the main thread.
//
// A received control message is checked before it changes anything: its layout (see
// DPControlMessages.h), and its sender. Only the host announces players (kinds 1, 2, 5), and a
// player names only itself (kinds 3, 6). A refused message leaves the players as they were and
// its reason is logged. A question from a player who left meanwhile gets no answer (one log
// line per player). The calls the user makes (host, join, enumerate, stop) report a failure in
// a "DX Error" box; the calls made for one message (sends, answers, buffers) log it once and
// count the rest.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/net/GameNetDefinitions.h"
#include "session/net/GameNetInterfaces.h"

// The port a session uses when none is given.
inline constexpr uint16_t kDefaultSessionPort = 2302;

class TDPCommon : public TSuperXalObject {
    XAL_CLASS(TDPCommon, TSuperXalObject)
public:
    TDPCommon() = default;
    explicit TDPCommon(const TNetGuid& application) : FApplication(application) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

protected:
    bool FStarted = false;
    TNetGuid FApplication{};
    TPlayers* FPlayers = nullptr;
    uint32_t FEnumHandle = 0;
    uint32_t FConnectHandle = 0;
};

class TDPPeer : public TDPCommon, public IIDPServer, public IIDPClient {
    XAL_CLASS(TDPPeer, TDPCommon)
public:
    TDPPeer() = default;
    explicit TDPPeer(const TNetGuid& application) : TDPCommon(application) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    // ---- IIDPCommon ----
    uint32_t Stop() override;
    bool SetMessageHandler(TDPMessageHandler handler) override;
    uint32_t HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) override;
    uint32_t SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) override;
    uint32_t SendTextTo(uint32_t playerId, int32_t kind, uint32_t flags, const std::string& text) override;
    uint32_t SendToAll(const void* buffer, uint32_t size, uint32_t flags) override;
    uint32_t SendTo(uint32_t playerId, const void* buffer, uint32_t flags, uint32_t size) override;
    TPlayer* GetLocalPlayer() override;
    uint32_t GetHostPlayerId() override { return FHostPlayerId; }
    std::string SanitizeName(const std::string& name) override;
    std::string GetPlayerName(uint32_t playerId) override;
    TPlayer* FindPlayer(uint32_t playerId) override;
    // A player of this session who went (left, lost, or the session ended): what it sent before
    // still runs once each. The last kMaxDeparted are kept, until the next session starts.
    TPlayer* FindDepartedPlayer(uint32_t playerId) const { return FDeparted ? FDeparted->Find(playerId) : nullptr; }
    static constexpr int kMaxDeparted = 64;
    uint32_t ReturnBuffer(uint32_t handle) override;
    bool IsStarted() override { return FStarted; }
    TPlayers* GetPlayers() override { return FPlayers; }

    // ---- IIDPServer ----
    uint32_t Start(const std::string& sessionName, bool passwordRequired, uint32_t reservedSize,
                   const void* reservedData, uint32_t maxPlayers, const std::string& playerName, uint32_t port,
                   const std::string& password) override;
    uint32_t Broadcast(const void* buffer, uint32_t size, uint32_t flags) override;
    bool IsHost() override { return FIsHost; }

    // ---- IIDPClient ----
    uint32_t Start(const std::string& hostName, uint32_t port) override;
    uint32_t EnumerateHosts() override;
    uint32_t JoinGame(int32_t sessionIndex, const std::string& playerName) override;

    // Adds a session found unless one with the same instance is listed; true when added.
    bool AddSession(const TNetMessage& response);
    TSessions* GetSessions() const { return FSessions; }
    bool IsConnected() const { return FConnected; }
    // A peer that acknowledges nothing for `ms` is lost (0: the transport's own bounds); for the
    // sessions started afterwards.
    void SetPeerTimeout(uint32_t ms) { FPeerTimeoutMs = ms; }
    // The players one address may have in a session this machine hosts (0: the transport's
    // default); the map's players.
    void SetPlayersPerAddress(uint32_t players) { FPlayersPerAddress = players; }
    // The flags of the application description the last hosting used.
    uint32_t GetHostedFlags() const { return FHostedDesc.Flags; }
    const TNetApplicationDesc& GetHostedDescription() const { return FHostedDesc; }
    // The port this machine hosts or listens on (0 when not started).
    uint16_t GetSessionPort() const { return FNet ? FNet->GetPort() : 0; }
    TNetPeerSession* GetNetSession() const { return FNet.get(); }
    // The peer's log: why received messages were refused, answers dropped, failed sends;
    // oldest first (the last 64).
    const std::vector<std::string>& GetRefusals() const { return FRefusals; }

private:
    uint32_t CreateNetSession();
    void Refuse(const TNetMessage& message, const std::string& reason);
    void Log(const std::string& line);
    // A failed call made for one message: logged the first time per call and result, counted.
    uint32_t CheckMessageResult(const std::string& label, uint32_t result);
    // The counts of what was logged once and repeated, when the session stops.
    void LogFailureCounts();
    void HandleReceive(uint8_t& changes, const TNetMessage& message);
    void SetLocalPlayerName(const std::string& name);
    // Moves the record of a player who went to the departed ones.
    void Depart(uint32_t playerId);

    TDPMessageHandler FHandler;
    uint32_t FPeerTimeoutMs = 0;
    uint32_t FPlayersPerAddress = 0;
    std::unique_ptr<TNetPeerSession> FNet;
    std::string FHostName;
    uint16_t FHostPort = 0;
    TNetApplicationDesc FHostedDesc;
    bool FIsHost = false;
    uint32_t FHostPlayerId = 0;
    bool FConnected = false;
    TSessions* FSessions = nullptr;
    TPlayers* FDeparted = nullptr;
    std::vector<std::string> FRefusals;
    std::map<std::string, uint32_t> FMessageFailures;  // per call and result, at most 64 kinds
    std::map<uint32_t, uint32_t> FAnswersToDeparted;    // per player id, at most 64
};

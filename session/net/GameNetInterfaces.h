#pragma once
// The two faces of the network transport: the hosting face and the joining face. A peer
// transport carries both; the session manager talks to them only.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "platform/net/NetPeerSession.h"

class TPlayer;
class TPlayers;

// Change flags that HandleMessage returns.
enum : uint8_t {
    kDPChangeSessions = 1,   // the host enumeration finished
    kDPChangePlayers = 2,    // players or names changed
    kDPChangeTerminated = 4, // the session ended
};

// Result of an operation refused before it reached the network (not started, bad index).
inline constexpr uint32_t kDPRefused = 1;

using TDPMessageHandler = std::function<uint32_t(const TNetMessage&)>;

class IIDPCommon : public virtual IIXalUnknown {
public:
    // kDPRefused when not started.
    virtual uint32_t Stop() = 0;
    // The handler every network event goes to, on the network worker's thread.
    virtual bool SetMessageHandler(TDPMessageHandler handler) = 0;
    // The transport's own handling of one event, on the main thread.
    virtual uint32_t HandleMessage(TNetMessageType type, uint8_t& changes, const TNetMessage& message) = 0;
    virtual uint32_t SendTextToAll(int32_t kind, const std::string& text, uint32_t flags) = 0;
    virtual uint32_t SendTextTo(uint32_t playerId, int32_t kind, uint32_t flags, const std::string& text) = 0;
    virtual uint32_t SendToAll(const void* buffer, uint32_t size, uint32_t flags) = 0;
    virtual uint32_t SendTo(uint32_t playerId, const void* buffer, uint32_t flags, uint32_t size) = 0;
    virtual TPlayer* GetLocalPlayer() = 0;
    virtual uint32_t GetHostPlayerId() = 0;
    virtual std::string SanitizeName(const std::string& name) = 0;
    virtual std::string GetPlayerName(uint32_t playerId) = 0;
    virtual TPlayer* FindPlayer(uint32_t playerId) = 0;
    virtual uint32_t ReturnBuffer(uint32_t handle) = 0;
    virtual bool IsStarted() = 0;
    virtual TPlayers* GetPlayers() = 0;
};

class IIDPServer : public virtual IIDPCommon {
public:
    // Port 0 takes any free port (the session's GetSessionPort tells which).
    virtual uint32_t Start(const std::string& sessionName, bool passwordRequired, uint32_t reservedSize,
                           const void* reservedData, uint32_t maxPlayers, const std::string& playerName,
                           uint32_t port, const std::string& password) = 0;
    virtual uint32_t Broadcast(const void* buffer, uint32_t size, uint32_t flags) = 0;
    virtual bool IsHost() = 0;
};

class IIDPClient : public virtual IIDPCommon {
public:
    // Host empty: the local network; port 0: the default session port.
    virtual uint32_t Start(const std::string& hostName, uint32_t port) = 0;
    virtual uint32_t EnumerateHosts() = 0;
    virtual uint32_t JoinGame(int32_t sessionIndex, const std::string& playerName) = 0;
};

// Reports a failed transport call: a "DX Error" box naming the operation and the result; the
// caller goes on. With the debug-output switch on, every label goes to the developer messages.
uint32_t CheckDirectPlayResult(const std::string& label, uint32_t result);

#pragma once
// The players of a network session and the sessions an enumeration found.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "platform/net/NetPeerSession.h"

inline constexpr const char* kUnknownPlayerName = "?Unknown?";

class TPlayer : public TSuperXalObject {
    XAL_CLASS(TPlayer, TSuperXalObject)
public:
    TPlayer() = default;
    TPlayer(uint32_t id, const std::string& name) : PlayerId(id), Name(name) {}

    // 0 until the transport has given one.
    uint32_t PlayerId = 0;
    std::string Name = kUnknownPlayerName;
    // Index of the last guaranteed in-game message executed from this player.
    uint32_t LastExecutedMessage = 0;
};

// The players of the session; the first is always this machine's. Owns its records.
class TPlayers : public TNewList {
    XAL_CLASS(TPlayers, TNewList)
public:
    void ReleaseResources() override;
    TPlayer* Player(int i) const { return static_cast<TPlayer*>(GetItem(i)); }
    TPlayer* Append(uint32_t id, const std::string& name);
    TPlayer* Find(uint32_t id) const;
    // Removes and frees the record of `id`; false when there is none.
    bool Remove(uint32_t id);
    // Takes the record of `id` out of the list, now the caller's (nil when there is none).
    TPlayer* Detach(uint32_t id);
    // Frees every record but the first.
    void KeepOnlyFirst();
};

class TSession : public TSuperXalObject {
    XAL_CLASS(TSession, TSuperXalObject)
public:
    std::string SessionName;
    TNetGuid InstanceGuid{};
    uint32_t LatencyMs = 0;
    // Where the host answered from: a joiner connects there.
    std::string SenderHost;
    uint16_t SenderPort = 0;
    uint32_t MaxPlayers = 0;
    uint32_t CurrentPlayers = 0;
    uint32_t Flags = 0;
    std::vector<uint8_t> ReservedData;
};

// The sessions found; owns its records.
class TSessions : public TNewList {
    XAL_CLASS(TSessions, TNewList)
public:
    void ReleaseResources() override;
    TSession* Session(int i) const { return static_cast<TSession*>(GetItem(i)); }
};

// Reads a GUID written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) into its
// 16 bytes as the old platform laid them out (the first three groups little-endian).
bool ParseNetGuid(const std::string& text, TNetGuid& guid);

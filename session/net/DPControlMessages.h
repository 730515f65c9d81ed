#pragma once
// The transport's own messages, by which every machine learns every player's id and name. All
// little-endian; a text message is int32 kind, int32 0, then the text and a terminating zero.
//
//  1  a player joined         int32 kind, int32 0, int32 id                       (12 bytes)
//  2  a player left           int32 kind, int32 0, int32 id                       (12 bytes)
//  3  the sender's id, name   int32 kind, int32 0, int32 id, length byte + name in 256 bytes (268)
//  4  ask for id and name     int32 kind, int32 0                                 (8 bytes)
//  5  the players there       text: n, then n times "|" id "#" name
//  6  a name changed          text: id "#" name
//
// Decoding accepts exactly these layouts: a message of another size, a text without its
// terminating zero or with a stray one, a count that does not match its list, an id that is not
// a decimal number or a name longer than 255 bytes is refused with the reason.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum : int32_t {
    kDPPlayerJoined = 1,
    kDPPlayerLeft = 2,
    kDPPlayerInfo = 3,
    kDPAskPlayerInfo = 4,
    kDPPlayerList = 5,
    kDPNameChanged = 6,
};
inline constexpr size_t kDPIdMessageSize = 12;
inline constexpr size_t kDPInfoMessageSize = 268;
inline constexpr size_t kDPAskMessageSize = 8;
inline constexpr size_t kDPMaxName = 255;
// More players than a session can hold: a list claiming more is refused before it is read.
inline constexpr uint32_t kDPMaxListedPlayers = 4096;

struct TDPControlMessage {
    int32_t Kind = 0;
    uint32_t PlayerId = 0;  // kinds 1, 2, 3, 6
    std::string Name;       // kinds 3, 6
    std::vector<std::pair<uint32_t, std::string>> Players;  // kind 5
};

enum class TDPDecodeResult { Control, NotControl, Refused };

// Control (filled `out`), NotControl (an application's message: its first int32 is no control
// kind, or it is shorter than 4 bytes) or Refused (`reason` says why).
TDPDecodeResult DecodeDPControlMessage(const uint8_t* data, size_t size, TDPControlMessage& out, std::string& reason);

std::vector<uint8_t> EncodeDPIdMessage(int32_t kind, uint32_t id);
// Kind 3; a name longer than 255 bytes is cut.
std::vector<uint8_t> EncodeDPPlayerInfo(uint32_t id, const std::string& name);
std::vector<uint8_t> EncodeDPAskPlayerInfo();
std::vector<uint8_t> EncodeDPTextMessage(int32_t kind, const std::string& text);
// The texts of kinds 5 and 6.
std::string DPPlayerListText(const std::vector<std::pair<uint32_t, std::string>>& players);
std::string DPNameChangedText(uint32_t id, const std::string& name);

// The n-th piece (from 1) of `text` cut at each `delimiter`, the last piece being the rest of the
// text; empty when there are fewer than n pieces.
std::string ExtractField(const std::string& text, char delimiter, int n);
// "#" and "|" would cut a name in the text messages: each becomes a blank.
std::string SanitizePlayerName(const std::string& name);

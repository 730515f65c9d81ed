/*
 * Decodes control messages from raw bytes and builds them for sending. Each starts with a
 * little-endian 32-bit kind and four bytes that the encoders write as zero and the decoder does
 * not read; then comes a fixed binary body or a zero-terminated text. The text builders make
 * strings for EncodeDPTextMessage, with "#" between id and name and "|" between players, so both
 * characters are replaced by spaces in names.
 */
#include "session/net/DPControlMessages.h"

#include <algorithm>
#include <cstring>

namespace {

// Building the value byte by byte works on any byte order and alignment; the caller must have
// checked that four bytes are there.
uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutLE32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A player id as the text messages write it: decimal, a minus sign allowed (ids were once
// written as signed 32-bit numbers), within 32 bits.
bool ParseDPId(const std::string& s, uint32_t& id) {
    // Eleven characters fit the longest accepted id, "-2147483648", and keep v far below the
    // 64-bit limit.
    if (s.empty() || s.size() > 11) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
        if (s.size() == 1) return false;
    }
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (negative) {
        if (v > 2147483648LL) return false;
        // Keeps the bits of the signed form: "-1" gives 4294967295.
        id = uint32_t(int32_t(-v));
    } else {
        if (v > 4294967295LL) return false;
        id = uint32_t(v);
    }
    return true;
}

}  // namespace

// Pieces count from 1. In "2|7#Ann|9#Bob" cut at "|", piece 2 is "7#Ann"; piece 4 does not exist
// and gives an empty string, the same as an empty piece.
std::string ExtractField(const std::string& text, char delimiter, int n) {
    if (n < 1) return std::string();
    size_t start = 0;
    for (int piece = 1; piece < n; ++piece) {
        size_t cut = text.find(delimiter, start);
        if (cut == std::string::npos) return std::string();
        start = cut + 1;
    }
    size_t cut = text.find(delimiter, start);
    return text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
}

std::string SanitizePlayerName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '#' || c == '|') c = ' ';
    return s;
}

// NotControl means too few bytes or a kind out of range, and leaves the reason untouched. Refused
// means a known kind with a malformed body; out may then be partly filled, so its fields count
// only after Control.
TDPDecodeResult DecodeDPControlMessage(const uint8_t* data, size_t size, TDPControlMessage& out, std::string& reason) {
    out = TDPControlMessage();
    if (!data || size < 4) return TDPDecodeResult::NotControl;
    const int32_t kind = int32_t(ReadLE32(data));
    if (kind < kDPPlayerJoined || kind > kDPNameChanged) return TDPDecodeResult::NotControl;
    out.Kind = kind;
    auto refuse = [&](const std::string& why) {
        reason = "control message " + std::to_string(kind) + " of " + std::to_string(size) + " bytes: " + why;
        return TDPDecodeResult::Refused;
    };
    switch (kind) {
    case kDPPlayerJoined:
    case kDPPlayerLeft:
        if (size != kDPIdMessageSize) return refuse("expected 12 bytes");
        out.PlayerId = ReadLE32(data + 8);
        return TDPDecodeResult::Control;
    case kDPAskPlayerInfo:
        if (size != kDPAskMessageSize) return refuse("expected 8 bytes");
        return TDPDecodeResult::Control;
    case kDPPlayerInfo: {
        if (size != kDPInfoMessageSize) return refuse("expected 268 bytes");
        out.PlayerId = ReadLE32(data + 8);
        // One byte holds at most 255, and 13 + 255 is the 268 bytes just checked, so the name
        // cannot run past the message.
        const size_t len = data[12];
        out.Name.assign(reinterpret_cast<const char*>(data + 13), len);
        if (out.Name.find('\0') != std::string::npos) return refuse("name holds a zero byte");
        out.Name = SanitizePlayerName(out.Name);
        return TDPDecodeResult::Control;
    }
    default: break;
    }
    // Text messages.
    if (size < 9) return refuse("text message shorter than 9 bytes");
    if (data[size - 1] != 0) return refuse("text without its terminating zero");
    const std::string text(reinterpret_cast<const char*>(data + 8), size - 9);
    if (text.find('\0') != std::string::npos) return refuse("text holds a zero byte");
    if (kind == kDPNameChanged) {
        const size_t hash = text.find('#');
        if (hash == std::string::npos) return refuse("no \"#\" after the id");
        if (!ParseDPId(text.substr(0, hash), out.PlayerId)) return refuse("id is not a number");
        out.Name = text.substr(hash + 1);
        if (out.Name.size() > kDPMaxName) return refuse("name longer than 255 bytes");
        if (out.Name.find_first_of("#|") != std::string::npos) return refuse("name holds \"#\" or \"|\"");
        return TDPDecodeResult::Control;
    }
    // Kind 5: count, then the players.
    uint32_t count = 0;
    // A missing count fails to parse, and "-1" becomes 4294967295, which is over the limit.
    if (!ParseDPId(ExtractField(text, '|', 1), count) || count > kDPMaxListedPlayers)
        return refuse("player count is not a number from 0 to 4096");
    // pos stays on the "|" before the next player, or npos at the end of the text. "2|7#Ann"
    // therefore runs out on the second turn, while "1|7#Ann|9#Bob" still has a "|" left after the
    // loop.
    size_t pos = text.find('|');
    for (uint32_t i = 0; i < count; ++i) {
        if (pos == std::string::npos) return refuse("fewer players than the count says");
        const size_t next = text.find('|', pos + 1);
        const std::string field = text.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        pos = next;
        const size_t hash = field.find('#');
        uint32_t id = 0;
        if (hash == std::string::npos || !ParseDPId(field.substr(0, hash), id))
            return refuse("player " + std::to_string(i + 1) + " is not id#name");
        std::string name = field.substr(hash + 1);
        if (name.size() > kDPMaxName || name.find('#') != std::string::npos)
            return refuse("player " + std::to_string(i + 1) + " has a bad name");
        out.Players.emplace_back(id, std::move(name));
    }
    if (pos != std::string::npos) return refuse("more players than the count says");
    return TDPDecodeResult::Control;
}

std::vector<uint8_t> EncodeDPIdMessage(int32_t kind, uint32_t id) {
    std::vector<uint8_t> b;
    PutLE32(b, uint32_t(kind));
    PutLE32(b, 0);
    PutLE32(b, id);
    return b;
}

std::vector<uint8_t> EncodeDPPlayerInfo(uint32_t id, const std::string& name) {
    std::vector<uint8_t> b;
    PutLE32(b, uint32_t(kDPPlayerInfo));
    PutLE32(b, 0);
    PutLE32(b, id);
    // Pads to the exact size the decoder demands, and must come before the writes at byte 12 and
    // after.
    b.resize(kDPInfoMessageSize, 0);
    const size_t len = std::min(name.size(), kDPMaxName);
    b[12] = uint8_t(len);
    std::memcpy(b.data() + 13, name.data(), len);
    return b;
}

std::vector<uint8_t> EncodeDPAskPlayerInfo() {
    std::vector<uint8_t> b;
    PutLE32(b, uint32_t(kDPAskPlayerInfo));
    PutLE32(b, 0);
    return b;
}

std::vector<uint8_t> EncodeDPTextMessage(int32_t kind, const std::string& text) {
    std::vector<uint8_t> b;
    PutLE32(b, uint32_t(kind));
    PutLE32(b, 0);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Players 7 "Ann" and 9 "B|b" give "2|7#Ann|9#B b"; an empty list gives "0".
std::string DPPlayerListText(const std::vector<std::pair<uint32_t, std::string>>& players) {
    std::string s = std::to_string(players.size());
    for (const auto& [id, name] : players) s += "|" + std::to_string(id) + "#" + SanitizePlayerName(name);
    return s;
}

std::string DPNameChangedText(uint32_t id, const std::string& name) {
    return std::to_string(id) + "#" + SanitizePlayerName(name);
}

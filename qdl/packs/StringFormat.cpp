/*
 * Converts between raw bytes and text through format objects found by id in a registry.
 * BinaryToFormatText and FormatTextToBinary look the format up, ask it whether the input is valid,
 * and only then convert. The converters themselves skip characters they do not know, so strictness
 * comes from IsValid alone. Hexadecimal and UU code reads its characters through Alphabet(), which
 * lets a variant share the conversion. RegisterStringFormats adds to the same registry or replaces
 * entries in it.
 */
#include "qdl/packs/StringFormat.h"

#include <vector>

namespace {

// Blanks, brackets, punctuation and quotes that may separate groups in a text.
constexpr std::string_view kSeparators = " $()[]{},;:-_/\\*+\"'\t\r\n";

// Gives a character's value as its position in the alphabet, or -1 when it has none.
int IndexIn(std::string_view alphabet, char c) {
    const size_t i = alphabet.find(c);
    return i == std::string_view::npos ? -1 : int(i);
}

bool OnlyTableCharacters(std::string_view data, const std::string& table) {
    for (char c : data)
        if (table.find(c) == std::string::npos) return false;
    return true;
}

std::vector<const TStringFormat*>& Registry() {
    // Built on first use, so registration during static initialisation finds it ready. It holds
    // plain pointers and owns none of the formats.
    static std::vector<const TStringFormat*> formats = {
        &TStringFormat::Instance(),        &TStringFormat_HEX::Instance(), &TStringFormat_HEXL::Instance(),
        &TStringFormat_MIME64::Instance(), &TStringFormat_UU::Instance(),  &TStringFormat_XX::Instance(),
    };
    return formats;
}

const TStringFormat& Checked(int32_t id) {
    const TStringFormat* f = FindStringFormat(id);
    if (!f) throw EStringFormat("String Format \"" + std::to_string(id) + "\" not exists.");
    return *f;
}

}  // namespace

// ---- copy ----
std::string TStringFormat::TextToBinary(std::string_view text) const { return std::string(text); }
std::string TStringFormat::BinaryToText(std::string_view bytes) const { return std::string(bytes); }
bool TStringFormat::IsValid(std::string_view, bool) const { return true; }
const TStringFormat& TStringFormat::Instance() {
    static const TStringFormat f;
    return f;
}

// ---- hexadecimal ----
std::string TStringFormat_HEX::CharTable() const { return std::string(Alphabet()) + std::string(kSeparators); }

bool TStringFormat_HEX::IsValid(std::string_view data, bool fromText) const {
    // Raw bytes always pass. Text is checked only for its characters, not for an even number of
    // digits.
    return !fromText || OnlyTableCharacters(data, CharTable());
}

std::string TStringFormat_HEX::BinaryToText(std::string_view bytes) const {
    const std::string_view digits = Alphabet();
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type matters: a signed byte from 0x80 up would give a negative index.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string TStringFormat_HEX::TextToBinary(std::string_view text) const {
    // Only the first 16 characters of the alphabet count as digits here.
    const std::string_view digits = Alphabet().substr(0, 16);
    std::string out;
    int high = -1;
    for (char c : text) {
        const int v = IndexIn(digits, c);
        // Skipping keeps a pending high digit, so "4 1" still gives the byte 0x41.
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out += char((high << 4) | v);
            high = -1;
        }
    }
    return out;  // a lone last digit makes no byte
}

const TStringFormat& TStringFormat_HEX::Instance() {
    static const TStringFormat_HEX f;
    return f;
}
const TStringFormat& TStringFormat_HEXL::Instance() {
    static const TStringFormat_HEXL f;
    return f;
}

// ---- MIME Base64 ----
std::string TStringFormat_MIME64::BinaryToText(std::string_view bytes) const {
    const std::string_view a = Alphabet();
    std::string out;
    // Four characters for every group of three bytes begun: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        // Packs up to three bytes into 24 bits, leaving absent ones zero. The single byte 0x4D
        // gives the indexes 19 and 16, followed by two '=' signs.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (n > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (n > 2) v |= uint8_t(bytes[i + 2]);
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        out += n > 1 ? a[(v >> 6) & 63] : '=';
        out += n > 2 ? a[v & 63] : '=';
    }
    return out;
}

std::string TStringFormat_MIME64::TextToBinary(std::string_view text) const {
    const std::string_view a = Alphabet().substr(0, 64);
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        // Padding ends the data; whatever follows it is ignored.
        if (c == '=') break;
        const int v = IndexIn(a, c);
        if (v < 0) continue;
        // Only the low count bits are still pending; older ones move up and fall off the top
        // without harm.
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        // Four characters take count through 6, 12 to 4, 10 to 2 and 8 to 0, giving three bytes.
        // Two characters give one byte, and the 4 bits left over are dropped.
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

const TStringFormat& TStringFormat_MIME64::Instance() {
    static const TStringFormat_MIME64 f;
    return f;
}

// ---- UU and XX ----
std::string TStringFormat_UU::CharTable() const { return std::string(Alphabet()) + "\t\r\n"; }

bool TStringFormat_UU::IsValid(std::string_view data, bool fromText) const {
    // Besides the alphabet, text may hold only tabs and line breaks, a narrower set than
    // hexadecimal allows.
    return !fromText || OnlyTableCharacters(data, CharTable());
}

std::string TStringFormat_UU::BinaryToText(std::string_view bytes) const {
    const std::string_view a = Alphabet();
    std::string out;
    // Each line carries at most 45 bytes, so 100 bytes make lines of 45, 45 and 10.
    for (size_t line = 0; line < bytes.size(); line += 45) {
        const size_t n = bytes.size() - line < 45 ? bytes.size() - line : 45;
        // Written before every line but the first, so the text has no break at its end.
        if (line) out += "\r\n";
        // The line opens with its byte count as one character, which tells the decoder how much of
        // the last group is real.
        out += a[n];
        for (size_t i = 0; i < n; i += 3) {
            uint32_t v = 0;
            // A short last group is filled with zero bytes: 10 bytes make four groups, the last
            // with one real byte.
            for (size_t k = 0; k < 3; ++k) v = (v << 8) | (i + k < n ? uint8_t(bytes[line + i + k]) : 0u);
            for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
        }
    }
    return out;
}

std::string TStringFormat_UU::TextToBinary(std::string_view text) const {
    const std::string_view a = Alphabet();
    std::string out;
    size_t i = 0;
    // Next alphabet character's value, -1 at the end of the text.
    auto next = [&]() -> int {
        // Characters outside the alphabet are passed over, line breaks included, so lines are told
        // apart by their counts alone.
        while (i < text.size()) {
            const int v = IndexIn(a, text[i++]);
            if (v >= 0) return v;
        }
        return -1;
    };
    for (;;) {
        const int n = next();
        // A count of zero ends the data just as the end of the text does.
        if (n <= 0) break;
        for (int done = 0; done < n; done += 3) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                const int d = next();
                if (d < 0) return out;  // a cut line keeps what it completed
                v = (v << 6) | uint32_t(d);
            }
            // Drops the filler: for a count of 10 the fourth group starts at 9 and yields one
            // byte.
            for (int k = 0; k < 3 && done + k < n; ++k) out += char((v >> (16 - 8 * k)) & 0xFF);
        }
    }
    return out;
}

const TStringFormat& TStringFormat_UU::Instance() {
    static const TStringFormat_UU f;
    return f;
}
const TStringFormat& TStringFormat_XX::Instance() {
    static const TStringFormat_XX f;
    return f;
}

// ---- registry ----
const TStringFormat* FindStringFormat(int32_t id) {
    // The default id is resolved before the search, so it follows whichever format is registered
    // as MIME64.
    if (id == kFormatDefault) id = kFormatMIME64;
    for (const TStringFormat* f : Registry())
        if (f->GetFormatId() == id) return f;
    return nullptr;
}

std::string BinaryToFormatText(std::string_view bytes, int32_t id) {
    const TStringFormat& f = Checked(id);
    if (!f.IsValid(bytes, false)) throw EStringFormat("Input can not be convert to " + f.GetName() + " Format.");
    return f.BinaryToText(bytes);
}

std::string FormatTextToBinary(std::string_view text, int32_t id) {
    // An unknown id raises EStringFormat here, before the text is looked at.
    const TStringFormat& f = Checked(id);
    if (!f.IsValid(text, true)) throw EStringFormat("Input is not an valid " + f.GetName() + " Format.");
    return f.TextToBinary(text);
}

void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats) {
    // A reference, so the changes reach the shared registry and not a copy.
    auto& reg = Registry();
    for (const TStringFormat* f : formats) {
        if (!f) continue;
        bool replaced = false;
        for (auto& r : reg)
            if (r->GetFormatId() == f->GetFormatId()) {
                // A format with a known id takes over that entry, built-in ones included; of two
                // with one id in the list, the later wins. The pointer is kept, so the format must
                // outlive its use through the registry.
                r = f;
                replaced = true;
            }
        if (!replaced) reg.push_back(f);
    }
}

#include "app/forms/RtfText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "foundation/text/WideStringList.h"

namespace {

// A nul would end the text wherever it is shown.
void AppendText(std::string& out, uint32_t cp) { AppendUtf8(out, cp == 0 ? 0xFFFD : cp); }

// Windows-1252 bytes 0x80 … 0x9F; the rest of the upper half is Latin-1.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Byte 0x93 is entry 19 of the table, 0x201C; 0xE9 lies outside the range and is its own code
// point.
uint32_t FromCp1252(uint8_t b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b; }

// Length of a valid UTF-8 sequence at `s`, 0 when there is none.
size_t Utf8Length(std::string_view s) {
    // The text must not be empty: the first byte is read before the size is tested.
    const auto b = [&](size_t i) { return uint8_t(s[i]); };
    size_t n = 0;
    // Bytes 0x80 to 0xC1 and from 0xF5 up begin no sequence; n stays 0 and the caller falls back
    // to Windows-1252.
    if (b(0) >= 0xC2 && b(0) <= 0xDF) n = 2;
    else if (b(0) >= 0xE0 && b(0) <= 0xEF) n = 3;
    else if (b(0) >= 0xF0 && b(0) <= 0xF4) n = 4;
    if (n == 0 || s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    return n;
}

std::string PlainText(std::string_view s, size_t maxOutput) {
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < maxOutput;) {
        const uint8_t c = uint8_t(s[i]);
        if (c < 0x80) {
            // Other control characters below 0x20 are dropped, which also turns \r\n into \n.
            if (c >= 0x20 || c == '\n' || c == '\t') out += char(c);
            ++i;
        } else if (size_t n = Utf8Length(s.substr(i))) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // Only this one byte is used up, so text in either encoding comes through: a lone 0xE9
            // before a space becomes the bytes C3 A9, and reading goes on at the space.
            AppendText(out, FromCp1252(c));
            ++i;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Groups whose text is never shown.
bool IsHiddenDestination(std::string_view w) {
    static constexpr std::string_view kHidden[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "headerf",
        "footerl", "footerr", "footerf", "object", "objdata", "listtable", "listoverridetable", "revtbl",
        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore",
        "fldinst", "filetbl", "pgdsctbl", "bkmkstart", "bkmkend"};
    for (std::string_view h : kHidden)
        if (w == h) return true;
    return false;
}

// What a group passes on: an opening brace copies the outer state, so groups inside a hidden one
// are hidden too.
struct TState {
    bool Hidden = false;
    int UnicodeSkip = 1;  // characters that stand in for each \uN
};

// Nesting deeper than this is damage, not a document: the rest is read flat.
constexpr size_t kMaxDepth = 256;

}  // namespace

std::string RtfToText(std::string_view rtf, size_t maxOutput) {
    if (rtf.substr(0, 5) != "{\\rtf") return PlainText(rtf, maxOutput);
    std::string out;
    // The bottom entry is never popped, so back() holds even when there are more closing braces
    // than opening ones.
    std::vector<TState> stack{TState{}};
    int skip = 0;  // fallback characters still to drop after a \uN
    // Shown characters all come this way, so a fallback is dropped whatever its form: a plain
    // character, a \'hh escape or a word such as \endash. The count runs down in hidden groups as
    // well.
    auto emit = [&](uint32_t cp) {
        if (skip > 0) {
            --skip;
            return;
        }
        if (!stack.back().Hidden) AppendText(out, cp);
    };
    size_t i = 0;
    const size_t n = rtf.size();
    while (i < n && out.size() < maxOutput) {
        const char c = rtf[i];
        if (c == '{') {
            if (stack.size() < kMaxDepth) stack.push_back(stack.back());
            skip = 0;
            ++i;
        } else if (c == '}') {
            if (stack.size() > 1) stack.pop_back();
            skip = 0;
            ++i;
        } else if (c == '\r' || c == '\n') {
            // Line ends in the RTF source are only layout; shown ones come from words such as
            // \par.
            ++i;
        } else if (c != '\\') {
            emit(FromCp1252(uint8_t(c)));
            ++i;
        } else if (i + 1 >= n) {
            break;  // a lone backslash at the end
        } else if (std::isalpha(uint8_t(rtf[i + 1]))) {
            size_t j = i + 1;
            while (j < n && std::isalpha(uint8_t(rtf[j]))) ++j;
            // No word is longer than 32 letters; a longer run matches nothing and shows nothing.
            const std::string_view word = rtf.substr(i + 1, std::min<size_t>(j - i - 1, 33));
            bool hasParam = false, negative = false;
            int64_t param = 0;
            if (j < n && rtf[j] == '-') {
                negative = true;
                ++j;
            }
            while (j < n && std::isdigit(uint8_t(rtf[j]))) {
                hasParam = true;
                // Stops growing at nine digits, so a long number cannot overflow: 1234567890 gives
                // 123456789, and the last digit is read but not used.
                if (param < 100000000) param = param * 10 + (rtf[j] - '0');
                ++j;
            }
            if (negative) param = -param;
            if (j < n && rtf[j] == ' ') ++j;  // the delimiting space belongs to the word
            i = j;
            if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
                emit('\n');
            } else if (word == "tab" || word == "cell") {
                emit('\t');
            } else if (word == "uc" && hasParam) {
                // Held between 0 and 8, so a damaged count cannot swallow the text that follows.
                stack.back().UnicodeSkip = int(param < 0 ? 0 : (param > 8 ? 8 : param));
            } else if (word == "u" && hasParam) {
                // Negative values stand for the upper half of 16 bits.
                uint32_t cp = uint32_t(param < 0 ? param + 65536 : param);
                emit(cp);
                skip = stack.back().UnicodeSkip;
            } else if (word == "emdash") {
                emit(0x2014);
            } else if (word == "endash") {
                emit(0x2013);
            } else if (word == "bullet") {
                emit(0x2022);
            } else if (word == "lquote" || word == "rquote") {
                emit(word == "lquote" ? 0x2018 : 0x2019);
            } else if (word == "ldblquote" || word == "rdblquote") {
                emit(word == "ldblquote" ? 0x201C : 0x201D);
            } else if (IsHiddenDestination(word)) {
                // Holds until the group closes; the pop brings the outer state back.
                stack.back().Hidden = true;
            }
        } else {
            const char s = rtf[i + 1];
            // Backslash and symbol are used up first, so a symbol that is not handled below is not
            // read again as text.
            i += 2;
            if (s == '\'') {
                // Both digits are tested against the end of the text. \'e9 gives 14 * 16 + 9 =
                // 233, which is 0xE9.
                const int hi = i < n ? HexDigit(rtf[i]) : -1;
                const int lo = i + 1 < n ? HexDigit(rtf[i + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    emit(FromCp1252(uint8_t(hi * 16 + lo)));
                    i += 2;
                } else if (hi >= 0) {
                    ++i;  // half an escape: the digit is not text
                }
            } else if (s == '*') {
                // RTF puts \* before destinations that a reader may ignore; here the whole group
                // is hidden, known or not.
                stack.back().Hidden = true;
            } else if (s == '~') {
                emit(0xA0);
            } else if (s == '_') {
                emit(0x2011);
            } else if (s == '\\' || s == '{' || s == '}') {
                emit(uint8_t(s));
            } else if (s == '\r' || s == '\n') {
                // A backslash before a line end counts as \par, unlike a bare line end.
                emit('\n');
            }
            // Other control symbols (\- \: \|) show nothing.
        }
    }
    return out;
}

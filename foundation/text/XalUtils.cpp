/*
 * Cuts, searches and converts text, computes checksums, and wraps the platform's clock, settings
 * and user queries. Most cutting functions come down to Copy, which clamps its range, and searches
 * that ignore case go through FindCI. Floating-point conversion rests on to_chars and from_chars,
 * which do not look at the locale. State shared by all callers is the running number, the tick
 * rate and the CRC table, which is built on first use.
 */
#include "foundation/text/XalUtils.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "foundation/object/XalException.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "platform/SystemInfo.h"
#include "platform/UserStore.h"
#include "foundation/text/TextCase.h"

namespace {

// 1-based positions: a start below 1 counts from 1; a negative count gives nothing.
std::string Copy(std::string_view text, int start, int n) {
    if (start < 1) start = 1;
    if (n <= 0 || size_t(start) > text.size()) return std::string();
    // substr stops at the end of the text, so callers may pass too large a count: StrFrom passes
    // the whole length.
    return std::string(text.substr(size_t(start - 1), size_t(n)));
}

size_t FindCI(std::string_view text, std::string_view part, size_t from = 0) {
    if (part.empty()) return std::string_view::npos;
    // Written as a sum because text.size() - part.size() would wrap around when the part is the
    // longer one.
    for (size_t i = from; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < part.size() && XalUpperAZ(text[i + k]) == XalUpperAZ(part[k])) ++k;
        if (k == part.size()) return i;
    }
    return std::string_view::npos;
}

int32_t gSequence = 0;
double gTicksPerMicrosecond = 1000.0;

uint32_t gCrcTable[256];
bool gCrcReady = false;
void BuildCrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Eight shifts work one byte through the polynomial. For n = 128 seven plain shifts leave
        // 1, and the eighth gives 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        gCrcTable[n] = c;
    }
    gCrcReady = true;
}

}  // namespace

// ---- text ----

std::string StrLeft(std::string_view text, int n) { return Copy(text, 1, n); }
std::string StrRight(std::string_view text, int n) {
    // Must come before the casts below, where a negative count would become a huge one and return
    // the whole text.
    if (n <= 0) return std::string();
    if (size_t(n) >= text.size()) return std::string(text);
    return std::string(text.substr(text.size() - size_t(n)));
}
std::string StrMid(std::string_view text, int start, int n) { return Copy(text, start, n); }
// Both ends count, hence the + 1: 2 to 4 of "abcdef" is 3 characters, "bcd". An end before the
// start gives a count of zero or less, and so an empty text.
std::string StrMidRange(std::string_view text, int start, int end) { return Copy(text, start, end - start + 1); }
std::string CopyRange(std::string_view text, int from, int to) { return Copy(text, from, to - from + 1); }
std::string StrFrom(std::string_view text, int pos) { return Copy(text, pos, int(text.size())); }
std::string StrTail(std::string_view text, unsigned pos) {
    // Tested while still unsigned: a position beyond the int range could turn negative in the
    // cast, and Copy would then start at 1. Positions 0 and 1 both give the whole text.
    if (pos > text.size()) return std::string();
    return Copy(text, int(pos), int(text.size()));
}
std::string StrTruncate(std::string_view text, int n) { return StrLeft(text, n); }
std::string RepeatChar(char c, int n) { return n > 0 ? std::string(size_t(n), c) : std::string(); }

std::string IntToStrZeroPad(int64_t value, int width) {
    std::string s = std::to_string(value);
    // The zeros go in front of the whole text, sign included: -5 at width 4 gives "00-5". Longer
    // numbers are not cut.
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

int IntTextLength(int64_t value) { return int(std::to_string(value).size()); }
const char* BoolToText(bool b) { return b ? "true" : "false"; }

bool SameTextCI(std::string_view a, std::string_view b) { return XalSameTextAZ(a, b); }

bool StartsWithText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameTextCI(prefix, text.substr(0, prefix.size()));
}

bool TextInArray(std::string_view text, const std::vector<std::string>& array) {
    for (const std::string& s : array)
        if (SameTextCI(text, s)) return true;
    return false;
}

int PosText(std::string_view part, std::string_view text) {
    const size_t p = FindCI(text, part);
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

int LastPos(std::string_view part, std::string_view text) {
    // rfind would find an empty part at the end of the text; answering 0 here agrees with PosText.
    if (part.empty()) return 0;
    const size_t p = text.rfind(part);
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

int64_t MemPos(const void* pattern, size_t patternLen, const void* buffer, size_t bufferLen) {
    if (!pattern || !buffer || patternLen == 0 || patternLen > bufferLen) return -1;
    const auto* b = static_cast<const unsigned char*>(buffer);
    for (size_t i = 0; i + patternLen <= bufferLen; ++i)
        if (std::memcmp(b + i, pattern, patternLen) == 0) return int64_t(i);
    return -1;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would match without moving pos forward, and the loop would never end.
    if (pattern.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    // The search goes on behind the match in the source, so inserted text is not searched again:
    // "a" to "aa" turns "aba" into "aabaa".
    for (size_t hit; (hit = text.find(pattern, pos)) != std::string_view::npos; pos = hit + pattern.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::string ReplaceAllTextFound(std::string_view text, std::string_view pattern, std::string_view replacement,
                                bool& found) {
    found = false;
    if (pattern.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = FindCI(text, pattern, pos)) != std::string_view::npos; pos = hit + pattern.size()) {
        // Reports a match, not a change: it is set even when the replacement equals what it
        // replaces.
        found = true;
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement) {
    bool found;
    return ReplaceAllTextFound(text, pattern, replacement, found);
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> lines;
    if (separator.empty()) {
        lines.emplace_back(text);
        return lines;
    }
    std::string t(text);
    // With a separator at the end, the loop needs no special case for the last piece. An empty
    // text becomes just the separator and so yields one empty piece.
    if (t.size() < separator.size() || t.compare(t.size() - separator.size(), separator.size(), separator) != 0)
        t.append(separator);
    size_t pos = 0;
    for (size_t hit; (hit = t.find(separator, pos)) != std::string::npos; pos = hit + separator.size())
        lines.push_back(t.substr(pos, hit - pos));
    return lines;
}

void SplitText(std::string_view text, std::string_view separator, TNewStringList* lines) {
    lines->Clear();
    for (const std::string& s : SplitText(text, separator)) lines->Add(s);
}

std::string QuoteStr(std::string_view text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

// Tests characters, not syntax: "12:30" and "+-/" pass, while "1.5" fails because the point is not
// in the set.
bool IsNumericText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(c == ' ' || c == '$' || c == '%' || c == '+' || c == '-' || c == '/' || c == ':' || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool IsZeroTriple(const void* p) {
    uint32_t w[3];
    // Reads 12 bytes at p, which may be unaligned. The test is on bits, so a float of -0.0 does
    // not count as zero.
    std::memcpy(w, p, sizeof w);
    return w[0] == 0 && w[1] == 0 && w[2] == 0;
}

TXalVariant ChooseVariant(bool condition, const TXalVariant& a, const TXalVariant& b) { return condition ? a : b; }
std::vector<std::string> ArrayToDynArray(const std::vector<std::string>& array) { return array; }

// ---- numbers in text ----

std::string FloatToStrDot(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    // The game's texts write exponents as "E20" or "E-7": no plus sign, no leading zeros.
    const size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
        // Keeps at least one digit through the size() - 1 limit. "1e-07" has its sign taken off
        // above, "07" becomes "7", and the result is "1E-7".
        exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return s;
}

std::string FormatFloatFixedDot(double x, int decimals) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    // Large enough for the longest result: a sign, 309 digits, the point and the 20 decimals the
    // clamp allows.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, std::clamp(decimals, 0, 20));
    std::string s(buf, r.ptr);
    const size_t dot = s.find('.');
    // Zeros are cut only behind a point, so "100" stays whole. "1.2500" becomes "1.25", and
    // "3.0000" loses its point too.
    if (dot != std::string::npos) {
        size_t end = s.size();
        while (end > dot + 1 && s[end - 1] == '0') --end;
        if (end == dot + 1) end = dot;
        s.resize(end);
    }
    // Small negative values round to this: -0.00001 with 4 decimals is "-0.0000", trimmed to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string FormatFloat4Dot(double x) { return FormatFloatFixedDot(x, 4); }

bool TryStrToFloatDot(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars does not accept a plus sign, so it is taken off here; a second sign behind it is
    // refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty() || text.front() == '+') return false;
    double v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    // The whole text must be used up, so "1.5kg" fails. from_chars also reads "INF" and "NAN", so
    // those outputs of FloatToStrDot can be read back.
    if (r.ec != std::errc() || r.ptr != last) return false;
    value = v;
    return true;
}

double StrToFloatDot(std::string_view text) {
    double v;
    if (!TryStrToFloatDot(text, v)) throw EXalError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

// ---- numbers and bits ----

uint32_t PowerOfTwo(int n) { return uint32_t(1) << (unsigned(n) & 31u); }

int32_t NextSequenceNumber() {
    const int32_t v = ++gSequence;
    // The value past the limit is still handed out; only the next call sees the restart. Zero
    // comes up again on the way back up.
    if (v > 200000000) gSequence = -200000000;
    return v;
}
void SetSequenceNumber(int32_t n) { gSequence = n; }

uint32_t ComputeCRC(const void* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    if (!data || length == 0) return crc;
    if (!gCrcReady) BuildCrcTable();
    const auto* p = static_cast<const unsigned char*>(data);
    // The low byte of the running value picks the table entry. "123456789" gives 0x340BC6D9, the
    // complement of the usual 0xCBF43926.
    for (size_t i = 0; i < length; ++i) crc = gCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

// The floating-point environment belongs to the calling thread, so other running threads keep
// their own setting.
void MaskFloatTraps() { fedisableexcept(FE_INVALID | FE_DIVBYZERO); }
void UnmaskFloatTraps() { feenableexcept(FE_INVALID | FE_DIVBYZERO); }
void RandomizeFromClock() { XalRandomize(uint32_t(platform::Clock().LocalNow().Millisecond)); }

// ---- cycle counter ----

double ReadCycleCounter() { return double(platform::MonotonicNs()); }
// Exact, whereas the double version starts to round above 2^53 nanoseconds, about 104 days.
int64_t ReadCycleCounterInt() { return platform::MonotonicNs(); }
// The monotonic clock counts nanoseconds: there is nothing to measure.
void CalibrateCycleCounter() { gTicksPerMicrosecond = 1000.0; }
double CycleTicksPerMicrosecond() { return gTicksPerMicrosecond; }
float CyclesToMs(double ticks) { return float(ticks / (gTicksPerMicrosecond * 1000.0)); }
// Drops the fraction: 2500000 ticks are 2.5 ms in CyclesToMs and 2 here.
int64_t CyclesToMsTrunc(double ticks) { return int64_t(ticks / (gTicksPerMicrosecond * 1000.0)); }
int64_t MicrosecondsToCycles(double us) { return int64_t(std::llround(us * gTicksPerMicrosecond)); }

// ---- program, user and settings ----

const char* const kUserSettingMarker = "\x01?\x02?";

std::string GetExeDir() {
    std::string p = platform::ExecutablePath();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string GetExeFolder() {
    const TCFFlags* f = CFFlags();
    if (f && f->FUseRegistry) {
        std::string v;
        // The result is tested first because v holds the marker after a failed read. An empty
        // value also falls back to the program's own folder.
        if (ReadUserSetting("Kardun", "ExeLocation", v) && !v.empty()) return v;
    }
    return GetExeDir();
}

bool ReadUserSetting(std::string_view product, std::string_view valueName, std::string& text) {
    const std::string key = "Software\\Xalvor Systems\\" + std::string(product);
    // A stored value equal to the marker counts as absent, so writing the marker makes later reads
    // answer false.
    if (platform::ReadUserValue(key, valueName, text) && text != kUserSettingMarker) return true;
    text = kUserSettingMarker;
    return false;
}

bool WriteUserSetting(std::string_view product, std::string_view valueName, std::string_view text) {
    return platform::WriteUserValue("Software\\Xalvor Systems\\" + std::string(product), valueName, text);
}

std::string GetLoginName() {
    std::string n;
    return platform::GetLoginName(n) ? n : std::string("_NoUser_");
}

std::string GetComputerNameText() {
    std::string n;
    return platform::GetComputerName(n) ? n : std::string();
}

std::string TrimBlanks(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t");
    // Past this point a non-blank character exists, so the search from the end cannot fail. Line
    // breaks are not blanks here and stay.
    if (b == std::string_view::npos) return {};
    const size_t e = text.find_last_not_of(" \t");
    return std::string(text.substr(b, e - b + 1));
}

bool ParseUserDecimal(std::string_view text, double& value) {
    std::string t = TrimBlanks(text);
    // Commas are decimal points, not group separators: "1,234" reads as 1.234, and "1,234.5" fails
    // at its second point.
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // One sign at most: from_chars takes a "-" of its own, so "+-5" must stop here.
    if (*b == '+' && ++b != e && (*b == '-' || *b == '+')) return false;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    // isfinite turns away "inf" and "nan", which from_chars accepts; the caller's value is written
    // only after all tests pass.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    value = v;
    return true;
}

/*
 * Looks up "-Name=Value" switches in the argument vector that SetEarlyArguments stores, which must
 * therefore be called first. FindSwitchValue walks the arguments through CommandLineArg, cuts each
 * at its first "=" and leaves the winning value in gValue; ReadSwitchBool, SwitchValueEquals and
 * EarlyDebugMessagesAsked interpret that text. The buffer is shared, so a returned value must be
 * used or copied before the next lookup. The bounded copy and parsing helpers work in storage the
 * caller provides.
 */
#include "foundation/services/EarlySwitchReader.h"

#include <unistd.h>

#include <cstring>

#include "foundation/text/TextCase.h"

namespace {
int gArgc = 0;
const char* const* gArgv = nullptr;
char gValue[kEarlyPartSize];

// The argv slot of the index-th non-empty argument, or -1.
int ArgSlot(int index) {
    // Skips the same null and empty slots as CommandLineArgCount, so indexes 1 to that count each
    // have a slot.
    int seen = 0;
    for (int i = 1; i < gArgc; ++i) {
        if (!gArgv[i] || !gArgv[i][0]) continue;
        if (++seen == index) return i;
    }
    return -1;
}

bool CopyBounded(const char* src, size_t n, char* buffer, size_t size) {
    // The terminator needs a byte too: 49 characters fit a buffer of 50, while 50 are refused.
    // With size 0 nothing is written.
    if (n >= size) {
        if (size) buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, src, n);
    buffer[n] = 0;
    return true;
}
}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void SetEarlyArguments(int argc, const char* const* argv) {
    // A null vector forces the count to 0, so the loops never index it.
    gArgc = argv ? argc : 0;
    gArgv = argv;
}

int CommandLineArgCount() {
    int n = 0;
    for (int i = 1; i < gArgc; ++i)
        if (gArgv[i] && gArgv[i][0]) ++n;
    return n;
}

bool CommandLineArg(int index, char* buffer, size_t size) {
    if (index == 0) {
        if (size == 0) return false;
        const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
        // readlink adds no terminator and cuts silently. A result that fills the space may be
        // incomplete, so it is dropped in favour of argv[0].
        if (n > 0 && size_t(n) < size - 1) {
            buffer[n] = 0;
            return true;
        }
        if (gArgc > 0 && gArgv[0]) return CopyBounded(gArgv[0], std::strlen(gArgv[0]), buffer, size);
        buffer[0] = 0;
        return false;
    }
    const int slot = index > 0 ? ArgSlot(index) : -1;
    if (slot < 0) {
        if (size) buffer[0] = 0;
        return false;
    }
    return CopyBounded(gArgv[slot], std::strlen(gArgv[slot]), buffer, size);
}

const char* FindSwitchValue(const char* name, const char* def) {
    bool found = false;
    const int count = CommandLineArgCount();
    for (int i = 1; i <= count; ++i) {
        char arg[kEarlyArgSize];
        if (!CommandLineArg(i, arg, sizeof arg)) continue;
        if (arg[0] != '-') continue;
        const char* eq = std::strchr(arg, '=');
        if (!eq) continue;
        char part[kEarlyPartSize];
        if (!CStrCopyPart(arg, 0, size_t(eq - arg), part, sizeof part)) continue;
        if (CStrCompareCI(part, name) != 0) continue;
        const char* value = eq + 1;
        size_t len = std::strlen(value);
        // Both quotes must be present: "\"1\"" gives 1, while a lone quote stays part of the
        // value.
        if (len >= 2 && value[0] == '"' && value[len - 1] == '"') {
            ++value;
            len -= 2;
        }
        // Copied to a local first because CopyBounded empties its target on failure; an oversized
        // later value thus leaves an earlier accepted one in gValue.
        char v[kEarlyPartSize];
        if (!CopyBounded(value, len, v, sizeof v)) continue;
        std::memcpy(gValue, v, len + 1);
        found = true;
    }
    if (!found) {
        const char* d = def ? def : "";
        if (!CopyBounded(d, std::strlen(d), gValue, sizeof gValue)) gValue[0] = 0;
    }
    return gValue;
}

bool ReadSwitchBool(const char* name, bool def) {
    const char* v = FindSwitchValue(name, "");
    if (!v[0]) return def;
    // Text that is no number parses as 0 and so reads false, even when def is true; 4294967297
    // reads true, since its low 32 bits are 1.
    return (uint64_t(ParseInt64Text(v)) & 0xFFFFFFFFu) == 1;
}

bool SwitchValueEquals(const char* name, const char* def, const char* text) {
    return CStrCompareCI(FindSwitchValue(name, def), text) == 0;
}

int CStrCompareCI(const char* a, const char* b) { return XalCompareTextAZ(a, b); }

int CStrCompareN(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII whatever the signedness of
        // char.
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

int CStrFind(const char* part, const char* text) {
    const char* p = std::strstr(text, part);
    return p ? int(p - text) : -1;
}

bool CStrCopyPart(const char* text, size_t offset, size_t count, char* buffer, size_t size) {
    const size_t len = std::strlen(text);
    // Clamping offset first keeps len - offset from wrapping below zero; an offset past the end
    // copies an empty part and succeeds.
    if (offset > len) offset = len;
    if (count > len - offset) count = len - offset;
    return CopyBounded(text + offset, count, buffer, size);
}

bool CStrCopyFrom(const char* text, size_t offset, char* buffer, size_t size) {
    const size_t len = std::strlen(text);
    if (offset > len) offset = len;
    return CopyBounded(text + offset, len - offset, buffer, size);
}

int64_t ParseInt64Text(const char* text, int* stop) {
    size_t i = 0;
    auto at = [&](size_t k) { return text[k]; };
    auto finish = [&](int64_t v, size_t pos) {
        // For "12a" reading ends at index 2, so stop becomes 3; for "12" it ends on the terminator
        // and stop is 0.
        if (stop) *stop = at(pos) ? int(pos + 1) : 0;
        return v;
    };
    if (!text[0]) {
        if (stop) *stop = 1;
        return 0;
    }
    while (at(i) == ' ') ++i;
    bool negative = false;
    if (at(i) == '-' || at(i) == '+') {
        negative = at(i) == '-';
        ++i;
    }
    const int64_t kMax = INT64_MAX;
    int64_t v = 0;
    if (at(i) == '$' || (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X'))) {
        i += at(i) == '$' ? 1 : 2;
        for (int d; (d = HexDigitValue(at(i))) >= 0; ++i) {
            if (v > (kMax - d) / 16) break;
            v = v * 16 + d;
        }
    } else {
        for (; at(i) >= '0' && at(i) <= '9'; ++i) {
            const int d = at(i) - '0';
            // Tested before multiplying, so v never overflows. After 922337203685477580 a 7 is
            // accepted and gives INT64_MAX, while an 8 ends the reading with that digit left out.
            // As v stays within INT64_MAX, negating it is also in range.
            if (v > (kMax - d) / 10) break;
            v = v * 10 + d;
        }
    }
    return finish(negative ? -v : v, i);
}

bool EarlyDebugMessagesAsked() {
    // Each comparison finishes with gValue before the second lookup overwrites it.
    return SwitchValueEquals("-noxaldebug", "1", "0") && SwitchValueEquals("-directx", "0", "1");
}

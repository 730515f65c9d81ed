#pragma once
// Case folding for names, switches and keys: the letters a to z only, never the locale and
// never a byte above 127, so a name compares alike on every machine and UTF-8 text passes
// through unchanged. All but the text-returning forms allocate nothing, so the start-up code
// that runs before the memory manager is chosen may use them.

#include <string>
#include <string_view>

constexpr char XalUpperAZ(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
constexpr char XalLowerAZ(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline std::string XalUpperAZ(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = XalUpperAZ(c);
    return s;
}

// The sign of the first difference once both sides are upper-cased, bytes read unsigned; a
// text that begins the other sorts first.
constexpr int XalCompareTextAZ(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(XalUpperAZ(a[i]));
        const unsigned char y = static_cast<unsigned char>(XalUpperAZ(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr bool XalSameTextAZ(std::string_view a, std::string_view b) {
    return a.size() == b.size() && XalCompareTextAZ(a, b) == 0;
}

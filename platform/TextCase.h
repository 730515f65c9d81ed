#pragma once
// Folding of the letters a to z only, for the platform layer, which may not reach foundation's
// text helpers (foundation/text/TextCase.h, the same rule for the rest of the program).

#include <string_view>

namespace platform {

constexpr char UpperAZ(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

constexpr bool SameTextAZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAZ(a[i]) != UpperAZ(b[i])) return false;
    return true;
}

}  // namespace platform

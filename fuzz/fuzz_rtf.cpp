// fuzz-libs: xal_foundation xal_platform
// fuzz-sources: app/forms/RtfText.cpp
// The read-me's rich-text reader on arbitrary bytes: text (valid UTF-8) no longer than the
// limit allows, nothing else. Seed corpus: fuzz/corpus/rtf.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/forms/RtfText.h"

namespace {
bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string text = RtfToText(in, 4096);
    if (text.size() > 4096 + 4 || !ValidUtf8(text)) std::abort();
    return 0;
}

/*
 * Swaps printable characters by a mirror rule and keeps one global instance.
 */
#include "qdl/packs/StaticStringCrypter.h"

XAL_IMPLEMENT_CLASS(TStaticStringCrypter)

namespace {
TStaticStringCrypter* gCrypter = nullptr;
}  // namespace

void TStaticStringCrypter::RegisterVarGlobal() { gCrypter = this; }

void TStaticStringCrypter::ReleaseResources() {
    if (gCrypter == this) gCrypter = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

// 'A' (0x41) becomes ']' (0x5D), and 0x9E - 0x5D gives 0x41 again.
uint8_t TStaticStringCrypter::TableAt(uint8_t b) { return b >= 0x20 && b <= 0x7E ? uint8_t(0x9E - b) : b; }

std::string TStaticStringCrypter::Unscramble(std::string_view text) const {
    std::string out(text);
    for (char& c : out) c = char(TableAt(uint8_t(c)));
    return out;
}

TStaticStringCrypter* StaticStringCrypter() {
    // The result is unused: gCrypter is set only through RegisterVarGlobal.
    if (!gCrypter) XalNew<TStaticStringCrypter>();
    return gCrypter;
}

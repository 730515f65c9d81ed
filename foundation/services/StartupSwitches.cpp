/*
 * Settles the memory choices in one global state and applies them to the two arenas and the pile.
 * Switch names are transformed at compile time and restored into a stack buffer just before each
 * lookup. ReadStartupSwitches has to run before InstallHeapManager, which takes its decision from
 * the OwnHeap flag.
 */
#include "foundation/services/StartupSwitches.h"

#include <cstdint>

#include "foundation/services/EarlySwitchReader.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/memory/PileAlloc.h"
#include "foundation/memory/XalGC.h"

namespace {
// The stored substitution table: an affine map of the byte values (167 is odd, so it is a
// permutation).
constexpr uint8_t Substitute(uint8_t c) { return uint8_t(c * 167u + 89u); }

template <size_t N> struct TScrambled {
    char Bytes[N] = {};
};
// The loop leaves the last element at 0, so the result is still a zero-terminated string.
template <size_t N> constexpr TScrambled<N> Scramble(const char (&s)[N]) {
    TScrambled<N> r;
    for (size_t i = 0; i + 1 < N; ++i) r.Bytes[i] = char(Substitute(uint8_t(s[i])));
    return r;
}
template <size_t N> constexpr bool NoZeroByte(const TScrambled<N>& t) {
    for (size_t i = 0; i + 1 < N; ++i)
        if (t.Bytes[i] == 0) return false;
    return true;
}

constexpr auto kPileSwitch = Scramble("-XalPile");
constexpr auto kHeapSwitch = Scramble("-XalTas");
constexpr auto kModeSwitch = Scramble("-XalModeGC");
// A zero inside a name would end it early when it is restored, so the build stops instead. Byte
// value 1 is the one that maps to 0 (167 + 89 = 256).
static_assert(NoZeroByte(kPileSwitch) && NoZeroByte(kHeapSwitch) && NoZeroByte(kModeSwitch));

struct TInverse {
    uint8_t Map[256];
    TInverse() {
        for (int i = 0; i < 256; ++i) Map[Substitute(uint8_t(i))] = uint8_t(i);
    }
};
// Built on the first call, so the table is complete even for a caller that runs during static
// initialisation.
const TInverse& Inverse() {
    static const TInverse inv;
    return inv;
}

}  // namespace

TXalStartupState gXalStartupState;

void UnscrambleSwitchName(const char* text, char* buffer, size_t size) {
    if (!size) return;
    const TInverse& inv = Inverse();
    size_t i = 0;
    // One byte is kept back for the terminator: a size of 4 yields at most three characters.
    for (; text[i] && i + 1 < size; ++i) buffer[i] = char(inv.Map[uint8_t(text[i])]);
    buffer[i] = 0;
}

const char* StartupSwitchName(int which) {
    static char names[3][kEarlyPartSize];
    const char* src = which == 0 ? kPileSwitch.Bytes : which == 1 ? kHeapSwitch.Bytes : kModeSwitch.Bytes;
    char* out = names[which < 0 ? 0 : which > 2 ? 2 : which];
    UnscrambleSwitchName(src, out, kEarlyPartSize);
    return out;
}

void ReadStartupSwitches() {
    char name[kEarlyPartSize];

    UnscrambleSwitchName(kPileSwitch.Bytes, name, sizeof name);
    gXalStartupState.PileEnabled = ReadSwitchBool(name, true);

    UnscrambleSwitchName(kHeapSwitch.Bytes, name, sizeof name);
    // The sense is inverted: a value of 1 selects the platform's manager and so clears OwnHeap.
    gXalStartupState.OwnHeap = !SwitchValueEquals(name, "1", "0");

    UnscrambleSwitchName(kModeSwitch.Bytes, name, sizeof name);
    const char* mode = FindSwitchValue(name, kXalGCModeNoRing);
    CStrCopyFrom(mode, 0, gXalStartupState.CollectorMode, sizeof gXalStartupState.CollectorMode);
    // Selecting from the stored copy keeps the recorded word and the word handed to the collector
    // the same.
    SelectXalGCMode(gXalStartupState.CollectorMode);
    gXalStartupState.SwitchesRead = true;
}

bool InstallHeapManager() {
    const bool platform = !gXalStartupState.OwnHeap;
    // Both results are taken before they are combined; a direct && would skip the second arena
    // when the first refuses.
    const bool a = XalHeapArena(0).UsePlatformManager(platform);
    const bool b = XalHeapArena(1).UsePlatformManager(platform);
    return a && b;
}

void SetUpMemoryLayer() {
    ReadStartupSwitches();
    InstallHeapManager();
    GetPileAlloc();
}

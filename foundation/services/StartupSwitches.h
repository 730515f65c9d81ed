#pragma once
// The hidden start-up switches and the memory-manager choice, made once, before the first root
// object: whether the arenas use their own free lists or the platform's manager, whether the
// pile may serve, and the collector mode word (handed to SelectXalGCMode).
//
// The switch names are kept scrambled in the program; UnscrambleSwitchName turns them back
// into text. Obfuscation only: anyone may read them here.

#include <cstddef>

struct TXalStartupState {
    bool OwnHeap = true;          // the arenas keep their own free lists
    bool PileEnabled = true;      // the pile may serve allocations
    bool SwitchesRead = false;
    char CollectorMode[50] = {};  // the mode word as read (empty until read)
};

// The choice made at start-up (the defaults until ReadStartupSwitches runs).
extern TXalStartupState gXalStartupState;
inline TXalStartupState& XalStartupState() { return gXalStartupState; }

// Maps each byte of `text` through the inverse substitution table into `buffer` (of `size`
// bytes), ended by a zero; the result is cut to fit.
void UnscrambleSwitchName(const char* text, char* buffer, size_t size);

// Reads the switches from the early arguments (SetEarlyArguments) into XalStartupState() and
// selects the collector mode.
void ReadStartupSwitches();
// Puts the arenas on their own lists, or on the platform's manager when the own heap is off.
// Only before the first block is handed out; false when it came too late to change anything.
bool InstallHeapManager();
// What the program runs first: the switches, the heap manager, then the pile.
void SetUpMemoryLayer();

// The plain switch names, for the start-up report and the tests: 0 pile, 1 heap, 2 collector mode.
const char* StartupSwitchName(int which);

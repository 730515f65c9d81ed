#pragma once
// The hidden start-up switches and the memory-manager choice, made once, before the first root
// object: whether the arenas use their own free lists or the platform's manager, whether the
// pile may serve, and the collector mode (no-ring and immediate-free).
//
// The switch names and mode words are kept scrambled in the program; UnscrambleSwitchName
// turns them back into text. Obfuscation only: anyone may read them here.

#include <cstddef>

struct TXalStartupState {
    bool OwnHeap = true;            // the arenas keep their own free lists
    bool PileEnabled = true;        // the pile may serve allocations
    bool NoRingMode = true;         // collectors without rings, no collector task
    bool ImmediateFreeMode = true;  // XalFree destroys at once
    bool SwitchesRead = false;
};

// The choice made at start-up (the defaults until ReadStartupSwitches runs).
TXalStartupState& XalStartupState();

// Maps each byte of `text` through the inverse substitution table into `buffer` (of `size`
// bytes), ended by a zero; the result is cut to fit.
void UnscrambleSwitchName(const char* text, char* buffer, size_t size);

// Reads the switches from the early arguments (SetEarlyArguments) into XalStartupState().
void ReadStartupSwitches();
// Puts the arenas on their own lists, or on the platform's manager when the own heap is off.
// Only before the first block is handed out; false when it came too late to change anything.
bool InstallHeapManager();

// The plain names, for the start-up report and the tests.
const char* StartupSwitchName(int which);  // 0 pile, 1 heap, 2 collector mode
const char* CollectorModeWord(int which);   // 0 first word, 1 second word

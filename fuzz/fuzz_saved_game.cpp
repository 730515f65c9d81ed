// fuzz-libs: xal_session xal_platform
// The saved-game index (the save packs, their metadata, the plain saves' metadata, the check of
// a save's entries before a load) over arbitrary bytes. Seed corpus: fuzz/corpus/saved_game
// (the test suite replays it through the same entry point).
#include "fuzz/SavedGameFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return XalFuzzSavedGame(data, size); }

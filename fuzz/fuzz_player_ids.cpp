// fuzz-libs: xal_session xal_platform
// The network identities file ("PlayerIDs.txt") over arbitrary bytes. Seed corpus:
// fuzz/corpus/player_ids (the test suite replays it through the same entry point).
#include "fuzz/PlayerIDsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XalFuzzPlayerIDs(data, size);
    return 0;
}

// fuzz-libs: xal_platform
// The settings store ("settings.ini") over arbitrary bytes. Seed corpus: fuzz/corpus/settings
// (the test suite replays it through the same entry point).
#include "fuzz/UserFilesFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XalFuzzUserStore(data, size);
    return 0;
}

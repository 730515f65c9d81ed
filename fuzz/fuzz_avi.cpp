// fuzz-libs: xal_platform
// The AVI reader and its frames' decoding (captures that avicheck reads back) over arbitrary
// bytes. Seed corpus: fuzz/corpus/avi (the test suite replays it through the same entry point).
#include "fuzz/UserFilesFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XalFuzzAvi(data, size);
    return 0;
}

// fuzz-libs: xal_qdl
// fuzz-sources: tests/qdl/QDLTestThing.cpp
// The binary readers (file and network forms) over arbitrary bytes. Seed corpus:
// fuzz/corpus/qdl_bin (the test suite replays it through the same entry point).
#include "fuzz/QDLBinFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return XalFuzzQDLBin(data, size); }

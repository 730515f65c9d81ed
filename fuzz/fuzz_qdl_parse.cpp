// fuzz-libs: xal_qdl
// fuzz-sources: tests/qdl/QDLTestThing.cpp
// The QDL lexer and parser over arbitrary bytes. Seed corpus: fuzz/corpus/qdl_parse (the test
// suite replays it through the same entry point).
#include "fuzz/QDLParseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return XalFuzzQDLParse(data, size); }

// libFuzzer target: the QDL lexer and parser over arbitrary bytes.
#include "fuzz/QDLParseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return XalFuzzQDLParse(data, size); }

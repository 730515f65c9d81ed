// fuzz-libs: xal_qdl
// The data-pack reader (header, table, records, entries) over arbitrary bytes: a pack or a
// clear error, nothing else. Seed corpus: fuzz/corpus/datapack.
#include "fuzz/DataPackFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return XalFuzzDataPack(data, size); }

// fuzz-libs: xal_qdl
// fuzz-sources: tests/qdl/QDLTestThing.cpp tests/qdl/QDLLoadSnapshot.cpp
// The direct reader of plain QDL texts against the parser: every input is loaded through the
// parser, with the reader on and with the reader alone, and the run stops on the first input
// whose loads leave different objects, names, messages or answers; a text the reader refuses
// must leave nothing behind. The seeds and the dictionary cover the whole grammar (lists, maps,
// templates, expressions, constants, the header, namespaces, semantic groups), so the reader
// is checked on every construct it takes and on refusing the others. Seed corpus:
// fuzz/corpus/qdl_plain, dictionary fuzz/qdl_plain.dict (the test suite replays the seeds).
// With XAL_FUZZ_SHOW_REFUSED set, each text the parser loads but the reader leaves to it is
// printed: what the reader still refuses.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/qdl/QDLLoadSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool refused = false;
    const std::string diff = DiffReaderAndParser(text, {}, &refused);
    if (!diff.empty()) {
        std::fprintf(stderr, "The direct reader and the parser differ on this text:\n%s\n%s", text.c_str(), diff.c_str());
        __builtin_trap();
    }
    static const bool show = std::getenv("XAL_FUZZ_SHOW_REFUSED") != nullptr;
    if (show && refused && QDLSnapshotResult(SnapshotQDLLoad(text, TQDLLoadPath::Parser)) == "loaded")
        std::fprintf(stderr, "---- left to the parser:\n%s\n", text.c_str());
    return 0;
}

// fuzz-libs: xal_sound xal_platform
// The wave header reader on arbitrary bytes: a header whose samples lie within the bytes, or
// EWaveError, nothing else. Seed corpus: fuzz/corpus/wave (the demo tones' headers and a few
// damaged ones).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/device/WaveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TWaveHeader h = ReadWaveHeaderFromMemory(size ? data : reinterpret_cast<const uint8_t*>(""), size);
        if (size_t(h.DataOffset) + h.DataSize > size) std::abort();
        // Touch the samples: out-of-bounds reads show up under the sanitizer.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < h.DataSize; ++i) sum = uint8_t(sum + data[h.DataOffset + i]);
        (void)sum;
    } catch (const EWaveError&) {
    }
    return 0;
}

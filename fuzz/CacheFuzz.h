#pragma once
// The mesh (KVO2) and texture caches over arbitrary bytes. The bytes stand for the stream inside
// a cache file: they are packed and sealed as the cache writes them, so that the reader behind
// the seal is reached; a seal alone does not make a file trustworthy (a hostile file can carry
// a right one). The libFuzzer targets call these and the test suite replays the corpus.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/loading/XalFileLoader_Utils.h"

// A cache image of `plain`, sealed, with a stamp no check here looks at.
inline TXalMemoryStream* XalFuzzSealedCacheImage(const uint8_t* plain, size_t size) {
    const std::vector<uint8_t> header = MakeSealedGeneratedHeader();
    static const uint8_t kNothing = 0;
    return TXalFileLoader_Utils::Global()->BuildGeneratedStream(MakeLoaderStamp(0, "fuzz"), header.data(), 0,
                                                                int32_t(size), size ? plain : &kNothing,
                                                                int32_t(header.size()));
}

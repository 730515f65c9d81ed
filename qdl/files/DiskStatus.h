#pragma once
// The whole data file at a native path as a memory stream, read by the platform in one call.

#include <string>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

namespace qdlfiles {

// EStreamError when it cannot be read whole, as TXalMemoryStream::CreateFromFile reports it.
inline TXalMemoryStream* ReadWholeDiskFile(const std::string& path) {
    TXalMemoryStream* stream = nullptr;
    std::string why;
    const bool read = platform::ReadWholeFileInto(
        path,
        [&stream](size_t size) {
            stream = new TXalMemoryStream(int64_t(size));
            return static_cast<uint8_t*>(stream->Memory());
        },
        why);
    if (read) return stream;
    if (stream) stream->Free();
    throw EStreamError("cannot read file \"" + path + "\": " + why);
}

}  // namespace qdlfiles

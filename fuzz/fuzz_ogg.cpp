// fuzz-libs: xal_sound xal_platform
// The Ogg cursor on arbitrary bytes named as an Ogg file: the format read from the header,
// then reads straight from the decoder and through a small block cache, with rewinds. Every
// read delivers its bytes (silence where the decoder gives none), nothing reads outside the
// file. Seed corpus: fuzz/corpus/ogg (short copies of the demo tones, cut and damaged ones).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "platform/Dialog.h"
#include "sound/SoundContext.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/SoundStreamManagor.h"

namespace {
// Reads at most this much of a sound: a header may claim hours.
constexpr uint32_t kMaxRead = 256 * 1024;

void ReadThrough(TXalOggSoundStream* stream, uint8_t shape) {
    TXalSoundStreamCursor* cursor = stream->CreateCursor();
    const uint32_t total = stream->DataLength < kMaxRead ? stream->DataLength + 3000 : kMaxRead;
    const uint32_t chunk = 1000 + uint32_t(shape) * 97;
    std::vector<uint8_t> out(chunk);
    for (uint32_t done = 0; done < total; done += chunk) {
        cursor->Read(out.data(), chunk);
        if (done == chunk * 3 && (shape & 1)) cursor->Rewind();
    }
    XalFree(cursor);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TScopedDialogs dialogs;
    auto* file = new TXalMemoryStream(int64_t(size));
    if (size) std::memcpy(file->Memory(), data, size);
    auto* stream = XalNew<TXalOggSoundStream>();
    stream->OpenDirect(file, "fuzz.ogg");
    const uint8_t shape = size ? data[size / 2] : 0;
    stream->DoNotCache = true;
    ReadThrough(stream, shape);
    stream->DoNotCache = false;
    TSoundStreamManagor* cache = TSoundStreamManagor::Create(256);
    ReadThrough(stream, shape);
    XalFree(cache);
    XalFree(stream);
    SoundContext().ReportedOggFiles.clear();
    ReleaseSoundCounters();
    return 0;
}

#include "sound/device/WaveReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Stream.h"

namespace {
uint32_t WaveU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t WaveU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct TWaveChunk {
    uint32_t Id = 0;
    uint32_t Size = 0;    // as written; may run past the block
    size_t Offset = 0;    // of its data
    size_t Available = 0; // of its data within the block (or the parent)
};

// Walks the sub-chunks of [begin, end) for `id` (chunks are padded to even sizes); false when
// it is not there.
bool FindWaveChunk(const uint8_t* base, size_t begin, size_t end, uint32_t id, TWaveChunk& out) {
    size_t at = begin;
    while (at < end && end - at >= 8) {
        TWaveChunk c;
        c.Id = WaveU32(base + at);
        c.Size = WaveU32(base + at + 4);
        c.Offset = at + 8;
        c.Available = std::min<size_t>(c.Size, end - c.Offset);
        if (c.Id == id) {
            out = c;
            return true;
        }
        const size_t next = c.Offset + size_t(c.Size) + (c.Size & 1u);
        if (next > end || next <= at) return false;
        at = next;
    }
    return false;
}
}  // namespace

uint32_t WaveBytesPerSecond(const TWaveFormatEx& format) {
    const uint64_t rate = uint64_t(format.SamplesPerSec) * format.BlockAlign;
    return rate == 0 ? 1 : uint32_t(std::min<uint64_t>(rate, UINT32_MAX));
}

TWaveHeader ReadWaveHeaderFromMemory(const void* data, size_t size) {
    if (!data) throw EWaveError("Couldn't open wave file ");
    const auto* base = static_cast<const uint8_t*>(data);
    if (size < 8) throw EWaveError("Invalid multimedia file!");
    TWaveChunk riff;
    riff.Id = WaveU32(base);
    riff.Size = WaveU32(base + 4);
    riff.Offset = 8;
    riff.Available = std::min<size_t>(riff.Size, size - 8);
    if (riff.Id != MakeFourCC('R', 'I', 'F', 'F') || riff.Available < 4 ||
        WaveU32(base + 8) != MakeFourCC('W', 'A', 'V', 'E'))
        throw EWaveError("Not a wave file!");
    const size_t riffEnd = riff.Offset + riff.Available;

    TWaveChunk fmt;
    if (!FindWaveChunk(base, riff.Offset + 4, riffEnd, MakeFourCC('f', 'm', 't', ' '), fmt))
        throw EWaveError("Couldn't find 'fmt' chunk!");
    if (fmt.Size < 16) throw EWaveError("Abnormal 'fmt' size!");
    if (fmt.Available < 16) throw EWaveError("Error reading 'fmt' chunk!");
    const uint8_t* f = base + fmt.Offset;
    TWaveHeader h;
    h.Format.FormatTag = WaveU16(f);
    h.Format.Channels = WaveU16(f + 2);
    h.Format.SamplesPerSec = WaveU32(f + 4);
    h.Format.AvgBytesPerSec = WaveU32(f + 8);
    h.Format.BlockAlign = WaveU16(f + 12);
    h.Format.BitsPerSample = WaveU16(f + 14);
    // The extra bytes of a non-PCM format are not kept, only checked to be there.
    if (h.Format.FormatTag != 1 && fmt.Available < 18) throw EWaveError("Error reading 'waveformatex' length!");
    h.Format.ExtraSize = 16;
    // Zeros here would divide by zero in every reader of the samples.
    if (h.Format.Channels == 0 || h.Format.SamplesPerSec == 0 || h.Format.BlockAlign == 0)
        throw EWaveError("Abnormal 'fmt' values!");
    // A byte rate left at zero is a writer's omission the other fields make up for.
    if (h.Format.AvgBytesPerSec == 0) h.Format.AvgBytesPerSec = WaveBytesPerSecond(h.Format);

    // A file without a data chunk has no samples.
    TWaveChunk dataChunk;
    if (FindWaveChunk(base, riff.Offset + 4, riffEnd, MakeFourCC('d', 'a', 't', 'a'), dataChunk)) {
        // A truncated file plays what it holds: the size never reaches past the block.
        h.DataSize = uint32_t(dataChunk.Available);
        h.DataOffset = uint32_t(dataChunk.Offset);
    }
    return h;
}

TWaveHeader ReadWaveStreamHeader(TMemoryStream& stream) {
    return ReadWaveHeaderFromMemory(stream.Memory(), size_t(stream.GetSize()));
}

uint32_t GetWaveDataOffset(TMemoryStream& stream) { return ReadWaveStreamHeader(stream).DataOffset; }

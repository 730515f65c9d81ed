#pragma once
// The RIFF WAVE header reader: the format record and where the samples lie, for files held in
// memory. The bytes come from outside (data files, packs): every length is checked against the
// block, and a damaged header raises EWaveError with the reason.

#include <cstddef>
#include <cstdint>

#include "foundation/object/XalException.h"

class TStream;
class TMemoryStream;

class EWaveError : public EXalError {
public:
    using EXalError::EXalError;
};

// The 18-byte wave format record.
struct TWaveFormatEx {
    uint16_t FormatTag = 0;  // 1: PCM
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;
};

struct TWaveHeader {
    TWaveFormatEx Format;
    uint32_t DataSize = 0;    // bytes of samples (within the block)
    uint32_t DataOffset = 0;  // from the block's start
};

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// A zero byte rate in the header is made up from the rate and block size (WaveBytesPerSecond).
TWaveHeader ReadWaveHeaderFromMemory(const void* data, size_t size);
// The samples' true byte rate: rate × block size (never 0).
uint32_t WaveBytesPerSecond(const TWaveFormatEx& format);
// The stream's whole content; its position is left where it was.
TWaveHeader ReadWaveStreamHeader(TMemoryStream& stream);
uint32_t GetWaveDataOffset(TMemoryStream& stream);

#pragma once
// Sound data as buffers read it: a stream (the sound's format and length) and cursors on it,
// one per buffer. The game's sounds play from the Ogg Vorbis copies of their WAVE sources,
// decoded at 16 bits in blocks of 8192 frames that the sound-block cache shares between
// buffers and plays; a sound marked not to be cached decodes straight into the reader.
//
// The files come from outside: whatever a file holds, a read delivers exactly the bytes asked
// for, the ones the decoder could not give being silence.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "sound/device/WaveReader.h"

class TVirtualSound_MetaData;
class TXalMemoryStream;
class TXalSoundStreamCursor;

class TXalSoundStream : public TSuperXalObject {
    XAL_CLASS(TXalSoundStream, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The file name as the metadata gives it; `metaData` may be nil (cached then).
    virtual void Create(const std::string& fileName, TVirtualSound_MetaData* metaData);
    virtual void ReadFormat() {}
    virtual TXalSoundStreamCursor* CreateCursor();

    // The opened file (owned); nil when none could be opened (the sound is silent).
    TXalMemoryStream* File = nullptr;
    TWaveFormatEx Format;
    uint32_t DataLength = 0;  // bytes of 16-bit samples
    std::string FileName;
    bool DoNotCache = false;
};

class TXalSoundStreamCursor : public TSuperXalObject {
    XAL_CLASS(TXalSoundStreamCursor, TSuperXalObject)
public:
    virtual void Create(TXalSoundStream* stream);
    virtual void Read(void* destination, uint32_t count);
    virtual void Rewind() { Position = 0; }

    TXalSoundStream* Stream = nullptr;  // referred to
    uint64_t Position = 0;
};

// The Ogg copy of a WAVE source (or an Ogg file named directly, its format from its header).
class TXalOggSoundStream : public TXalSoundStream {
    XAL_CLASS(TXalOggSoundStream, TXalSoundStream)
public:
    void Create(const std::string& fileName, TVirtualSound_MetaData* metaData) override;
    void ReadFormat() override;
    TXalSoundStreamCursor* CreateCursor() override;
    // The generated copy's file name (the user's quality level), made first when out of date.
    std::string ResolveOggFile();
    // Takes an Ogg file's bytes (now the stream's) under the name, its format from its header.
    void OpenDirect(TXalMemoryStream* file, const std::string& fileName);
    bool IsDirectOgg() const { return FDirectOgg; }

private:
    bool FDirectOgg = false;
};

class TXalOggSoundStreamCursor : public TXalSoundStreamCursor {
    XAL_CLASS(TXalOggSoundStreamCursor, TXalSoundStreamCursor)
public:
    TXalOggSoundStreamCursor();
    ~TXalOggSoundStreamCursor() override;
    void ReleaseResources() override;
    void Create(TXalSoundStream* stream) override;
    void Read(void* destination, uint32_t count) override;
    void Rewind() override;

    // The cached block k (the cache keeps it); decoded and cached on a miss. Nil without a cache.
    TXalMemoryStream* GetBlock(uint64_t k);
    // Decodes n bytes at the byte position; what the decoder cannot give is silence.
    void DecodeAt(uint8_t* destination, uint64_t position, uint32_t n);
    void Decode(uint8_t* destination, uint32_t n);

    bool IsOpen() const { return FOpen; }
    uint32_t BlockSize() const { return FBlockSize; }
    uint64_t ReadPosition() const { return Position; }
    uint64_t DecoderPosition() const { return FDecoderPosition; }
    // The block's cache key: file name, "$", block number.
    std::string BlockKey(uint64_t k) const;

    // The callbacks' view of the file (public for the C callbacks).
    int64_t FilePosition = 0;

private:
    bool OpenDecoder();
    void CloseDecoder();

    struct TDecoder;
    std::unique_ptr<TDecoder> FDecoder;
    bool FOpen = false;
    uint32_t FBlockSize = 0;
    uint64_t FDecoderPosition = 0;
    bool FDecoderLost = false;  // after a decoder failure: its position is unknown
};

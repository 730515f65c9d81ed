#pragma once
// An array of fixed-size elements in system memory that can stay LZO-compressed while it is
// not needed, and the record the file sources' stream cache keeps per cached file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"

class TXalMemoryStream;

// Raised when a buffer is asked to hold or give more bytes than it has.
class EXalDataBufferError : public EXalError {
public:
    using EXalError::EXalError;
};

// Either compressed (an LZO block, no storage) or uncompressed (storage, no block); every
// operation that changes the data first makes it uncompressed.
class TSystemDataBuffer : public TSuperXalObject {
    XAL_CLASS(TSystemDataBuffer, TSuperXalObject)
public:
    // The element count of CreateSimple.
    static constexpr int32_t kDefaultCount = 10;

    TSystemDataBuffer() : TSystemDataBuffer(kDefaultCount) {}
    explicit TSystemDataBuffer(int32_t count);
    // Created for loading, the buffer waits compressed for the loader's block.
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Declares the extra property "Published_CompressedBuffer" (a byte packet with its
    // uncompressed size), through which the buffer is saved and loaded.
    static void RegisterQDLTypeInfo(TXalClassRef self);

    virtual void AllocBuffer() {}
    virtual void FreeBuffer() {}
    virtual void* GetBuffer() const { return nullptr; }
    virtual int32_t GetElementSize() const { return 0; }

    int32_t GetNbElement() const { return FNbElement; }
    // Reallocates the storage of an uncompressed buffer (its content is lost).
    void SetNbElement(int32_t count);
    int64_t GetSizeInBytes() const { return int64_t(GetElementSize()) * FNbElement; }
    bool IsCompressed() const { return FCompressed; }
    size_t GetCompressedSize() const { return FCompressedSize; }

    // true compresses, false decompresses. A failed compression keeps the data uncompressed
    // and raises EXalLZOError; a damaged block stays compressed and raises EXalLZOError.
    void SetCompressed(bool compressed);
    // Decodes a held block into scratch memory and drops the result: EXalLZOError (or
    // EXalDataBufferError) when the block is damaged. Nothing for an uncompressed buffer.
    void CheckBlock() const;
    // Writes the GetSizeInBytes uncompressed bytes to `dest`, straight from the block when compressed.
    void CopyTo(void* dest) const;
    // Takes the data of a buffer of the same byte size.
    void CopyFrom(const TSystemDataBuffer& other);
    // Copies `length` bytes (at most GetSizeInBytes) to the start of the storage.
    void SetData(const void* bytes, size_t length);

    // The byte packet saved as "Published_CompressedBuffer": the held block, else one compressed
    // now from the storage (the buffer itself is left as it is); declaredSize = GetSizeInBytes.
    std::vector<uint8_t> GetCompressedPacket(int64_t& declaredSize) const;
    // Takes a loaded packet as the buffer's block; it is checked when decompressed.
    void SetCompressedPacket(const uint8_t* bytes, size_t length, int64_t declaredSize);

protected:
    int32_t FNbElement = 0;

private:
    void FreeBlock();
    std::vector<uint8_t> CompressStorage() const;

    bool FCompressed = false;
    uint8_t* FCompressedBlock = nullptr;
    size_t FCompressedSize = 0;
    int64_t FDataSize = 0;
};


// Storage from the general heap.
class TStandardAllocSystemDataBuffer : public TSystemDataBuffer {
    XAL_CLASS(TStandardAllocSystemDataBuffer, TSystemDataBuffer)
public:
    using TSystemDataBuffer::TSystemDataBuffer;
    TStandardAllocSystemDataBuffer() = default;
    ~TStandardAllocSystemDataBuffer() override;

    void AllocBuffer() override;
    void FreeBuffer() override;
    void* GetBuffer() const override { return FStorage; }
    uint8_t* GetElementPtr(int32_t index) const { return FStorage + int64_t(index) * GetElementSize(); }

private:
    uint8_t* FStorage = nullptr;
};

// What the stream cache of the file sources knows of one cached file.
class TMemoryStreamInfo : public TSuperXalObject {
    XAL_CLASS(TMemoryStreamInfo, TSuperXalObject)
public:
    void ReleaseResources() override;

    // Owned; a previous stream is released.
    void SetStream(TXalMemoryStream* stream);
    TXalMemoryStream* GetStream() const { return FStream; }

    uint32_t FLoadStampLow = 0;
    uint32_t FLoadStampHigh = 0;
    int32_t NBHit = 0;
    int32_t NBCacheMiss = 0;
    int32_t MemoryStreamSize = 0;
    std::string Filename;
    int32_t XalFileAge = 0;

private:
    TXalMemoryStream* FStream = nullptr;
};

#pragma once
// The one compressor: LZO1X-999 to compress, the bounds-checking LZO1X decompressor for
// everything read back (stored data may come from files, packs or peers).

#include <cstddef>
#include <cstdint>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"

class TStream;
class TXalMemoryStream;

// Raised when data cannot be compressed or compressed data is damaged or lies about its size.
class EXalLZOError : public EXalReadError {
public:
    using EXalReadError::EXalReadError;
};

// The shared work memory of the compressor; grows, never shrinks, lives for the whole run.
class TXalWorkingMemoryBuffer : public TSuperXalObject {
    XAL_CLASS(TXalWorkingMemoryBuffer, TSuperXalObject)
public:
    ~TXalWorkingMemoryBuffer() override;
    void* GetBuffer(size_t size);
    size_t GetCapacity() const { return FSize; }

private:
    size_t FSize = 0;
    void* FBlock = nullptr;
};
TXalWorkingMemoryBuffer* GetXalWorkingMemoryBuffer();

class TXalLZO : public TSuperXalObject {
    XAL_CLASS(TXalLZO, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    // LZO's bound for incompressible input: a destination this large always suffices.
    static size_t WorstCaseSize(size_t sourceLength) { return sourceLength + sourceLength / 16 + 67; }

    // Returns the compressed size, 0 when compression failed (nothing then lies in `dest`
    // beyond its capacity). A capacity below the worst case is served through a scratch block.
    virtual size_t CompressBuffer(const void* source, size_t sourceLength, size_t destCapacity, void* dest);
    // Decompresses exactly `destSize` bytes; EXalLZOError when the block is damaged, truncated,
    // longer than its data or decodes to another length.
    virtual void DecompressBuffer(const void* source, size_t sourceLength, size_t destSize, void* dest);

    // A new stream holding the compressed bytes of all of `source`. EXalLZOError on failure.
    TXalMemoryStream* CompressStream(TStream& source);
    // Compresses all of `source` into `dest`, whose size becomes the compressed size (returned).
    size_t CompressInto(TStream& source, TXalMemoryStream& dest);
    // Decompresses all of `source` into `dest`, which already has the uncompressed size.
    void DecompressStream(const TXalMemoryStream& source, TXalMemoryStream& dest);
};

// The compressor, created on first use when the start-up has not made it yet.
TXalLZO* GetXalLZO();
// Installs another compressor (tests); returns the previous one. Does not release it.
TXalLZO* SetXalLZO(TXalLZO* lzo);

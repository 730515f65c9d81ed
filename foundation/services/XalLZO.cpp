/*
 * Compresses and decompresses memory blocks with LZO, and builds the stream calls on top of the
 * block calls. A stream that is not already in memory is copied into a temporary one, the
 * destination is opened to the worst-case size, and it is then cut to the real length.
 * CompressBuffer reports failure as 0, which the stream calls turn into EXalLZOError, while
 * decompression throws directly. One work block serves all compressions and no lock guards it
 * here, so two must not run at once.
 */
#include "foundation/services/XalLZO.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/services/XalMemoryStream.h"

XAL_IMPLEMENT_CLASS(TXalWorkingMemoryBuffer)
XAL_IMPLEMENT_CLASS(TXalLZO)

namespace {
TXalWorkingMemoryBuffer* gWorkingMemory = nullptr;
TXalLZO* gLZO = nullptr;

const char* LZOErrorText(int r) {
    switch (r) {
        case LZO_E_INPUT_OVERRUN: return "the compressed data is truncated";
        case LZO_E_OUTPUT_OVERRUN: return "the data decodes to more bytes than declared";
        case LZO_E_LOOKBEHIND_OVERRUN: return "the compressed data is damaged (look-behind overrun)";
        case LZO_E_EOF_NOT_FOUND: return "the compressed data has no end marker";
        case LZO_E_INPUT_NOT_CONSUMED: return "the compressed data goes on after its end marker";
        default: return "the compressed data is damaged";
    }
}
}  // namespace

TXalWorkingMemoryBuffer::~TXalWorkingMemoryBuffer() { std::free(FBlock); }

// Growing discards the old contents and invalidates pointers from earlier calls. The block is
// freed before the new allocation, and the size is reset first so that a failed malloc leaves a
// consistent empty buffer.
void* TXalWorkingMemoryBuffer::GetBuffer(size_t size) {
    if (FSize < size) {
        std::free(FBlock);
        FBlock = nullptr;
        FSize = 0;
        FBlock = std::malloc(size);
        if (!FBlock) throw std::bad_alloc();
        FSize = size;
    }
    return FBlock;
}

TXalWorkingMemoryBuffer* GetXalWorkingMemoryBuffer() {
    if (!gWorkingMemory) gWorkingMemory = XalNew<TXalWorkingMemoryBuffer>();
    return gWorkingMemory;
}

void TXalLZO::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // Throwing here, before gLZO is set, keeps a compressor with an unusable library from being
    // installed.
    if (lzo_init() != LZO_E_OK) throw EXalLZOError("the LZO library does not match its headers");
    GetXalWorkingMemoryBuffer();
    gLZO = this;
}

void TXalLZO::ReleaseResources() {
    if (gLZO == this) gLZO = nullptr;
    TSuperXalObject::ReleaseResources();
}

TXalLZO* GetXalLZO() {
    // AfterConstruction installs the new object in gLZO, so the result of XalNew is not needed.
    if (!gLZO) XalNew<TXalLZO>();
    return gLZO;
}

// Passing null is allowed: the next GetXalLZO then creates a fresh compressor.
TXalLZO* SetXalLZO(TXalLZO* lzo) {
    TXalLZO* old = gLZO;
    gLZO = lzo;
    return old;
}

size_t TXalLZO::CompressBuffer(const void* source, size_t sourceLength, size_t destCapacity, void* dest) {
    try {
        void* wrk = GetXalWorkingMemoryBuffer()->GetBuffer(LZO1X_999_MEM_COMPRESS);
        const size_t need = WorstCaseSize(sourceLength);
        // LZO writes up to its worst case whatever the real result: a smaller destination
        // would be overrun, so compress into a scratch block and copy when it fits.
        std::unique_ptr<uint8_t[]> scratch;
        uint8_t* out = static_cast<uint8_t*>(dest);
        // For 1000 source bytes the worst case is 1000 + 62 + 67 = 1129, so a destination of 1000
        // goes through the scratch block.
        if (destCapacity < need) {
            scratch.reset(new uint8_t[need]);
            out = scratch.get();
        }
        lzo_uint outLen = 0;
        int r = lzo1x_999_compress(static_cast<const lzo_bytep>(source), sourceLength, out, &outLen, wrk);
        if (r != LZO_E_OK || outLen == 0) return 0;
        if (scratch) {
            // The size is tested before the copy, so a result that does not fit leaves the
            // destination untouched.
            if (outLen > destCapacity) return 0;
            std::memcpy(dest, scratch.get(), outLen);
        }
        return outLen;
    } catch (const std::exception&) {
        // Running out of memory for the work or scratch block ends here and looks to the caller
        // like any other failed compression.
        return 0;
    }
}

void TXalLZO::DecompressBuffer(const void* source, size_t sourceLength, size_t destSize, void* dest) {
    if (!source || sourceLength == 0) throw EXalLZOError("LZO: no compressed data");
    // outLen goes in as the room available and comes back as the number of bytes decoded.
    lzo_uint outLen = destSize;
    int r = lzo1x_decompress_safe(static_cast<const lzo_bytep>(source), sourceLength,
                                  static_cast<lzo_bytep>(dest), &outLen, nullptr);
    if (r != LZO_E_OK)
        throw EXalLZOError(std::string("LZO: ") + LZOErrorText(r) + " (error " + std::to_string(r) + ")");
    // Too little output still returns LZO_E_OK, so it needs this separate test: 90 bytes decoded
    // where 100 were declared throws. Too much output has already failed above as an overrun.
    if (outLen != destSize)
        throw EXalLZOError("LZO: the data decodes to " + std::to_string(outLen) + " bytes where " +
                           std::to_string(destSize) + " were declared");
}

// The caller owns the returned stream; on failure it is released here before the exception goes
// on.
TXalMemoryStream* TXalLZO::CompressStream(TStream& source) {
    auto* dest = new TXalMemoryStream(int64_t(WorstCaseSize(size_t(source.GetSize()))));
    try {
        CompressInto(source, *dest);
    } catch (...) {
        XalFree(dest);
        throw;
    }
    return dest;
}

// The source and destination must be different streams, because the destination is resized and
// written while the source memory is still being read.
size_t TXalLZO::CompressInto(TStream& source, TXalMemoryStream& dest) {
    TXalMemoryStream* temp = nullptr;
    TMemoryStream* mem = dynamic_cast<TMemoryStream*>(&source);
    if (!mem) {
        temp = new TXalMemoryStream();
        try {
            temp->CopyFromStream(source);
        } catch (...) {
            XalFree(temp);
            throw;
        }
        mem = temp;
    }
    const size_t n = size_t(mem->GetSize());
    const size_t cap = WorstCaseSize(n);
    dest.SetSize(int64_t(cap));
    size_t packed = CompressBuffer(mem->Memory(), n, cap, dest.Memory());
    // The temporary copy is released before the result is tested, so the throw below cannot leak
    // it.
    XalFree(temp);
    if (packed == 0) throw EXalLZOError("LZO: compression failed");
    dest.SetSize(int64_t(packed));
    return packed;
}

void TXalLZO::DecompressStream(const TXalMemoryStream& source, TXalMemoryStream& dest) {
    // The size of dest is the declared length, so the caller must know the uncompressed size and
    // set it beforehand.
    DecompressBuffer(source.Memory(), size_t(source.GetSize()), size_t(dest.GetSize()), dest.Memory());
}

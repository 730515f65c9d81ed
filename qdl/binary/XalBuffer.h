#pragma once
// The write buffer of the binary writers: a chain of large blocks that grows by adding blocks
// instead of moving data, turned into one memory stream of the exact size at the end.
// Callers write through a variable that always holds the newest block of the chain:
//     TXalBuffer* head = XalNew<TXalBuffer>();
//     TXalBuffer* b = head;
//     WriteBufferInt32(b, 7);
//     TXalMemoryStream* s = head->ToStream();
//     XalFree(head);

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalMemoryStream;

class TXalBuffer : public TSuperXalObject {
    XAL_CLASS(TXalBuffer, TSuperXalObject)
public:
    static constexpr int32_t kHeadCapacity = 1000000;

    // A head with a block of 1,000,000 bytes.
    TXalBuffer();
    // A block of `capacity` bytes; appended to `head`'s chain when a head is given.
    static TXalBuffer* CreateChunk(TXalBuffer* head, int32_t capacity);
    ~TXalBuffer() override;
    // Releases the chained chunks and the block (when owned).
    void ReleaseResources() override;

    // Room for `n` bytes at the answered buffer's ItemStart(): this one, or a new chunk when
    // this block is full (the rest of this block then stays unused).
    TXalBuffer* Reserve(size_t n);

    size_t UsedSize() const { return size_t(FCursor - FMemory); }
    // On a head: its used bytes and every chunk's.
    size_t TotalSize() const;
    // On a head: a new stream of TotalSize() bytes, the head's used bytes then each chunk's.
    TXalMemoryStream* ToStream() const;
    // The same bytes in a vector (tests, small records).
    std::vector<uint8_t> ToBytes() const;

    int32_t Capacity() const { return FCapacity; }
    uint8_t* ItemStart() const { return FItemStart; }
    TXalBuffer* Head() const { return FHead; }
    int ChunkCount() const { return int(FChunks.size()); }
    const TXalBuffer* Chunk(int i) const { return FChunks[size_t(i)]; }

protected:
    template <class T, class... A> friend T* XalNew(A&&... args);
    struct TNoBlock {};
    explicit TXalBuffer(TNoBlock) {}
    void CopyUsedTo(uint8_t*& out) const;
    void FreeBlock();

    int32_t FCapacity = 0;
    uint8_t* FMemory = nullptr;
    // The block was allocated here (false for a cursor over memory somebody else owns).
    bool FOwnsMemory = false;
    uint8_t* FItemStart = nullptr;
    uint8_t* FCursor = nullptr;
    // Further blocks of a chain, owned by the head only.
    std::vector<TXalBuffer*> FChunks;
    TXalBuffer* FHead = nullptr;
};

// A cursor over a block somebody else owns; never reserves past its size.
class TXalBuffer_Virtual : public TXalBuffer {
    XAL_CLASS(TXalBuffer_Virtual, TXalBuffer)
public:
    TXalBuffer_Virtual() : TXalBuffer(TNoBlock{}) {}
    static TXalBuffer_Virtual* CreateOnMemory(const void* memory, int32_t size);
    // ItemStart() := the cursor, then the cursor moves `n` bytes; false (nothing moved) when
    // fewer than `n` bytes remain.
    bool Advance(size_t n);
};

// Typed writes; each replaces `buf` by the buffer that holds the item.
void WriteBufferBytes(TXalBuffer*& buf, const void* source, size_t n);
void WriteBufferInt32(TXalBuffer*& buf, int32_t v);
void WriteBufferInt16(TXalBuffer*& buf, int16_t v);
void WriteBufferByte(TXalBuffer*& buf, uint8_t v);
void WriteBufferSingle(TXalBuffer*& buf, float v);
void WriteBufferInt64(TXalBuffer*& buf, int64_t v);
void WriteBufferDouble(TXalBuffer*& buf, double v);
// Length as a 32-bit integer, then the bytes.
void WriteBufferString32(TXalBuffer*& buf, const std::string& text);
// Length as one byte, then the bytes; a text longer than 255 bytes is refused (EXalClassError).
void WriteBufferString8(TXalBuffer*& buf, const std::string& text);

// A variant by its type, never as raw bytes: one type byte (0 empty, 1 integer, 2 float,
// 3 Boolean, 4 string) and its payload (64-bit integer, double, one byte, String32). Objects
// do not travel inside variants: EXalClassError.
void WriteBufferVariant(TXalBuffer*& buf, const TXalVariant& v);
// Reads one variant at the cursor; EXalClassError for a short block or an unknown type.
TXalVariant ReadBufferVariant(TXalBuffer_Virtual& cursor);

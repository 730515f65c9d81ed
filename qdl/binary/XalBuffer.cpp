/*
 * Collects binary records in a chain of memory blocks, joins them at the end, and reads variants
 * back from a plain block. A write goes through Reserve, which sets the item start and moves the
 * cursor; the bytes are then copied to that item start. Reserve may answer a new chunk, so the
 * write functions take the buffer variable by reference and replace it. The head keeps the chunks
 * in creation order, which is also the order of the joined bytes.
 */
#include "qdl/binary/XalBuffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "foundation/services/XalMemoryStream.h"

XAL_IMPLEMENT_CLASS(TXalBuffer)
XAL_IMPLEMENT_CLASS(TXalBuffer_Virtual)

TXalBuffer::TXalBuffer() {
    FCapacity = kHeadCapacity;
    FMemory = new uint8_t[size_t(FCapacity)];
    FOwnsMemory = true;
    FItemStart = FCursor = FMemory;
}

TXalBuffer* TXalBuffer::CreateChunk(TXalBuffer* head, int32_t capacity) {
    auto* b = XalNew<TXalBuffer>(TNoBlock{});
    b->FCapacity = capacity;
    // A capacity of 0 still allocates one byte, but FCapacity stays 0, so no item with bytes fits
    // in it.
    b->FMemory = new uint8_t[size_t(std::max<int32_t>(capacity, 1))];
    b->FOwnsMemory = true;
    b->FItemStart = b->FCursor = b->FMemory;
    if (head) {
        head->FChunks.push_back(b);
        b->FHead = head;
    }
    return b;
}

// The chunks are root objects and go through the release protocol in ReleaseResources; the
// destructor only gives back a block that a release without it (Free) left behind.
TXalBuffer::~TXalBuffer() { FreeBlock(); }

// Clearing the flag and the pointers lets the destructor call this again after ReleaseResources
// without a second delete. Borrowed memory is let go, not deleted.
void TXalBuffer::FreeBlock() {
    if (FOwnsMemory) delete[] FMemory;
    FOwnsMemory = false;
    FMemory = FItemStart = FCursor = nullptr;
    FCapacity = 0;
}

void TXalBuffer::ReleaseResources() {
    for (TXalBuffer* c : FChunks) XalFree(c);
    FChunks.clear();
    FreeBlock();
    TSuperXalObject::ReleaseResources();
}

TXalBuffer* TXalBuffer::Reserve(size_t n) {
    // Subtracting, rather than adding n to the used size, keeps a huge n from wrapping round. With
    // 999,998 of 1,000,000 bytes used, an item of 4 goes whole into a new chunk, and the 2 bytes
    // left are never counted or copied.
    if (n <= size_t(FCapacity) - UsedSize()) {
        FItemStart = FCursor;
        FCursor += n;
        return this;
    }
    if (n > size_t(INT32_MAX)) throw EXalClassError("TXalBuffer: item of " + std::to_string(n) + " bytes");
    TXalBuffer* head = FHead ? FHead : this;
    // The chunk is at least as large as this block, so chunks that follow a 3,000,000 byte item
    // are that large too. It hangs on the head even when this buffer is itself a chunk, which
    // keeps the chain flat.
    TXalBuffer* chunk = CreateChunk(head, std::max<int32_t>(FCapacity, int32_t(n)));
    chunk->FItemStart = chunk->FMemory;
    chunk->FCursor = chunk->FMemory + n;
    return chunk;
}

size_t TXalBuffer::TotalSize() const {
    size_t n = UsedSize();
    for (const TXalBuffer* c : FChunks) n += c->UsedSize();
    return n;
}

void TXalBuffer::CopyUsedTo(uint8_t*& out) const {
    // A released buffer has a null block and a used size of 0, so memcpy is skipped.
    if (UsedSize()) std::memcpy(out, FMemory, UsedSize());
    out += UsedSize();
}

TXalMemoryStream* TXalBuffer::ToStream() const {
    auto* s = new TXalMemoryStream(int64_t(TotalSize()));
    uint8_t* out = s->Memory();
    CopyUsedTo(out);
    for (const TXalBuffer* c : FChunks) c->CopyUsedTo(out);
    return s;
}

std::vector<uint8_t> TXalBuffer::ToBytes() const {
    std::vector<uint8_t> v(TotalSize());
    uint8_t* out = v.data();
    CopyUsedTo(out);
    for (const TXalBuffer* c : FChunks) c->CopyUsedTo(out);
    return v;
}

TXalBuffer_Virtual* TXalBuffer_Virtual::CreateOnMemory(const void* memory, int32_t size) {
    auto* v = static_cast<TXalBuffer_Virtual*>(StaticClass()->Create());
    v->FCapacity = size;
    // All three pointers start at the block, so the used size is 0. FOwnsMemory stays false: the
    // caller must keep the memory alive as long as the cursor reads it.
    v->FMemory = v->FItemStart = v->FCursor = static_cast<uint8_t*>(const_cast<void*>(memory));
    return v;
}

bool TXalBuffer_Virtual::Advance(size_t n) {
    if (n > size_t(FCapacity) - UsedSize()) return false;
    FItemStart = FCursor;
    FCursor += n;
    return true;
}

void WriteBufferBytes(TXalBuffer*& buf, const void* source, size_t n) {
    buf = buf->Reserve(n);
    if (n) std::memcpy(buf->ItemStart(), source, n);
}

namespace {
// Copies the value's own bytes, so floats travel as their bit pattern; the int32 258 is stored as
// 02 01 00 00 on any machine.
template <class T> void WriteLE(TXalBuffer*& buf, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    WriteBufferBytes(buf, b, sizeof(T));
}
}  // namespace

void WriteBufferInt32(TXalBuffer*& buf, int32_t v) { WriteLE(buf, v); }
void WriteBufferInt16(TXalBuffer*& buf, int16_t v) { WriteLE(buf, v); }
void WriteBufferByte(TXalBuffer*& buf, uint8_t v) { WriteBufferBytes(buf, &v, 1); }
void WriteBufferSingle(TXalBuffer*& buf, float v) { WriteLE(buf, v); }
void WriteBufferInt64(TXalBuffer*& buf, int64_t v) { WriteLE(buf, v); }
void WriteBufferDouble(TXalBuffer*& buf, double v) { WriteLE(buf, v); }

void WriteBufferString32(TXalBuffer*& buf, const std::string& text) {
    if (text.size() > size_t(INT32_MAX)) throw EXalClassError("text too long for a binary record");
    WriteBufferInt32(buf, int32_t(text.size()));
    WriteBufferBytes(buf, text.data(), text.size());
}

void WriteBufferString8(TXalBuffer*& buf, const std::string& text) {
    if (text.size() > 255) throw EXalClassError("text of " + std::to_string(text.size()) + " bytes where 255 at most fit");
    WriteBufferByte(buf, uint8_t(text.size()));
    WriteBufferBytes(buf, text.data(), text.size());
}

namespace {
// These numbers are stored in the records and shared by writer and reader; renumbering them would
// make existing records read wrongly.
enum : uint8_t { kVarEmpty = 0, kVarInt = 1, kVarFloat = 2, kVarBool = 3, kVarString = 4 };

template <class T> T ReadLE(TXalBuffer_Virtual& c) {
    if (!c.Advance(sizeof(T))) throw EXalClassError("variant record cut short");
    uint8_t b[sizeof(T)];
    std::memcpy(b, c.ItemStart(), sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}
}  // namespace

void WriteBufferVariant(TXalBuffer*& buf, const TXalVariant& v) {
    switch (v.Tag()) {
        case TXalVariant::TTag::Empty: WriteBufferByte(buf, kVarEmpty); break;
        case TXalVariant::TTag::Int: WriteBufferByte(buf, kVarInt); WriteBufferInt64(buf, v.AsInt()); break;
        case TXalVariant::TTag::Float: WriteBufferByte(buf, kVarFloat); WriteBufferDouble(buf, v.AsFloat()); break;
        case TXalVariant::TTag::Bool: WriteBufferByte(buf, kVarBool); WriteBufferByte(buf, v.AsBool() ? 1 : 0); break;
        case TXalVariant::TTag::String: WriteBufferByte(buf, kVarString); WriteBufferString32(buf, v.AsString()); break;
        case TXalVariant::TTag::Object: throw EXalClassError("an object cannot be written inside a variant");
    }
}

// Reads the type byte, then the payload that type calls for: the string "abc" is 04, then 03 00 00
// 00, then its 3 bytes. When it throws, the cursor stays past whatever was already read.
TXalVariant ReadBufferVariant(TXalBuffer_Virtual& cursor) {
    const uint8_t type = ReadLE<uint8_t>(cursor);
    switch (type) {
        case kVarEmpty: return TXalVariant();
        case kVarInt: return TXalVariant::FromInt(ReadLE<int64_t>(cursor));
        case kVarFloat: return TXalVariant::FromFloat(ReadLE<double>(cursor));
        case kVarBool: {
            const uint8_t b = ReadLE<uint8_t>(cursor);
            if (b > 1) throw EXalClassError("variant Boolean of value " + std::to_string(b));
            return TXalVariant::FromBool(b != 0);
        }
        case kVarString: {
            const int32_t n = ReadLE<int32_t>(cursor);
            if (n < 0 || !cursor.Advance(size_t(n))) throw EXalClassError("variant text cut short");
            return TXalVariant::FromString(std::string(reinterpret_cast<const char*>(cursor.ItemStart()), size_t(n)));
        }
        default: throw EXalClassError("unknown variant type " + std::to_string(type));
    }
}

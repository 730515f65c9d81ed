/*
 * Holds an element array either as plain storage or as an LZO block and converts between the two;
 * it also defines the stream cache's record of a file. The base class owns the block, the sizes
 * and the state flag, while a derived class supplies storage through AllocBuffer, FreeBuffer and
 * GetBuffer. SetCompressed switches the state, CopyTo reads in either state, and CopyFrom and
 * SetData decompress before they write. A loaded packet is stored undecoded, so damage or a wrong
 * size shows only when the data is first read.
 */
#include "foundation/memory/SystemDataBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/services/FoundationImports.h"
#include "foundation/services/XalLZO.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/object/XalTypeInfo.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSystemDataBuffer)
void TSystemDataBuffer::BindProperties(TPropertyBinder<TSystemDataBuffer>& b) {
    b.prop("Published_NbElement", &TSystemDataBuffer::GetNbElement, &TSystemDataBuffer::SetNbElement);
}
XAL_IMPLEMENT_CLASS(TStandardAllocSystemDataBuffer)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemoryStreamInfo)
void TMemoryStreamInfo::BindProperties(TPropertyBinder<TMemoryStreamInfo>& b) {
    b.prop("NBHit", &TMemoryStreamInfo::NBHit);
    b.prop("NBCacheMiss", &TMemoryStreamInfo::NBCacheMiss);
    b.prop("MemoryStreamSize", &TMemoryStreamInfo::MemoryStreamSize);
    b.prop("Filename", &TMemoryStreamInfo::Filename);
    b.prop("XalFileAge", &TMemoryStreamInfo::XalFileAge);
}

namespace {

// Carries the compressed block through the property system. The packet type is reached only
// through the BytePackets hooks, so both directions raise an error while those are not installed.
class TCompressedBufferAccessor final : public TXalExtraAccessor {
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override {
        const TBytePacketHooks& packets = FoundationImports().BytePackets;
        if (!packets.Make) throw EXalDataBufferError("no byte packets: the data layer is not installed");
        int64_t declared = 0;
        std::vector<uint8_t> packet = static_cast<const TSystemDataBuffer*>(o)->GetCompressedPacket(declared);
        return packets.Make(packet.data(), packet.size(), declared);
    }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        int64_t declared = 0;
        const TBytePacketHooks& packets = FoundationImports().BytePackets;
        if (!packets.Read || !packets.Read(v, bytes, length, declared))
            throw EXalDataBufferError("Published_CompressedBuffer takes a byte packet");
        static_cast<TSystemDataBuffer*>(o)->SetCompressedPacket(bytes, length, declared);
    }
};

uint8_t* AllocBytes(size_t n) {
    // malloc(0) may return null, which would look like exhausted memory here and, as a stored
    // block, like data never loaded.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}
}  // namespace

void TSystemDataBuffer::RegisterQDLTypeInfo(TXalClassRef) {
    bool created = false;
    TXalTypeInfo& t = XalDeclareTypeInfo(TSystemDataBuffer::StaticClass(), created);
    // The property is added only by the call that created the type info, so a repeated call does
    // not add it twice.
    if (created)
        t.AddOwn("Published_CompressedBuffer", TXalExtraKind::BytePacketCount,
                 std::make_shared<TCompressedBufferAccessor>());
}

TSystemDataBuffer::TSystemDataBuffer(int32_t count) : FNbElement(count < 0 ? 0 : count) {}

// Storage is allocated here because a virtual call from the base constructor would reach the empty
// AllocBuffer of this class.
void TSystemDataBuffer::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    if (IsCreatingForLoad()) {
        // Compressed without a block means that nothing is loaded yet; CopyTo and
        // GetCompressedPacket check for this state.
        FCompressed = true;
    } else {
        AllocBuffer();
    }
}

void TSystemDataBuffer::ReleaseResources() {
    if (FCompressed) FreeBlock();
    else FreeBuffer();
    TSuperXalObject::ReleaseResources();
}

void TSystemDataBuffer::FreeBlock() {
    std::free(FCompressedBlock);
    FCompressedBlock = nullptr;
    FCompressedSize = 0;
}

void TSystemDataBuffer::SetNbElement(int32_t count) {
    if (count < 0) throw EXalDataBufferError("negative element count");
    if (count == FNbElement) return;
    // The block is kept and only the count changes, so a loader may set the count and the packet
    // in either order. A count that does not match the block is reported by CopyTo.
    if (FCompressed) {
        FNbElement = count;
        return;
    }
    FreeBuffer();
    FNbElement = count;
    AllocBuffer();
}

std::vector<uint8_t> TSystemDataBuffer::CompressStorage() const {
    const size_t n = size_t(GetSizeInBytes());
    std::vector<uint8_t> temp(TXalLZO::WorstCaseSize(n));
    const void* src = GetBuffer();
    static const uint8_t kNothing = 0;
    size_t packed = GetXalLZO()->CompressBuffer(src ? src : &kNothing, n, temp.size(), temp.data());
    if (packed == 0) throw EXalLZOError("LZO: compression of a " + ClassName() + " failed; it stays uncompressed");
    temp.resize(packed);
    return temp;
}

void TSystemDataBuffer::SetCompressed(bool compressed) {
    if (compressed == FCompressed) return;
    if (compressed) {
        // Everything that can throw comes before the first change to the object, so a failure
        // leaves the storage and the state as they were.
        std::vector<uint8_t> packed = CompressStorage();
        // The vector keeps its worst-case capacity after the resize, so the bytes move to a block
        // of just the packed size.
        uint8_t* block = AllocBytes(packed.size());
        std::memcpy(block, packed.data(), packed.size());
        FCompressedBlock = block;
        FCompressedSize = packed.size();
        FDataSize = GetSizeInBytes();
        FreeBuffer();
        FCompressed = true;
    } else {
        AllocBuffer();
        try {
            // FCompressed is still true here, so CopyTo decodes the held block into the new
            // storage. The flag changes and the block is freed only after success; on an error the
            // new storage goes and the block remains.
            CopyTo(GetBuffer());
        } catch (...) {
            FreeBuffer();
            throw;
        }
        FCompressed = false;
        FreeBlock();
    }
}

void TSystemDataBuffer::CopyTo(void* dest) const {
    const int64_t size = GetSizeInBytes();
    if (!FCompressed) {
        if (size) std::memcpy(dest, GetBuffer(), size_t(size));
        return;
    }
    if (!FCompressedBlock) {
        if (size == 0) return;
        throw EXalDataBufferError(ClassName() + ": no compressed data was loaded");
    }
    // Catches a count changed after packing: 10 elements of 4 bytes pack 40 bytes, and with the
    // count then set to 12, 48 are expected and this raises.
    if (FDataSize != size)
        throw EXalLZOError(ClassName() + ": the compressed block holds " + std::to_string(FDataSize) +
                           " bytes where " + std::to_string(size) + " are expected");
    // An empty buffer's block is still decoded, so damage is reported; the local byte gives the
    // decoder a real address whatever dest is.
    if (size == 0) {
        uint8_t none;
        GetXalLZO()->DecompressBuffer(FCompressedBlock, FCompressedSize, 0, &none);
        return;
    }
    GetXalLZO()->DecompressBuffer(FCompressedBlock, FCompressedSize, size_t(size), dest);
}

void TSystemDataBuffer::CheckBlock() const {
    if (!FCompressed) return;
    // At least one byte, because data() of an empty vector may be null.
    std::vector<uint8_t> scratch(size_t(std::max<int64_t>(GetSizeInBytes(), 1)));
    CopyTo(scratch.data());
}

void TSystemDataBuffer::CopyFrom(const TSystemDataBuffer& other) {
    if (other.GetSizeInBytes() != GetSizeInBytes())
        throw EXalDataBufferError("CopyFrom: " + std::to_string(other.GetSizeInBytes()) + " bytes into a buffer of " +
                                  std::to_string(GetSizeInBytes()));
    SetCompressed(false);
    other.CopyTo(GetBuffer());
}

void TSystemDataBuffer::SetData(const void* bytes, size_t length) {
    if (int64_t(length) > GetSizeInBytes())
        throw EXalDataBufferError("SetData: " + std::to_string(length) + " bytes into a buffer of " +
                                  std::to_string(GetSizeInBytes()));
    // Decompressing first preserves the bytes beyond length, which the copy below does not touch.
    SetCompressed(false);
    if (length) std::memcpy(GetBuffer(), bytes, length);
}

std::vector<uint8_t> TSystemDataBuffer::GetCompressedPacket(int64_t& declaredSize) const {
    declaredSize = GetSizeInBytes();
    // A held block is returned as it is, without decoding it and packing it again.
    if (FCompressed && FCompressedBlock) return std::vector<uint8_t>(FCompressedBlock, FCompressedBlock + FCompressedSize);
    if (FCompressed) throw EXalDataBufferError(ClassName() + ": no compressed data was loaded");
    return CompressStorage();
}

void TSystemDataBuffer::SetCompressedPacket(const uint8_t* bytes, size_t length, int64_t declaredSize) {
    // The copy is complete before the old form is released, so a failed allocation changes nothing
    // and bytes may even point into the block held now.
    uint8_t* block = AllocBytes(length);
    if (length) std::memcpy(block, bytes, length);
    if (FCompressed) FreeBlock();
    else FreeBuffer();
    FCompressedBlock = block;
    FCompressedSize = length;
    // The declared size is stored unchecked; CopyTo compares it with the size that the element
    // count gives.
    FDataSize = declaredSize;
    FCompressed = true;
}

TStandardAllocSystemDataBuffer::~TStandardAllocSystemDataBuffer() { std::free(FStorage); }

void TStandardAllocSystemDataBuffer::AllocBuffer() {
    std::free(FStorage);
    FStorage = AllocBytes(size_t(GetSizeInBytes()));
    // New storage reads as zeros, also after SetNbElement, which does not carry the old elements
    // over.
    std::memset(FStorage, 0, size_t(GetSizeInBytes()));
}

void TStandardAllocSystemDataBuffer::FreeBuffer() {
    std::free(FStorage);
    // The destructor frees FStorage again, which does nothing once the pointer is null.
    FStorage = nullptr;
}

void TMemoryStreamInfo::SetStream(TXalMemoryStream* stream) {
    // Setting the same stream again must do nothing, or the stream would be released and then
    // kept.
    if (stream == FStream) return;
    XalFree(FStream);
    FStream = stream;
}

void TMemoryStreamInfo::ReleaseResources() {
    TXalMemoryStream* s = FStream;
    // The field is cleared first, so code that runs during the release finds no stream here.
    FStream = nullptr;
    XalFree(s);
    TSuperXalObject::ReleaseResources();
}

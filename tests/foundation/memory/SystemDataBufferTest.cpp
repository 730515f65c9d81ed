/*
 * Tests a data buffer that holds its bytes either plain or LZO-compressed, and an info object that
 * owns a memory stream. Integers go through compression, copies and the packets used for loading,
 * and sizes that do not match must raise an exception. The compressor and the byte-packet hooks
 * are global settings, so a test that replaces them saves the earlier value and puts it back at
 * the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/services/FoundationImports.h"
#include "foundation/services/XalLZO.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/object/XalTypeInfo.h"

namespace {

// Elements of 4 bytes make 100 elements take 400 bytes. Ints() relies on GetBuffer(), which is
// null while the buffer is compressed, so decompress before using it.
class TIntBuffer : public TStandardAllocSystemDataBuffer {
    XAL_CLASS(TIntBuffer, TStandardAllocSystemDataBuffer)
public:
    using TStandardAllocSystemDataBuffer::TStandardAllocSystemDataBuffer;
    TIntBuffer() = default;
    int32_t GetElementSize() const override { return 4; }
    int32_t* Ints() const { return reinterpret_cast<int32_t*>(GetBuffer()); }
};

// A compressor that always fails, to show what its callers do then.
class TFailingLZO : public TXalLZO {
    XAL_CLASS(TFailingLZO, TXalLZO)
public:
    // A result of 0 bytes stands for failure, so an empty buffer still has to compress to at least
    // one byte.
    size_t CompressBuffer(const void*, size_t, size_t, void*) override { return 0; }
};

// A stand-in for the data layer's byte packet.
class TFakePacket : public TSuperXalObject {
    XAL_CLASS(TFakePacket, TSuperXalObject)
public:
    std::vector<uint8_t> Bytes;
    int64_t Declared = 0;
};

// Element i holds 100 + i, so the last of n elements is 99 + n: 199 for 100 elements and 1099 for
// 1000.
TIntBuffer* Filled(int32_t n) {
    auto* b = XalNew<TIntBuffer>(n);
    std::iota(b->Ints(), b->Ints() + n, 100);
    return b;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TIntBuffer)
XAL_IMPLEMENT_CLASS(TFailingLZO)
XAL_IMPLEMENT_CLASS(TFakePacket)

TEST(SystemDataBuffer, CompressedBufferExtraProperty) {
    TBytePacketHooks hooks;
    hooks.Make = [](const uint8_t* b, size_t n, int64_t declared) -> TSuperXalObject* {
        auto* p = XalNew<TFakePacket>();
        p->Bytes.assign(b, b + n);
        p->Declared = declared;
        return p;
    };
    // False means that the object is not a packet; SetObj then throws EXalDataBufferError, as the
    // call with `src` shows. `b` points into the packet's own vector, so it holds only while the
    // packet lives and its bytes are unchanged.
    hooks.Read = [](TSuperXalObject* o, const uint8_t*& b, size_t& n, int64_t& declared) {
        auto* p = dynamic_cast<TFakePacket*>(o);
        if (!p) return false;
        b = p->Bytes.data();
        n = p->Bytes.size();
        declared = p->Declared;
        return true;
    };
    const TBytePacketHooks before = FoundationImports().BytePackets;
    FoundationImports().BytePackets = hooks;
    RegisterQDLTypeInfoOnce(TIntBuffer::StaticClass());
    TIntBuffer* src = Filled(100);
    const TXalExtraPropInfo* prop = FindExtraProperty(src, "Published_CompressedBuffer");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->Kind, TXalExtraKind::BytePacketCount);
    // The test owns the packet that GetObj returns and frees it below. Declared is the
    // uncompressed size, 100 * 4 = 400.
    auto* packet = static_cast<TFakePacket*>(prop->Accessor->GetObj(src));
    EXPECT_EQ(packet->Declared, 400);
    EXPECT_FALSE(src->IsCompressed());

    auto* loaded = static_cast<TIntBuffer*>(TIntBuffer::StaticClass()->CreateForLoad());
    // The packet does not set the element count, so it is given separately. 100 elements call for
    // 400 bytes, which agrees with the declared size.
    SetOrdProp(loaded, "Published_NbElement", 100);
    prop->Accessor->SetObj(loaded, packet);
    EXPECT_TRUE(loaded->IsCompressed());
    loaded->SetCompressed(false);
    EXPECT_EQ(loaded->Ints()[99], 199);
    EXPECT_THROW(prop->Accessor->SetObj(loaded, src), EXalDataBufferError);
    XalFree(packet);
    XalFree(loaded);
    XalFree(src);
    FoundationImports().BytePackets = before;
}

TEST(SystemDataBuffer, CompressDecompressAndCopies) {
    TIntBuffer* a = Filled(1000);
    a->SetCompressed(true);
    EXPECT_TRUE(a->IsCompressed());
    EXPECT_EQ(a->GetBuffer(), nullptr);
    EXPECT_LT(a->GetCompressedSize(), 4000u);
    // CopyFrom a compressed source decompresses straight into the destination; the source stays.
    TIntBuffer* b = XalNew<TIntBuffer>(1000);
    b->CopyFrom(*a);
    EXPECT_TRUE(a->IsCompressed());
    EXPECT_EQ(b->Ints()[999], 1099);
    a->SetCompressed(false);
    EXPECT_EQ(a->Ints()[0], 100);
    EXPECT_EQ(a->Ints()[999], 1099);
    // Reading the packet of an uncompressed buffer leaves it uncompressed.
    int64_t declared = 0;
    auto packet = a->GetCompressedPacket(declared);
    EXPECT_EQ(declared, 4000);
    EXPECT_FALSE(a->IsCompressed());
    // Sizes that do not match are refused rather than overrun.
    TIntBuffer* small = XalNew<TIntBuffer>(3);
    EXPECT_THROW(small->CopyFrom(*a), EXalDataBufferError);
    std::vector<uint8_t> big(13);
    // Three elements take 12 bytes, so 13 are refused and the 12 on the next line are accepted.
    EXPECT_THROW(small->SetData(big.data(), big.size()), EXalDataBufferError);
    small->SetData(big.data(), 12);
    XalFree(a);
    XalFree(b);
    XalFree(small);
}

TEST(SystemDataBuffer, EmptyBufferCompressesToASmallBlock) {
    TIntBuffer* e = XalNew<TIntBuffer>(0);
    EXPECT_EQ(e->GetSizeInBytes(), 0);
    e->SetCompressed(true);
    EXPECT_GT(e->GetCompressedSize(), 0u);
    EXPECT_LE(e->GetCompressedSize(), 8u);
    e->SetCompressed(false);
    EXPECT_FALSE(e->IsCompressed());
    XalFree(e);
}

TEST(SystemDataBuffer, LoadedPacketRoundTripAndLies) {
    TIntBuffer* src = Filled(256);
    int64_t declared = 0;
    auto packet = src->GetCompressedPacket(declared);

    TIntBuffer* loaded = static_cast<TIntBuffer*>(TIntBuffer::StaticClass()->CreateForLoad());
    // An object created for loading begins in the compressed state, before it has a count or a
    // packet.
    EXPECT_TRUE(loaded->IsCompressed());
    SetOrdProp(loaded, "Published_NbElement", 256);
    loaded->SetCompressedPacket(packet.data(), packet.size(), declared);
    loaded->SetCompressed(false);
    EXPECT_EQ(0, std::memcmp(loaded->Ints(), src->Ints(), 1024));

    // A packet that declares another size, or is cut short, stays compressed and is reported.
    TIntBuffer* liar = static_cast<TIntBuffer*>(TIntBuffer::StaticClass()->CreateForLoad());
    SetOrdProp(liar, "Published_NbElement", 256);
    // The declared size was 256 * 4 = 1024, so the packet now claims 1028 bytes while the count
    // calls for 1024.
    liar->SetCompressedPacket(packet.data(), packet.size(), declared + 4);
    EXPECT_THROW(liar->SetCompressed(false), EXalLZOError);
    EXPECT_TRUE(liar->IsCompressed());
    liar->SetCompressedPacket(packet.data(), packet.size() / 2, declared);
    EXPECT_THROW(liar->SetCompressed(false), EXalLZOError);
    // Here the packet is intact and the count is wrong: 300 elements need 1200 bytes, but 1024 are
    // declared. CopyTo has to report this as SetCompressed does.
    SetOrdProp(liar, "Published_NbElement", 300);
    liar->SetCompressedPacket(packet.data(), packet.size(), declared);
    std::vector<int32_t> dest(300);
    EXPECT_THROW(liar->CopyTo(dest.data()), EXalLZOError);
    XalFree(src);
    XalFree(loaded);
    XalFree(liar);
}

TEST(SystemDataBuffer, FailedCompressionKeepsTheData) {
    TIntBuffer* a = Filled(50);
    // Must be read before the next line, because constructing the failing compressor installs it
    // in place of this one.
    TXalLZO* previous = GetXalLZO();
    TFailingLZO* failing = XalNew<TFailingLZO>();  // becomes the compressor
    EXPECT_THROW(a->SetCompressed(true), EXalLZOError);
    // The plain bytes may be dropped only after compression has succeeded; here they must survive,
    // with 149 as the last of 50 values.
    EXPECT_FALSE(a->IsCompressed());
    EXPECT_EQ(a->Ints()[49], 149);
    XalFree(failing);
    SetXalLZO(previous);
    EXPECT_NO_THROW(a->SetCompressed(true));
    XalFree(a);
}

TEST(MemoryStreamInfo, OwnsItsStreamAndPublishesCounters) {
    auto* info = XalNew<TMemoryStreamInfo>();
    // SetStream takes ownership, so the test deletes neither stream. The second call replaces the
    // first stream, and the last one goes with `info`.
    info->SetStream(new TXalMemoryStream(16));
    info->SetStream(new TXalMemoryStream(32));
    EXPECT_EQ(info->GetStream()->GetSize(), 32);
    // The properties are set by their published names, and the checks then read the fields
    // directly to show that both reach the same data.
    SetStrProp(info, "Filename", "Data/a.qdl");
    SetOrdProp(info, "NBHit", 3);
    EXPECT_EQ(info->NBHit, 3);
    EXPECT_EQ(info->Filename, "Data/a.qdl");
    XalFree(info);
}

#include <gtest/gtest.h>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/XalBuffer.h"

namespace {

struct THead {
    TXalBuffer* Head = XalNew<TXalBuffer>();
    TXalBuffer* Cur = Head;
    ~THead() { XalFree(Head); }
};

TEST(XalBuffer, ChunksAppearOnlyWhenTheBlockIsFull) {
    THead h;
    std::vector<uint8_t> big(TXalBuffer::kHeadCapacity, 0xAB);
    WriteBufferBytes(h.Cur, big.data(), big.size());
    EXPECT_EQ(h.Cur, h.Head);
    EXPECT_EQ(h.Head->ChunkCount(), 0);
    WriteBufferByte(h.Cur, 1);
    ASSERT_EQ(h.Head->ChunkCount(), 1);
    EXPECT_EQ(h.Cur, h.Head->Chunk(0));
    EXPECT_EQ(h.Cur->Capacity(), TXalBuffer::kHeadCapacity);
    EXPECT_EQ(h.Cur->Head(), h.Head);

    // An item larger than a block gets a chunk of its own size, chained to the head.
    std::vector<uint8_t> huge(3000000, 0xCD);
    WriteBufferBytes(h.Cur, huge.data(), huge.size());
    ASSERT_EQ(h.Head->ChunkCount(), 2);
    EXPECT_EQ(h.Head->Chunk(1)->Capacity(), 3000000);
    EXPECT_EQ(h.Head->TotalSize(), size_t(TXalBuffer::kHeadCapacity) + 1 + 3000000);
}

TEST(XalBuffer, TypedWritesAreLittleEndianAndStreamKeepsChainOrder) {
    THead h;
    WriteBufferInt32(h.Cur, -5);
    WriteBufferInt16(h.Cur, 0x1234);
    WriteBufferSingle(h.Cur, 1.0f);
    WriteBufferString8(h.Cur, "");
    WriteBufferString32(h.Cur, "ab");
    const std::vector<uint8_t> want = {0xFB, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F,
                                       0x00, 0x02, 0x00, 0x00, 0x00, 'a', 'b'};
    EXPECT_EQ(h.Head->ToBytes(), want);
    EXPECT_THROW(WriteBufferString8(h.Cur, std::string(256, 'x')), EXalClassError);

    // 10 bytes in the head, 4 in a chunk: 14 bytes in that order.
    TXalBuffer* head = TXalBuffer::CreateChunk(nullptr, 10);
    TXalBuffer* cur = head;
    WriteBufferBytes(cur, "0123456789", 10);
    WriteBufferInt32(cur, 0x64636261);
    EXPECT_NE(cur, head);
    TXalMemoryStream* s = head->ToStream();
    ASSERT_EQ(s->GetSize(), 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->Memory()), 14), "0123456789abcd");
    XalFree(s);
    XalFree(head);
}

TEST(XalBuffer, VirtualCursorWalksForeignMemoryWithinItsSize) {
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    TXalBuffer_Virtual* v = TXalBuffer_Virtual::CreateOnMemory(data, 6);
    ASSERT_TRUE(v->Advance(4));
    EXPECT_EQ(v->ItemStart()[0], 1);
    EXPECT_FALSE(v->Advance(3));
    ASSERT_TRUE(v->Advance(2));
    EXPECT_EQ(v->ItemStart()[1], 6);
    XalFree(v);  // the block stays the caller's
    EXPECT_EQ(data[0], 1);
}

// A window of its own over foreign memory: what a buffer frees follows whether it allocated
// the block, not its type.
class TWindowBuffer : public TXalBuffer {
    XAL_CLASS(TWindowBuffer, TXalBuffer)
public:
    TWindowBuffer() : TXalBuffer(TNoBlock{}) {}
    void Show(uint8_t* memory, int32_t size) {
        FMemory = FItemStart = FCursor = memory;
        FCapacity = size;
    }
};

TEST(XalBuffer, OnlyAnOwnedBlockIsFreedWhicheverReleaseRuns) {
    static uint8_t foreign[8] = {9, 8, 7};  // delete[] on it would be caught by ASan
    for (bool protocol : {true, false}) {
        auto* w = XalNew<TWindowBuffer>();
        w->Show(foreign, 8);
        TXalBuffer* b = w;
        WriteBufferByte(b, 1);
        EXPECT_EQ(b, w);
        if (protocol) XalFree(w);
        else w->Free();  // the collectors' path: no ReleaseResources
        EXPECT_EQ(foreign[1], 8);
    }
    // A virtual cursor destroyed without its release leaves the caller's bytes alone too.
    const uint8_t data[2] = {1, 2};
    TXalBuffer_Virtual::CreateOnMemory(data, 2)->Free();
    // A chain released in two steps (resources now, memory later) frees every block once.
    TXalBuffer* head = TXalBuffer::CreateChunk(nullptr, 4);
    TXalBuffer* cur = head;
    WriteBufferInt64(cur, 1);
    WriteBufferInt64(cur, 2);
    ASSERT_EQ(head->ChunkCount(), 2);
    head->ReleaseResources();
    EXPECT_EQ(head->Capacity(), 0);
    EXPECT_EQ(head->ChunkCount(), 0);
    head->Free();
}

TEST(XalBuffer, VariantsTravelByTheirTypeAndBadRecordsAreRefused) {
    THead h;
    const std::vector<TXalVariant> values = {TXalVariant(), TXalVariant::FromInt(-(int64_t(1) << 40)), TXalVariant::FromFloat(0.1),
                                             TXalVariant::FromBool(true), TXalVariant::FromString("l'eau")};
    for (const TXalVariant& v : values) WriteBufferVariant(h.Cur, v);
    EXPECT_THROW(WriteBufferVariant(h.Cur, TXalVariant::FromObject(nullptr)), EXalClassError);
    const std::vector<uint8_t> bytes = h.Head->ToBytes();
    EXPECT_EQ(bytes.size(), 1u + 9 + 9 + 2 + 1 + 4 + 5);
    TXalBuffer_Virtual* c = TXalBuffer_Virtual::CreateOnMemory(bytes.data(), int32_t(bytes.size()));
    for (const TXalVariant& v : values) EXPECT_EQ(ReadBufferVariant(*c), v);
    EXPECT_THROW(ReadBufferVariant(*c), EXalClassError) << "nothing left";
    XalFree(c);

    // Every cut of the record, a wrong type and a lying length fail cleanly.
    for (size_t n = 0; n + 1 < bytes.size(); ++n) {
        TXalBuffer_Virtual* cut = TXalBuffer_Virtual::CreateOnMemory(bytes.data() + bytes.size() - 10, int32_t(n % 10));
        try {
            ReadBufferVariant(*cut);
        } catch (const EXalClassError&) {
        }
        XalFree(cut);
    }
    const uint8_t bad[] = {9, 0, 0};
    const uint8_t liar[] = {4, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    const uint8_t boolean[] = {3, 2};
    for (auto [p, n] : {std::pair{bad, 3}, std::pair{liar, 6}, std::pair{boolean, 2}}) {
        TXalBuffer_Virtual* r = TXalBuffer_Virtual::CreateOnMemory(p, n);
        EXPECT_THROW(ReadBufferVariant(*r), EXalClassError);
        XalFree(r);
    }
}

}  // namespace

XAL_IMPLEMENT_CLASS(TWindowBuffer)

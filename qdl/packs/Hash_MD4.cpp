/*
 * Collects input in a 64-byte block, mixes each full block into the state, and at the end pads the
 * remainder and writes the state out as the digest. ResetState, Transform and DigestSize are
 * virtual, so a derived hash can keep the buffering and padding. FinishState leaves the count and
 * state as they are, so ResetState must run before another message.
 */
#include "qdl/packs/Hash_MD4.h"

#include <cstring>

#include "qdl/packs/CryptBits.h"

XAL_IMPLEMENT_CLASS(THash_MD4)

void THash_MD4::AfterConstruction() {
    THash::AfterConstruction();
    ResetState();
}

void THash_MD4::ResetState() {
    FCount = 0;
    WipeBytes(FBlock, sizeof FBlock);
    WipeBytes(FDigest, sizeof FDigest);
    // Clears all eight words; a derived class sets its extra ones after this call.
    WipeBytes(FState, sizeof FState);
    FState[0] = 0x67452301u;
    FState[1] = 0xEFCDAB89u;
    FState[2] = 0x98BADCFEu;
    FState[3] = 0x10325476u;
}

void THash_MD4::Update(const void* data, int64_t length) {
    if (!data || length <= 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    // Must be read before FCount grows: after 70 bytes, 6 are waiting in FBlock.
    size_t used = size_t(FCount % 64);
    FCount += uint64_t(length);
    while (length > 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and 6 start the next.
        const size_t n = size_t(length) < 64 - used ? size_t(length) : 64 - used;
        std::memcpy(FBlock + used, p, n);
        used += n;
        p += n;
        length -= int64_t(n);
        if (used == 64) {
            Transform(FBlock);
            used = 0;
        }
    }
}

void THash_MD4::FinishState() {
    const uint64_t bits = FCount * 8;
    size_t used = size_t(FCount % 64);
    FBlock[used++] = 0x80;
    // The length needs the last 8 bytes. A 55-byte message just fits; with 56 bytes, used is 57
    // and a further block is needed.
    if (used > 56) {
        std::memset(FBlock + used, 0, 64 - used);
        Transform(FBlock);
        used = 0;
    }
    std::memset(FBlock + used, 0, 56 - used);
    // Low byte first: 3 bytes of message store 24, then seven zeros.
    for (int i = 0; i < 8; ++i) FBlock[56 + i] = uint8_t(bits >> (8 * i));
    Transform(FBlock);
    WipeBytes(FBlock, sizeof FBlock);
    // The virtual size decides: 16 bytes take 4 words, 32 take 8.
    const int words = DigestSize() / 4;
    for (int i = 0; i < words; ++i)
        for (int k = 0; k < 4; ++k) FDigest[4 * i + k] = uint8_t(FState[i] >> (8 * k));
}

void THash_MD4::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
               (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    auto f = [](uint32_t x1, uint32_t y, uint32_t z) { return (x1 & y) | (~x1 & z); };
    auto g = [](uint32_t x1, uint32_t y, uint32_t z) { return (x1 & y) | (x1 & z) | (y & z); };
    auto h = [](uint32_t x1, uint32_t y, uint32_t z) { return x1 ^ y ^ z; };
    constexpr uint32_t k2 = 0x5A827999u, k3 = 0x6ED9EBA1u;
    for (int i = 0; i < 16; i += 4) {
        a = RotateLeft32(a + f(b, c, d) + x[i], 3);
        d = RotateLeft32(d + f(a, b, c) + x[i + 1], 7);
        c = RotateLeft32(c + f(d, a, b) + x[i + 2], 11);
        b = RotateLeft32(b + f(c, d, a) + x[i + 3], 19);
    }
    // Takes the words by column: 0, 4, 8, 12, then 1, 5, 9, 13.
    for (int i = 0; i < 4; ++i) {
        a = RotateLeft32(a + g(b, c, d) + x[i] + k2, 3);
        d = RotateLeft32(d + g(a, b, c) + x[i + 4] + k2, 5);
        c = RotateLeft32(c + g(d, a, b) + x[i + 8] + k2, 9);
        b = RotateLeft32(b + g(c, d, a) + x[i + 12] + k2, 13);
    }
    for (int i : {0, 2, 1, 3}) {
        a = RotateLeft32(a + h(b, c, d) + x[i] + k3, 3);
        d = RotateLeft32(d + h(a, b, c) + x[i + 8] + k3, 9);
        c = RotateLeft32(c + h(d, a, b) + x[i + 4] + k3, 11);
        b = RotateLeft32(b + h(c, d, a) + x[i + 12] + k3, 15);
    }
    // Adding the block's input state keeps the steps from simply being run backwards.
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    WipeBytes(x, sizeof x);
}

THash::TSelfTestData THash_MD4::SelfTestData() const {
    return {"message digest", "d9130a8164549fe818874806e1c7014b"};
}

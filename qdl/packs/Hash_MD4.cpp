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
    WipeBytes(FState, sizeof FState);
    FState[0] = 0x67452301u;
    FState[1] = 0xEFCDAB89u;
    FState[2] = 0x98BADCFEu;
    FState[3] = 0x10325476u;
}

void THash_MD4::Update(const void* data, int64_t length) {
    if (!data || length <= 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t used = size_t(FCount % 64);
    FCount += uint64_t(length);
    while (length > 0) {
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
    if (used > 56) {
        std::memset(FBlock + used, 0, 64 - used);
        Transform(FBlock);
        used = 0;
    }
    std::memset(FBlock + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i) FBlock[56 + i] = uint8_t(bits >> (8 * i));
    Transform(FBlock);
    WipeBytes(FBlock, sizeof FBlock);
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
    static const int r1[4] = {3, 7, 11, 19}, r2[4] = {3, 5, 9, 13}, r3[4] = {3, 9, 11, 15};
    static const int o2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int o3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    uint32_t* v[4] = {&a, &b, &c, &d};
    // Each step works on the word that rotates through a, d, c, b.
    for (int i = 0; i < 16; ++i) {
        uint32_t& w = *v[(16 - i) % 4];
        w = RotateLeft32(w + f(*v[(17 - i) % 4], *v[(18 - i) % 4], *v[(19 - i) % 4]) + x[i], r1[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t& w = *v[(16 - i) % 4];
        w = RotateLeft32(w + g(*v[(17 - i) % 4], *v[(18 - i) % 4], *v[(19 - i) % 4]) + x[o2[i]] + 0x5A827999u,
                         r2[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t& w = *v[(16 - i) % 4];
        w = RotateLeft32(w + h(*v[(17 - i) % 4], *v[(18 - i) % 4], *v[(19 - i) % 4]) + x[o3[i]] + 0x6ED9EBA1u,
                         r3[i % 4]);
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    WipeBytes(x, sizeof x);
}

THash::TSelfTestData THash_MD4::SelfTestData() const {
    return {"message digest", "d9130a8164549fe818874806e1c7014b"};
}

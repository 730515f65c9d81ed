/*
 * Runs every block through two parallel lines of four rounds, each starting from its own half of
 * the eight state words. The lines differ in word order, rotations, constants and the order of the
 * round functions, and they exchange a word after each round. The results are added back to the
 * halves they started from. Buffering, padding and digest output come from the base class, which
 * calls the overrides here.
 */
#include "qdl/packs/Hash_RipeMD256.h"

#include <utility>

#include "qdl/packs/CryptBits.h"

XAL_IMPLEMENT_CLASS(THash_RipeMD256)

namespace {

// Message word order and rotations of the left and right lines, one row per round.
constexpr uint8_t kR[4][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                               {7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8},
                               {3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12},
                               {1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2}};
constexpr uint8_t kRR[4][16] = {{5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12},
                                {6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2},
                                {15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13},
                                {8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14}};
constexpr uint8_t kS[4][16] = {{11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8},
                               {7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12},
                               {11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5},
                               {11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12}};
constexpr uint8_t kSR[4][16] = {{8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6},
                                {9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11},
                                {9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5},
                                {15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8}};
// One constant per round for the left line; the first round adds nothing.
constexpr uint32_t kK[4] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu};
// The right line's constants, where the last round is the one that adds nothing.
constexpr uint32_t kKR[4] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x00000000u};

// Bitwise round functions; the left line passes its round number and the right line passes 3 minus
// it.
inline uint32_t F(int round, uint32_t x, uint32_t y, uint32_t z) {
    switch (round) {
        case 0: return x ^ y ^ z;
        case 1: return (x & y) | (~x & z);
        case 2: return (x | ~y) ^ z;
        default: return (x & z) | (y & ~z);
    }
}

}  // namespace

void THash_RipeMD256::ResetState() {
    // The base call must come first, because it wipes all eight words and would clear the four set
    // below.
    THash_MD4::ResetState();
    FState[4] = 0x76543210u;
    FState[5] = 0xFEDCBA98u;
    FState[6] = 0x89ABCDEFu;
    FState[7] = 0x01234567u;
}

void THash_RipeMD256::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
               (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    uint32_t aa = FState[4], bb = FState[5], cc = FState[6], dd = FState[7];
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 16; ++i) {
            // At round 1, step 0, this adds word 7 and 0x5A827999, then rotates by 7.
            uint32_t t = RotateLeft32(a + F(round, b, c, d) + x[kR[round][i]] + kK[round], kS[round][i]);
            // The words shift by one place in this order so that each is copied before it is
            // overwritten.
            a = d;
            d = c;
            c = b;
            b = t;
            // At round 0, step 0, the right line uses function 3, word 5 and a rotation of 8.
            t = RotateLeft32(aa + F(3 - round, bb, cc, dd) + x[kRR[round][i]] + kKR[round], kSR[round][i]);
            aa = dd;
            dd = cc;
            cc = bb;
            bb = t;
        }
        // The two lines trade one word after each round.
        switch (round) {
            // Without these exchanges the halves would be two independent 128-bit hashes; over
            // four rounds each position trades once.
            case 0: std::swap(a, aa); break;
            case 1: std::swap(b, bb); break;
            case 2: std::swap(c, cc); break;
            default: std::swap(d, dd); break;
        }
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    FState[4] += aa;
    FState[5] += bb;
    FState[6] += cc;
    FState[7] += dd;
    WipeBytes(x, sizeof x);
}

THash::TSelfTestData THash_RipeMD256::SelfTestData() const {
    return {"message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"};
}

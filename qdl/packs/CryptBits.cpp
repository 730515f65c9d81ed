/*
 * Supplies rotation, byte order, bit search, buffer and checksum routines that work on their
 * arguments alone, apart from TimeSeed, which reads the clocks. The CRC update shares one set of
 * tables, built on its first use and constant afterwards. Both the CRC and the scrambling walk
 * return their running value, so a caller can pass it back in to continue over the next piece of
 * data.
 */
#include "qdl/packs/CryptBits.h"

#include <cstring>

#include "platform/Clock.h"

uint32_t RotateLeft32(uint32_t x, int n) {
    // Masking also turns negative counts around: -8 becomes 24, the same as rotating right by 8.
    // Zero is handled apart because shifting a 32-bit value by 32 is undefined.
    const unsigned s = unsigned(n) & 31u;
    return s ? (x << s) | (x >> (32u - s)) : x;
}

uint32_t RotateRight32(uint32_t x, int n) {
    const unsigned s = unsigned(n) & 31u;
    return s ? (x >> s) | (x << (32u - s)) : x;
}

uint32_t SwapBytes32(uint32_t x) { return __builtin_bswap32(x); }

void SwapBytes32Array(const uint32_t* source, uint32_t* dest, size_t count) {
    for (size_t i = 0; i < count; ++i) dest[i] = SwapBytes32(source[i]);
}

int LowestSetBit(uint32_t x) { return x ? __builtin_ctz(x) : 0; }

// The test also keeps 0 away from __builtin_clz, whose result for 0 is undefined.
int HighestSetBit(uint32_t x) { return x > 1 ? 31 - __builtin_clz(x) : 0; }

void XorBuffers(const void* a, const void* b, size_t count, void* dest) {
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    auto* pd = static_cast<uint8_t*>(dest);
    for (size_t i = 0; i < count; ++i) pd[i] = uint8_t(pa[i] ^ pb[i]);
}

int CompareBlocks(const void* a, const void* b, size_t count) {
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; ++i)
        if (pa[i] != pb[i]) return int(pa[i]) - int(pb[i]);
    return 0;
}

namespace {
// Eight tables, so that eight bytes are folded in per step (the register is little-endian).
struct TCrcTables {
    uint32_t T[8][256];
    TCrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight single-bit steps give the register change caused by one byte.
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            T[0][i] = c;
        }
        // T[k][i] is the effect of byte i followed by k zero bytes, so each table needs the one
        // before it complete.
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] >> 8) ^ T[0][T[k - 1][i] & 0xFFu];
    }
};
const TCrcTables& CrcTables() {
    static const TCrcTables tables;
    return tables;
}
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

uint32_t UpdateCRC32(uint32_t crc, const void* data, int64_t length) {
    if (!data || length <= 0) return crc;
    const auto& t = CrcTables().T;
    const auto* p = static_cast<const uint8_t*>(data);
    for (; length >= 8; length -= 8, p += 8) {
        // The register meets only the first four bytes. The first byte has seven more behind it in
        // this step and so uses t[7]; the eighth uses t[0].
        const uint32_t one = Le32(p) ^ crc, two = Le32(p + 4);
        crc = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
              t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    // The remaining bytes, at most seven, go one at a time and give the same register as the wide
    // step would.
    for (; length > 0; --length, ++p) crc = t[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return crc;
}

uint32_t RandomXorBuffer(uint32_t seed, void* buffer, int64_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; p && i < length; ++i) {
        // The byte changes only the low eight bits before the multiplication, which wraps at 32
        // bits. Seed 0 and byte 1 give seed 0x08088406, so 8 is written.
        seed = (((seed & ~0xFFu) | ((seed ^ p[i]) & 0xFFu)) * 134775813u) + 1u;
        p[i] = uint8_t(seed >> 24);
    }
    return seed;
}

uint32_t TimeSeed() {
    const platform::TLocalDateTime t = platform::Clock().LocalNow();
    // The largest value in a normal day, 86,399,999, fits in an int.
    const uint32_t ms = uint32_t(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);
    const uint64_t counter = uint64_t(platform::MonotonicNs());
    return ms ^ uint32_t(counter) ^ uint32_t(counter >> 32);
}

void WipeBytes(void* buffer, size_t count) {
    if (!buffer || !count) return;
    std::memset(buffer, 0, count);
    // The empty asm that reads the block keeps the stores above from being dropped as dead.
    __asm__ __volatile__("" : : "r"(buffer) : "memory");
}

/*
 * Checks the bit, block, checksum and byte-mixing helpers on small inputs with known results. The
 * tests share no state and can run in any order. The CRC test sets the bare register step against
 * ComputeCRC, so a change that parts the two shows here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/text/XalUtils.h"
#include "qdl/packs/CryptBits.h"

namespace {

TEST(CryptBits, BitIndexesAndRotations) {
    EXPECT_EQ(LowestSetBit(0x00FF0000u), 16);
    EXPECT_EQ(HighestSetBit(0x00FF0000u), 23);
    // Zero has no set bit and answers 0, which is also what HighestSetBit gives for 1, so a caller
    // who cares must test for zero first.
    EXPECT_EQ(LowestSetBit(0), 0);
    EXPECT_EQ(HighestSetBit(0), 0);
    EXPECT_EQ(HighestSetBit(1), 0);
    EXPECT_EQ(HighestSetBit(0x80000000u), 31);
    EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(RotateLeft32(0x12345678u, 36), RotateLeft32(0x12345678u, 4));  // n modulo 32
    EXPECT_EQ(RotateRight32(0x12345678u, 0), 0x12345678u);
    EXPECT_EQ(RotateRight32(RotateLeft32(0xDEADBEEFu, 13), 13), 0xDEADBEEFu);
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    uint32_t words[2] = {0x11223344u, 0xAABBCCDDu};
    SwapBytes32Array(words, words, 2);
    EXPECT_EQ(words[1], 0xDDCCBBAAu);
}

TEST(CryptBits, BlockHelpers) {
    const uint8_t a[3] = {1, 2, 3}, b[3] = {1, 5, 0};
    uint8_t x[3];
    XorBuffers(a, b, 3, x);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[1], 7);
    EXPECT_EQ(CompareBlocks(a, a, 3), 0);
    // The first differing byte decides: 2 - 5 gives -3, and the later 3 against 0 does not count.
    EXPECT_EQ(CompareBlocks(a, b, 3), 2 - 5);
    EXPECT_EQ(CompareBlocks(a, b, 1), 0);
}

// The register update alone: ComputeCRC starts it at all ones and does not invert it.
TEST(CryptBits, Crc32RegisterUpdate) {
    EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, "123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(~UpdateCRC32(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);  // the usual CRC-32
    EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, "123456789", 9), ComputeCRC("123456789", 9));
    EXPECT_EQ(UpdateCRC32(UpdateCRC32(0xFFFFFFFFu, "1234", 4), "56789", 5), 0x340BC6D9u);
    std::string long_(1000, '\0');
    for (size_t i = 0; i < long_.size(); ++i) long_[i] = char(i * 7 + i / 13);
    // Uneven starts and lengths on both sides of 8 must agree with ComputeCRC; 999 - from keeps
    // the longest run inside the 1000 bytes.
    for (size_t from : {size_t(0), size_t(1), size_t(3), size_t(7)})
        for (size_t n : {size_t(0), size_t(5), size_t(8), size_t(9), size_t(16), 999 - from})
            EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, long_.data() + from, int64_t(n)), ComputeCRC(long_.data() + from, n)) << from << " " << n;
    EXPECT_EQ(UpdateCRC32(0x12345678u, "x", 0), 0x12345678u);
    EXPECT_EQ(UpdateCRC32(0x12345678u, "x", -3), 0x12345678u);
    EXPECT_EQ(UpdateCRC32(0x12345678u, nullptr, 9), 0x12345678u);
}

TEST(CryptBits, RandomXorBufferWalk) {
    uint8_t buf[2] = {0, 0};
    // seed 0 -> 1 (top byte 0) -> 134775814 (top byte 8).
    EXPECT_EQ(RandomXorBuffer(0, buf, 2), 134775814u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 8);
    uint8_t one[1] = {0xFF};
    // The input byte joins the seed before the multiplication, so 0xFF becomes the factor; a zero
    // byte at seed 0 leaves just the added 1.
    EXPECT_EQ(RandomXorBuffer(0, one, 1), 0xFFu * 134775813u + 1u);
}

}  // namespace

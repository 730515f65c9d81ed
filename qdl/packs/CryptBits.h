#pragma once
// Bit and byte helpers of the cipher framework, also borrowed by the texture code and the
// utility routines.

#include <cstddef>
#include <cstdint>

// n is taken modulo 32.
uint32_t RotateLeft32(uint32_t x, int n);
uint32_t RotateRight32(uint32_t x, int n);
uint32_t SwapBytes32(uint32_t x);
// source and dest may be the same array.
void SwapBytes32Array(const uint32_t* source, uint32_t* dest, size_t count);
// Index of the lowest set bit; 0 for 0.
int LowestSetBit(uint32_t x);
// Index of the highest set bit of x or 1: 0 for both 0 and 1.
int HighestSetBit(uint32_t x);
// dest[i] := a[i] xor b[i]; dest may be a or b.
void XorBuffers(const void* a, const void* b, size_t count, void* dest);
// 0 when equal, else the difference of the first unequal bytes (a - b).
int CompareBlocks(const void* a, const void* b, size_t count);
// The table-driven register update of the reflected CRC-32 (polynomial 0xEDB88320) with no
// inversion at either end; the register comes back unchanged for nil data or length <= 0.
uint32_t UpdateCRC32(uint32_t crc, const void* data, int64_t length);
// Replaces each byte by the top byte of a linear congruential walk that the byte itself
// steers; returns the final seed. Used to scramble state that must not stay readable.
uint32_t RandomXorBuffer(uint32_t seed, void* buffer, int64_t length);
// Milliseconds of the local day xor both halves of the monotonic counter.
uint32_t TimeSeed();
// Zeroes a block in a way the optimiser may not drop (keys and digests).
void WipeBytes(void* buffer, size_t count);

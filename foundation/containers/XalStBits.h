#pragma once
// Bit sets with bit-field writing, the bits-needed and power-of-two tables, and small
// helpers on 32-bit sets.

#include <cstdint>
#include <vector>

#include "foundation/containers/NewList.h"

// A bit set that grows as bits are written past its end.
class TXalStBits {
public:
    explicit TXalStBits(int size = 0) { SetSize(size); }

    int GetSize() const { return FSize; }
    void SetSize(int n);
    bool Bit(int i) const { return i < FSize && ((FWords[size_t(i) >> 6] >> (i & 63)) & 1u); }
    void SetBit(int i, bool on);
    void Clear();

    // Bits needed to write the values 0 to n-1: 1 when n < 2, else log2 n rounded up.
    static int BitsFor(uint32_t n);
    // Bit position+i of the set takes bit i of value, for i from 0 to count-1.
    static void WriteBits(TXalStBits& set, int position, uint32_t value, int count);
    // The 8 low bits of value, bit 0 first; answers 8.
    static int WriteByte(TXalStBits& set, int position, uint32_t value);
    // The count bits from position, bit 0 first.
    static uint32_t ReadBits(const TXalStBits& set, int position, int count);

private:
    std::vector<uint64_t> FWords;
    int FSize = 0;
};

inline bool BitOf(uint32_t value, int n) { return (value >> n) & 1u; }
inline void ClearBitSet(uint32_t& set) { set = 0; }
// Bit n mod 32 of word n div 32, n from 0 to 255.
inline void IncludeBit(uint32_t words[8], int n) { words[n >> 5] |= 1u << (n & 31); }

// The powers of two 1 to 2^30 (index k holds 2^k). The newest instance is the global one.
class TTablePuissance2 : public TIntegerList {
    XAL_CLASS(TTablePuissance2, TIntegerList)
public:
    TTablePuissance2();
    ~TTablePuissance2() override;
    static TTablePuissance2* Instance();
};

// Bits needed for 0 to 255 distinct values. The newest instance is the global one.
class TIntegerToNbBitsTable {
public:
    TIntegerToNbBitsTable();
    ~TIntegerToNbBitsTable();
    TIntegerToNbBitsTable(const TIntegerToNbBitsTable&) = delete;
    TIntegerToNbBitsTable& operator=(const TIntegerToNbBitsTable&) = delete;

    // n from 0 to 255.
    int GetBits(int n) const { return FBits[n]; }
    static TIntegerToNbBitsTable* Instance();

private:
    int FBits[256];
};

/*
 * Keeps a growing bit set in 64-bit words, with bit i at position i mod 64 of word i div 64, and
 * stores integers in it low bit first. Writing past the end grows the set, while reading there
 * gives 0. The two lookup tables register themselves as global on construction, and a destroyed
 * table withdraws only if it is still the registered one.
 */
#include "foundation/containers/XalStBits.h"

XAL_IMPLEMENT_CLASS(TTablePuissance2)

namespace {
TTablePuissance2* gTablePuissance2 = nullptr;
TIntegerToNbBitsTable* gNbBitsTable = nullptr;
}  // namespace

// ---- TXalStBits ----

void TXalStBits::SetSize(int n) {
    if (n < 0) n = 0;
    FWords.resize((size_t(n) + 63) / 64, 0);
    // Bits beyond a shrunk size must read as clear if the set grows again.
    if (n < FSize && (n & 63)) FWords[size_t(n) >> 6] &= (uint64_t(1) << (n & 63)) - 1;
    FSize = n;
}

void TXalStBits::SetBit(int i, bool on) {
    if (i < 0) return;
    if (i >= FSize) SetSize(i + 1);
    const uint64_t m = uint64_t(1) << (i & 63);
    if (on) FWords[size_t(i) >> 6] |= m;
    else FWords[size_t(i) >> 6] &= ~m;
}

void TXalStBits::Clear() {
    for (uint64_t& w : FWords) w = 0;
}

// Counts the binary digits of n-1, the largest value to write: n = 5 leaves v = 4, so 3 bits,
// while n = 4 leaves 3, so 2.
int TXalStBits::BitsFor(uint32_t n) {
    if (n < 2) return 1;
    int bits = 0;
    for (uint64_t v = uint64_t(n) - 1; v; v >>= 1) ++bits;
    return bits;
}

void TXalStBits::WriteBits(TXalStBits& set, int position, uint32_t value, int count) {
    // Grows once for the whole field instead of bit by bit in SetBit.
    if (position + count > set.FSize) set.SetSize(position + count);
    for (int i = 0; i < count; ++i) set.SetBit(position + i, (value >> i) & 1u);
}

int TXalStBits::WriteByte(TXalStBits& set, int position, uint32_t value) {
    WriteBits(set, position, value & 0xFFu, 8);
    return 8;
}

uint32_t TXalStBits::ReadBits(const TXalStBits& set, int position, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        if (set.Bit(position + i)) v |= 1u << i;
    return v;
}

// ---- tables ----

TTablePuissance2::TTablePuissance2() {
    gTablePuissance2 = this;
    // Stops at 30 because 2^31 does not fit in an int32_t.
    for (int k = 0; k <= 30; ++k) Add(int32_t(1) << k);
}

TTablePuissance2::~TTablePuissance2() {
    if (gTablePuissance2 == this) gTablePuissance2 = nullptr;
}

TTablePuissance2* TTablePuissance2::Instance() { return gTablePuissance2; }

TIntegerToNbBitsTable::TIntegerToNbBitsTable() {
    gNbBitsTable = this;
    for (int i = 0; i < 256; ++i) FBits[i] = TXalStBits::BitsFor(uint32_t(i));
}

TIntegerToNbBitsTable::~TIntegerToNbBitsTable() {
    if (gNbBitsTable == this) gNbBitsTable = nullptr;
}

TIntegerToNbBitsTable* TIntegerToNbBitsTable::Instance() { return gNbBitsTable; }

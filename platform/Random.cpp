#include "platform/Random.h"

namespace {
TXalRandomGenerator gBuiltIn;
TXalRandomGenerator* gCurrent = &gBuiltIn;
}  // namespace

int32_t TXalRandomGenerator::Next(int32_t range) {
    // The classic 32-bit linear congruence; the high bits scale onto the range.
    FSeed = FSeed * 134775813u + 1u;
    if (range <= 0) return 0;
    return int32_t((uint64_t(FSeed) * uint64_t(range)) >> 32);
}

TXalRandomGenerator& XalRandomGenerator() { return *gCurrent; }

TXalRandomGenerator* SetXalRandomGenerator(TXalRandomGenerator* g) {
    TXalRandomGenerator* old = gCurrent;
    gCurrent = g ? g : &gBuiltIn;
    return old == &gBuiltIn ? nullptr : old;
}

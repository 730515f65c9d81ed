/*
 * Keeps two independent generator slots, each with a built-in default, in one state built on first
 * use. The setters swap a slot's pointer and never delete what a caller installed, so that object
 * must outlive its stay in the slot.
 */
#include "platform/Random.h"

namespace {
struct TRandomState {
    TXalRandomGenerator BuiltIn;
    TXalRandomGenerator* Current = &BuiltIn;
    TXalRandomGenerator VisualBuiltIn;
    TXalRandomGenerator* Visual = &VisualBuiltIn;
};

TRandomState& State() {
    static TRandomState state;
    return state;
}

TXalRandomGenerator* Install(TXalRandomGenerator*& slot, TXalRandomGenerator& builtIn, TXalRandomGenerator* g) {
    TXalRandomGenerator* old = slot;
    slot = g ? g : &builtIn;
    // Null stands for the built-in one, so handing the result back to the setter restores the
    // earlier state.
    return old == &builtIn ? nullptr : old;
}
}  // namespace

int32_t TXalRandomGenerator::Next(int32_t range) {
    // The classic 32-bit linear congruence; the high bits scale onto the range.
    FSeed = FSeed * 134775813u + 1u;
    // The seed has already moved on, so an empty range still uses up one draw.
    if (range <= 0) return 0;
    // With FSeed at 0x80000000 and a range of 6 this gives 3.
    return int32_t((uint64_t(FSeed) * uint64_t(range)) >> 32);
}

TXalRandomGenerator& XalRandomGenerator() { return *State().Current; }

TXalRandomGenerator* SetXalRandomGenerator(TXalRandomGenerator* g) {
    return Install(State().Current, State().BuiltIn, g);
}

TXalRandomGenerator& XalVisualRandomGenerator() { return *State().Visual; }

TXalRandomGenerator* SetXalVisualRandomGenerator(TXalRandomGenerator* g) {
    return Install(State().Visual, State().VisualBuiltIn, g);
}

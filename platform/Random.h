#pragma once
// The program's random generators. What the match decides draws from the simulation's one
// (XalRandom), so that a seed replays a run; what is only seen or heard (particles, crowds, light
// flicker, decals, sound variants, visibility re-test times) draws from the presentation's own
// (XalVisualRandom), so that a match plays alike whether or not, and however much, it is drawn.
// Tests install their own generators.

#include <cstdint>

class TXalRandomGenerator {
public:
    virtual ~TXalRandomGenerator() = default;
    virtual void Seed(uint32_t seed) { FSeed = seed; }
    // An integer in 0 … range − 1 (0 when range ≤ 0).
    virtual int32_t Next(int32_t range);
    uint32_t GetSeed() const { return FSeed; }

protected:
    uint32_t FSeed = 0;
};

TXalRandomGenerator& XalRandomGenerator();
// Installs `g` (nil restores the built-in one); returns the generator it replaces (nil for the
// built-in one).
TXalRandomGenerator* SetXalRandomGenerator(TXalRandomGenerator* g);
TXalRandomGenerator& XalVisualRandomGenerator();
TXalRandomGenerator* SetXalVisualRandomGenerator(TXalRandomGenerator* g);

inline int32_t XalRandom(int32_t range) { return XalRandomGenerator().Next(range); }
inline int32_t XalVisualRandom(int32_t range) { return XalVisualRandomGenerator().Next(range); }
// Seeds both: a seed replays what is drawn too.
inline void XalRandomize(uint32_t seed) {
    XalRandomGenerator().Seed(seed);
    XalVisualRandomGenerator().Seed(seed);
}

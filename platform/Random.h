#pragma once
// The program's one random generator. Everything random in the game draws from it so that a
// seed replays a run; tests install their own generator.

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
// Installs `g` (nil restores the built-in one); returns the generator it replaces.
TXalRandomGenerator* SetXalRandomGenerator(TXalRandomGenerator* g);

inline int32_t XalRandom(int32_t range) { return XalRandomGenerator().Next(range); }
inline void XalRandomize(uint32_t seed) { XalRandomGenerator().Seed(seed); }

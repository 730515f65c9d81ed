#pragma once
// The shared state of effects, orders and rules, in one place.

struct TEffectsContext {
    TEffectsContext();
    ~TEffectsContext();
};

TEffectsContext& EffectsContext();

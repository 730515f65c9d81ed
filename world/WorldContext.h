#pragma once
// The shared state of the game world, its floors, mobiles, orders and path finding, in one place.

struct TWorldContext {
    TWorldContext();
    ~TWorldContext();
};

TWorldContext& WorldContext();

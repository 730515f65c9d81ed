#pragma once
// The shared state of the game world, its floors, mobiles, orders and path finding, in one place.

// Path finding: cells, evaluators, searches and the path controller.
#include "world/path/PathContext.h"

struct TWorldContext {
    TWorldContext();
    ~TWorldContext();

    // Path finding.
    TPathContext Path;
};

TWorldContext& WorldContext();

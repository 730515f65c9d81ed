#pragma once
// The shared state of network play, in one place.

class TGameNetApplicationManager;

struct TSessionContext {
    // The one session manager while it lives (set by its creation, cleared by its kill).
    TGameNetApplicationManager* Manager = nullptr;
};

TSessionContext& SessionContext();

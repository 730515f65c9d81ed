/*
 * Creates the fixed set of operation counters and finds them by name. The manager puts itself in a
 * global slot when constructed, and the last one constructed holds it.
 */
#include "foundation/services/XalOperationCounterManager.h"

namespace {
TXalOperationCounterManager* gManager = nullptr;
}  // namespace

TXalOperationCounterManager* XalOperationCounterManager() { return gManager; }

TXalOperationCounterManager::TXalOperationCounterManager() {
    gManager = this;
    RegisterCounters();
}

TXalOperationCounterManager::~TXalOperationCounterManager() {
    // Destroying an older manager leaves a newer one's slot alone.
    if (gManager == this) gManager = nullptr;
}

void TXalOperationCounterManager::RegisterCounters() {
    static const char* const kNames[] = {"FL Add",      "FL Next",     "FL Start",    "XalObj Create", "XalObj Free",
                                         "Node Create", "Node Insert", "Profile Actv", "Draw Primitive"};
    for (const char* n : kNames) FCounters.push_back(std::make_unique<TXalOperationCounter>(n));
}

// Names match exactly, case included. The pointer belongs to the manager and must not outlive it.
TXalOperationCounter* TXalOperationCounterManager::Find(const std::string& name) const {
    for (const auto& c : FCounters)
        if (c->GetName() == name) return c.get();
    return nullptr;
}

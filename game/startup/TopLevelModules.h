#pragma once
// The program's top-level modules, in run order. Each module's subsystem fills its slot; an
// empty slot is listed in the developer messages when the root is built.

#include <array>

class TXalCluster;

struct TTopLevelModule {
    int Slot;
    const char* ClassName;
    const char* Role;
    // Nil while the slot is empty.
    TXalCluster* (*Create)();
};

inline constexpr int kTopLevelModuleCount = 25;
const std::array<TTopLevelModule, kTopLevelModuleCount>& TopLevelModules();

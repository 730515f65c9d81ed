#pragma once
// A library that needs something only a library above it can give declares it in one import
// table of its own (a struct of function pointers and interfaces). A default-made table is the
// table's null implementation: every empty slot gives the neutral answer its comment names.
// The program fills the tables in one place; start-up and the tests list their slots with this.

#include <string>
#include <vector>

struct TImportSlot {
    const char* Table;  // "TEffectsImports"
    const char* Name;   // "GameMode", "TargetParam.SetHitPoints"
    bool Filled;

    std::string FullName() const { return std::string(Table) + "." + Name; }
};

using TImportSlots = std::vector<TImportSlot>;

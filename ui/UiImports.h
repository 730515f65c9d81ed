#pragma once
// What the in-game interface and input ask of the libraries above them (the editor, the game),
// and the picking layer's one answer the controls read. Every empty slot gives the answer of a
// program without them. The program fills the table at start-up
// (game/startup/LibraryImports.cpp); tests set a slot they observe.

#include <functional>
#include <string>
#include <vector>

#include "foundation/services/ImportTable.h"

namespace platform::forms {
class TForm;
}

struct TUiImports {
    // What the game tells of itself after each frame of an input script with events (the
    // camera, the selection, the cursor); nil tells nothing.
    std::function<std::string()> DescribeForInputScript;
    // The windows an input script's form commands may click, shown ones first; nil: none.
    std::function<std::vector<platform::forms::TForm*>()> FormsForInputScript;
    // Whether the picking layer took the ground point under the mouse from a dynamic land
    // position (the minimap): the mouse is then on the land though over the interface. Nil:
    // never.
    bool (*PickOnDynamicLandPosition)() = nullptr;
};

// The table in the interface's context.
TUiImports& UiImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots UiImportSlots();

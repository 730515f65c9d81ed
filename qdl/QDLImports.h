#pragma once
// What the data language asks of the libraries above it: the loading of the resources of a
// later subsystem (the textures), and the short tasks that keep a long load responsive. Every
// empty slot gives the answer of a program without them: a texture resource only checks that
// its file is there, and nothing runs between file reads.
//
// The program fills the table at start-up (game/startup/LibraryImports.cpp).

#include <functional>

#include "foundation/services/ImportTable.h"

class TXalRessource;

// How a kind of resource loads and pre-loads.
struct TRessourceHandlers {
    std::function<void(TXalRessource&)> Load;
    std::function<void(TXalRessource&)> PreLoad;  // empty: PreLoad does Load
};

struct TQDLImports {
    // The texture resources' loading (empty: the file is looked for and its size kept).
    TRessourceHandlers TextureRessource;
    // Run once after each file opened, never from inside itself (nil: nothing runs).
    void (*UltraRapidTasks)() = nullptr;
};

TQDLImports& QDLImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots QDLImportSlots();

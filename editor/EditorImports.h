#pragma once
// What the tournament editor asks of the program: the network session its "Réseau" tab drives,
// and the port it proposes. Every empty slot gives the answer of a program without network play
// (the tab says there is no session; the window's own default port). The program fills the
// table at start-up (game/startup/LibraryImports.cpp); tests set a slot they observe.

#include <cstdint>
#include <functional>

#include "foundation/services/ImportTable.h"

class IITournamentEditorNetwork;

struct TEditorImports {
    // The session the Réseau tab drives (not owned).
    IITournamentEditorNetwork* Network = nullptr;
    // The port it proposes (the network configuration's; 0: the window's own default).
    std::function<int32_t()> NetworkPort;
};

TEditorImports& EditorImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots EditorImportSlots();

#pragma once
// What the game world asks of the libraries above it (effects, terrain, units). Every empty slot
// gives the answer of a game without that library.

#include <cstdint>

#include "foundation/services/ImportTable.h"

class IIOrderInterfaceParamServices;
class IIPlancherHelperPoints;
class TAscenseur;
class TBoxTreeNode;
class TEffetContextParam;
class TSuperXalObject;
class TUnitBaliseClick;
class TunitBalise;
enum class TClickEffect : uint8_t;

struct TWorldImports {
    // The context a unit marker makes for an effect it launches (the effects library's; nil:
    // the empty base context).
    TEffetContextParam* (*EffetContextParamFactory)(TunitBalise* source) = nullptr;
    // What order parameter blocks ask of the units' subsystem (nil: the defaults; not owned).
    IIOrderInterfaceParamServices* OrderParamServices = nullptr;
    // The box tree of the current terrain, which picks the rectangle floors (the terrain's; nil,
    // or answering nil: the floors are not pickable).
    TBoxTreeNode* (*CurrentTerrainBoxTree)() = nullptr;
    // Launches a click marker's feedback effect: on `on`'s mobile when given, else on the
    // marker's own position (nil: nothing is launched).
    void (*LaunchMarkerEffect)(TUnitBaliseClick* marker, TunitBalise* on) = nullptr;
    // Launches the type's order effect of `unit` at its place (nil: nothing is launched).
    void (*LaunchOrderEffect)(TunitBalise* unit, TSuperXalObject* effect) = nullptr;
    // The animation machine of a lift a building has just made, bound to the lift and started;
    // the lift owns it (nil: lifts have no machine, and pass units only through their order).
    TSuperXalObject* (*AscenseurMachineFactory)(TAscenseur* lift) = nullptr;
    // The network session's local player id (nil, or 0: no session): the owner of the unit
    // identifiers this machine hands out.
    uint32_t (*LocalPlayerId)() = nullptr;
    // Whether a player id belongs to a player of the network game's current map (nil: none does).
    bool (*IsSessionPlayer)(int64_t playerId) = nullptr;
    // A click effect's launcher, nil when it has none: the units load the click effects, and the
    // click markers ask it for their feedback (nil: no marker shows any).
    TSuperXalObject* (*ClickEffetLauncher)(TClickEffect effect) = nullptr;
    // Helper points looked up in place of the loaded meshes: a parsed model's helper objects, for
    // tests and tools (not owned; not a slot; nil: the meshes of the helpers' names).
    IIPlancherHelperPoints* PlancherHelperPoints = nullptr;
    // What the installer of the cohort's two launches keeps for itself (not owned; not a slot).
    void* HookData = nullptr;
};

// The table in the world's context.
TWorldImports& WorldImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots WorldImportSlots();

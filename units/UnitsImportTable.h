#pragma once
// What the units library asks of the libraries above it (the interface, the sessions, the
// editor, the game). Every empty slot gives the answer of a program without them. The program
// fills the table at start-up (game/startup/LibraryImports.cpp); tests set a slot they observe.
// (units/UnitsImports.h holds the other way round: the units' answers to the lower tables.)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/services/ImportTable.h"

class TMobile;
class TSuperXalObject;
class TunitBalise;

struct TUnitsImports {
    // Binds one unit-creation key (factory, key, name, entry) in the key table (nil: the
    // factories file's entries get no key).
    std::function<void(int, char, const std::string&, int)> BindUnitCreationKey;
    // Loads a folder of saved map objects and appends the live objects rebuilt from it (nil: an
    // include brings in no objects).
    std::function<void(const std::string& folder, std::vector<TSuperXalObject*>& objects)> LoadObjets3DFolder;
    // Loads a folder of effect scripts under a name: an include marker's scripts (nil: an
    // include brings in no scripts).
    std::function<void(const std::string& folder, const std::string& name)> LoadEffetMapFolder;
    // Makes the editor's selection (false) or highlight (true) box as a son of the mobile (nil:
    // a box is a flag alone).
    std::function<TMobile*(TMobile* parent, bool highlight)> MakeEditBox;
    // In a network session: whether this machine hosts and the local player's network id; false
    // without a session (nil: never a session, so records loaded keep their mirror flag).
    std::function<bool(bool& isHost, int64_t& localPlayerID)> NetworkSessionInfo;
    // Makes a decider's output for its unit: a TSuperXalObject answering IIDecisionOutput, owned
    // by the decider (nil: TDecisionOutputUnit).
    std::function<TSuperXalObject*(TunitBalise*)> MakeOutput;
    // Shows the selected unit's debug texts on screen, no lines taking them away (nil: they go
    // to the log alone).
    std::function<void(const std::vector<std::string>& lines)> ShowDebugUnitTexts;
};

// The table in the units' context.
TUnitsImports& UnitsImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots UnitsImportSlots();

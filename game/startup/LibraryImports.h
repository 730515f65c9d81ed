#pragma once
// Every library's import table, filled in one place: what each lower library asks of the ones
// above it. A slot the program cannot fill yet is marked as waiting for the subsystem that will
// fill it; start-up lists every slot still empty, as it lists pending start-up rows.

#include <string>
#include <vector>

class TGameModeServices;
class TGameCameraEnvironment;

struct TImportStatus {
    std::string Name;       // "TEffectsImports.GameMode"
    bool Filled = false;
    int WaitingFor = 0;     // the subsystem that fills it (0: not marked)
    std::string Why;        // what it waits for, when marked
};

// Fills every table with what the program has. Called once the root declares its modules.
void InstallLibraryImports();
// Empties what InstallLibraryImports filled (the root's release).
void UninstallLibraryImports();

// Every slot of every table, in library order.
std::vector<TImportStatus> LibraryImportStatus();
// One line for each empty slot: "Import waiting : T….Slot (subsystem N, name: why)", or
// "Import missing : T….Slot" for an empty slot nobody is marked to fill.
std::vector<std::string> NullImportTexts();
// The waiting marks that name no slot of any table (a slot renamed or removed).
std::vector<std::string> StaleImportMarks();
// Sends those lines as developer messages.
void ReportNullImports();

// The game's own answers behind the tables (alive for the whole run).
TGameModeServices& GameModeServices();
TGameCameraEnvironment& GameCameraEnvironment();

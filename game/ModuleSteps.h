#pragma once
// The ordered work of a start-up module as a table of named steps. A step that a later
// subsystem provides (a singleton, a scene, a file of its classes) has no routine until that
// subsystem fills its row: running the table reports it and goes on, so the log and the
// tests always list what still waits, and nothing stands in for it meanwhile.

#include <span>
#include <string>
#include <vector>

class TXalCluster;

using TModuleStepRoutine = void (*)(TXalCluster& module);

struct TModuleStep {
    const char* Name;       // what the step makes or loads
    int Subsystem;          // the subsystem that provides it
    TModuleStepRoutine Run;  // nil while that subsystem is not in the program
};

// The subsystem's short name ("in-game interface, input and text"); "?" outside 1 to 13.
const char* SubsystemName(int subsystem);

// "Pending step : TXalCluster_Input : TXalKeyHandler (subsystem 10, in-game interface, ...)".
std::string PendingStepText(const char* module, const TModuleStep& step);

// Runs the steps in order; a step without routine is reported in the developer messages.
void RunModuleSteps(TXalCluster& module, std::span<const TModuleStep> steps);

// A module's table, known to the listing below. One static registrar per table.
struct TModuleStepTable {
    const char* Module;
    std::span<const TModuleStep> Steps;
};
class TModuleStepRegistrar {
public:
    TModuleStepRegistrar(const char* module, std::span<const TModuleStep> steps);
};
const std::vector<TModuleStepTable>& ModuleStepTables();
// Every step without routine of every registered table, as PendingStepText writes it, the
// tables in module-name order and each table in its own order.
std::vector<std::string> PendingModuleSteps();

#pragma once
// The ordered work of a start-up module as a table of named steps, and the routines that fill
// them, bound by name.
//
// The module that runs a table names its steps and their order. A step whose work belongs to
// another library carries no routine in the table: that library binds it by name from its own
// registration function, which the root calls, in library order, before the tree is built (a
// plain call rather than a static registrar: a linker drops an unreferenced object file of a
// static library, and its binding with it). A step that nobody filled is reported when its
// table runs and listed in the developer log, so what later subsystems still owe is always in
// view, and nothing stands in for it meanwhile.
//
// How a subsystem fills its steps, e.g. the device wrapper (subsystem 4) filling the step
// "TXalDirectX8Init.MinimizeWindow" that the in-and-out-of-game module names:
//
//     // render/core/RenderCoreSteps.cpp
//     namespace {
//     void MinimizeWindow(TXalCluster&) { if (auto* init = XalDirectX8Init()) init->MinimizeWindow(); }
//     }
//     void RegisterRenderCoreSteps(TModuleStepRegistry& steps) {
//         steps.Bind("TXalDirectX8Init.MinimizeWindow", 4, &MinimizeWindow);
//     }
//
// and one line in the root's list of library registrations (game/startup/LibraryRegistration.cpp).
// tests/example_steps/ is that recipe as a library of its own, built and run by the tests.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TXalCluster;

using TModuleStepRoutine = void (*)(TXalCluster& module);

struct TModuleStep {
    const char* Name;              // what the step makes or loads; the key its routine is bound by
    int Subsystem;                 // the subsystem that provides it
    TModuleStepRoutine Run = nullptr;  // the module's own work; nil when another library binds it
};

// Step name -> routine, filled by each library's registration function.
class TModuleStepRegistry {
public:
    struct TBinding {
        int Subsystem = 0;
        TModuleStepRoutine Run = nullptr;
    };
    // Binds `name` for `subsystem`. Binding the same routine again is harmless; another routine
    // for a bound name means two libraries claim one step: EXalError naming both subsystems.
    // A nil routine would fill nothing while looking bound: EXalError too.
    void Bind(std::string_view name, int subsystem, TModuleStepRoutine routine);
    // nil when the name is not bound.
    const TBinding* Find(std::string_view name) const;
    // The step's own routine, else the bound one, else nil.
    TModuleStepRoutine RoutineOf(const TModuleStep& step) const;
    // Every bound name, in name order.
    std::vector<std::string> Names() const;

private:
    std::map<std::string, TBinding, std::less<>> FBindings;
};

// The program's registry: the application module's; nil while there is none.
TModuleStepRegistry* ProgramSteps();

// The subsystem's short name ("in-game interface, input and text"); "?" outside 1 to 13.
const char* SubsystemName(int subsystem);

// "Pending step : TXalCluster_Input : TXalKeyHandler (subsystem 10, in-game interface, ...)".
std::string PendingStepText(const char* module, const TModuleStep& step);

// Runs the steps in order, each by its routine in `registry` (the program's by default); a step
// without routine is reported in the developer messages.
void RunModuleSteps(TXalCluster& module, std::span<const TModuleStep> steps);
void RunModuleSteps(TXalCluster& module, std::span<const TModuleStep> steps, const TModuleStepRegistry* registry);

// A module's table, known to the listing below. One static registrar per table, in the file of
// the module that runs it: a linker that drops the file drops the module with it, so the
// listing never names a step the program would not run.
struct TModuleStepTable {
    const char* Module;
    std::span<const TModuleStep> Steps;
};
class TModuleStepRegistrar {
public:
    TModuleStepRegistrar(const char* module, std::span<const TModuleStep> steps);
};
const std::vector<TModuleStepTable>& ModuleStepTables();

// Every step of every registered table that has no routine in `registry` (the program's by
// default; nil: none bound), as PendingStepText writes it, the tables in module-name order and
// each table in its own order.
std::vector<std::string> PendingModuleSteps();
std::vector<std::string> PendingModuleSteps(const TModuleStepRegistry* registry);

// Bindings that fill nothing: a name no table names (a misspelt step stays pending
// otherwise), or a binding for another subsystem than the one the table names. One line each.
std::vector<std::string> StepBindingProblems(const TModuleStepRegistry& registry);

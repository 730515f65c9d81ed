/*
 * Runs module start-up steps in table order and reports the ones nobody has filled. Two sources
 * meet here: the tables that static registrars collect, and the registry in which libraries bind
 * routines by step name. A step's own routine comes first, then the bound one, and a step with
 * neither is only reported, so the rest of its table still runs. Bindings must therefore be made
 * before the table that needs them runs.
 */
#include "app/modules/ModuleSteps.h"

#include <algorithm>
#include <cstring>

#include "app/modules/XalCluster.h"
#include "app/modules/XalCluster_Application.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"

namespace {
// A function-local static is built on first use, so registrars in other source files can add
// tables during static initialisation, whatever order they run in.
std::vector<TModuleStepTable>& Tables() {
    static std::vector<TModuleStepTable> tables;
    return tables;
}
}  // namespace

void TModuleStepRegistry::Bind(std::string_view name, int subsystem, TModuleStepRoutine routine) {
    if (!routine)
        throw EXalError("Step [" + std::string(name) + "] bound to no routine by subsystem " +
                        std::to_string(subsystem));
    // The map's transparent comparison lets a string_view be looked up without building a string.
    const auto it = FBindings.find(name);
    if (it == FBindings.end()) {
        FBindings.emplace(std::string(name), TBinding{subsystem, routine});
        return;
    }
    // Both routine and subsystem must match for a repeat to pass; the same routine bound under
    // another subsystem number still throws.
    if (it->second.Run == routine && it->second.Subsystem == subsystem) return;
    throw EXalError("Step [" + std::string(name) + "] bound twice: by subsystem " +
                    std::to_string(it->second.Subsystem) + " and by subsystem " + std::to_string(subsystem));
}

const TModuleStepRegistry::TBinding* TModuleStepRegistry::Find(std::string_view name) const {
    const auto it = FBindings.find(name);
    return it == FBindings.end() ? nullptr : &it->second;
}

TModuleStepRoutine TModuleStepRegistry::RoutineOf(const TModuleStep& step) const {
    if (step.Run) return step.Run;
    const TBinding* b = Find(step.Name);
    return b ? b->Run : nullptr;
}

std::vector<std::string> TModuleStepRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, binding] : FBindings) names.push_back(name);
    return names;
}

// The registry lives inside the application module, so the pointer must not be kept beyond that
// module's life.
TModuleStepRegistry* ProgramSteps() {
    TXalCluster_Application* app = TXalCluster_Application::Global();
    return app ? &app->Steps() : nullptr;
}

const char* SubsystemName(int subsystem) {
    static const char* const kNames[] = {"foundation",
                                         "data language and data files",
                                         "application framework and game shell",
                                         "3D engine core",
                                         "3D scene, camera and meshes",
                                         "terrain and visual-effect rendering",
                                         "game world, movement and path finding",
                                         "effects, orders and rules",
                                         "units, combat and AI",
                                         "in-game interface, input and text",
                                         "sound",
                                         "sessions",
                                         "tournament editor and developer tools"};
    // Numbers start at 1 and the array at 0, so subsystem 10 reads entry 9. The bound 13 must
    // follow the length of the table.
    return subsystem >= 1 && subsystem <= 13 ? kNames[subsystem - 1] : "?";
}

std::string PendingStepText(const char* module, const TModuleStep& step) {
    return std::string("Pending step : ") + module + " : " + step.Name + " (subsystem " +
           std::to_string(step.Subsystem) + ", " + SubsystemName(step.Subsystem) + ")";
}

void RunModuleSteps(TXalCluster& module, std::span<const TModuleStep> steps) {
    RunModuleSteps(module, steps, ProgramSteps());
}

void RunModuleSteps(TXalCluster& module, std::span<const TModuleStep> steps, const TModuleStepRegistry* registry) {
    const std::string name = module.ClassName();
    for (const TModuleStep& step : steps) {
        // The step's own routine needs no registry, so a table of such steps runs even when the
        // registry is nil.
        TModuleStepRoutine run = step.Run;
        if (!run && registry) run = registry->RoutineOf(step);
        if (run) run(module);
        else SendDebugMessage(PendingStepText(name.c_str(), step));
    }
}

TModuleStepRegistrar::TModuleStepRegistrar(const char* module, std::span<const TModuleStep> steps) {
    // Only a view of the steps is stored, so the array and the module name must outlive the
    // registrar; static tables do.
    Tables().push_back({module, steps});
}

const std::vector<TModuleStepTable>& ModuleStepTables() { return Tables(); }

std::vector<std::string> PendingModuleSteps() { return PendingModuleSteps(ProgramSteps()); }

std::vector<std::string> PendingModuleSteps(const TModuleStepRegistry* registry) {
    // Sorts a copy, leaving the registration order intact for ModuleStepTables. The stable sort
    // keeps tables of the same module name in the order they were registered.
    std::vector<TModuleStepTable> tables = Tables();
    std::stable_sort(tables.begin(), tables.end(), [](const TModuleStepTable& a, const TModuleStepTable& b) {
        return std::strcmp(a.Module, b.Module) < 0;
    });
    std::vector<std::string> r;
    for (const TModuleStepTable& t : tables)
        for (const TModuleStep& s : t.Steps)
            if (!s.Run && !(registry && registry->RoutineOf(s))) r.push_back(PendingStepText(t.Module, s));
    return r;
}

std::vector<std::string> StepBindingProblems(const TModuleStepRegistry& registry) {
    std::vector<std::string> problems;
    for (const std::string& name : registry.Names()) {
        // Find cannot give nil here, since the name comes from the registry itself.
        const int bound = registry.Find(name)->Subsystem;
        bool named = false;
        for (const TModuleStepTable& t : Tables())
            for (const TModuleStep& s : t.Steps) {
                // A step with its own routine never uses a binding, so a binding that matches only
                // such steps counts as unnamed.
                if (s.Run || name != s.Name) continue;
                // The search goes on after a match, because several tables may name the step and
                // each wrong subsystem gets its own line.
                named = true;
                if (s.Subsystem != bound)
                    problems.push_back("Step [" + name + "] of " + t.Module + " belongs to subsystem " +
                                       std::to_string(s.Subsystem) + " but subsystem " + std::to_string(bound) +
                                       " binds it");
            }
        if (!named) problems.push_back("Step [" + name + "] is bound by subsystem " + std::to_string(bound) +
                                       " but no module names it");
    }
    return problems;
}

/*
 * Keeps a registry of the step tables of start-up modules, runs a table in order and lists the
 * steps still without a routine. Static registrars fill the registry; running a table does not
 * consult it, so a table can be run without being registered, but its pending steps then stay out
 * of the listing.
 */
#include "game/ModuleSteps.h"

#include <algorithm>
#include <cstring>

#include "app/XalCluster.h"
#include "foundation/services/XalLogger.h"

namespace {
std::vector<TModuleStepTable>& Tables() {
    // Built on first use, because registrars in other source files may run before this file's own
    // statics would be initialised.
    static std::vector<TModuleStepTable> tables;
    return tables;
}
}  // namespace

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
    // Subsystems count from 1: 10 reads kNames[9], while 0 and 14 give "?". The bound 13 must
    // follow the array's length.
    return subsystem >= 1 && subsystem <= 13 ? kNames[subsystem - 1] : "?";
}

std::string PendingStepText(const char* module, const TModuleStep& step) {
    return std::string("Pending step : ") + module + " : " + step.Name + " (subsystem " + std::to_string(step.Subsystem) +
           ", " + SubsystemName(step.Subsystem) + ")";
}

void RunModuleSteps(TXalCluster& module, std::span<const TModuleStep> steps) {
    const std::string name = module.ClassName();
    for (const TModuleStep& step : steps) {
        if (step.Run) step.Run(module);
        else SendDebugMessage(PendingStepText(name.c_str(), step));
    }
}

TModuleStepRegistrar::TModuleStepRegistrar(const char* module, std::span<const TModuleStep> steps) {
    // Only the name pointer and the span are stored, so both the text and the steps must outlive
    // the registry.
    Tables().push_back({module, steps});
}

const std::vector<TModuleStepTable>& ModuleStepTables() { return Tables(); }

std::vector<std::string> PendingModuleSteps() {
    // Sorting a copy leaves the registry in registration order; the stable sort keeps tables of
    // the same module in that order too.
    std::vector<TModuleStepTable> tables = Tables();
    std::stable_sort(tables.begin(), tables.end(),
                     [](const TModuleStepTable& a, const TModuleStepTable& b) { return std::strcmp(a.Module, b.Module) < 0; });
    std::vector<std::string> r;
    for (const TModuleStepTable& t : tables)
        for (const TModuleStep& s : t.Steps)
            if (!s.Run) r.push_back(PendingStepText(t.Module, s));
    return r;
}

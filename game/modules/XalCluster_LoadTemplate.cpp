/*
 * Runs the template step on Initialise, which reads the template files and those in sub-folders
 * through LoadQDLMasks, and keeps the registered module in a file-level pointer until it is
 * released.
 */
#include "game/modules/XalCluster_LoadTemplate.h"

#include "app/modules/ModuleSteps.h"
#include "game/modules/XalCluster_LoadQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadTemplate)

namespace {
TXalCluster_LoadTemplate* gLoadTemplate = nullptr;

// No list is passed, so what is read is not collected and ReleaseResources frees none of it.
void LoadTemplates(TXalCluster&) { LoadQDLMasks({{"", {"DataLight\\Template\\*.qdlNoZZGEN"}, true}}); }

const TModuleStep kSteps[] = {
    {"DataLight\\Template\\*.qdlNoZZGEN outside any namespace, with sub-folders", 3, &LoadTemplates},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_LoadTemplate", kSteps};
}  // namespace

void TXalCluster_LoadTemplate::RegisterVarGlobal() { gLoadTemplate = this; }

void TXalCluster_LoadTemplate::ReleaseResources() {
    if (gLoadTemplate == this) gLoadTemplate = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_LoadTemplate* TXalCluster_LoadTemplate::Global() { return gLoadTemplate; }

void TXalCluster_LoadTemplate::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

#include "game/modules/XalCluster_DirectX8Init.h"

#include "app/modules/ModuleSteps.h"

XAL_IMPLEMENT_CLASS(TXalCluster_DirectX8Init)

namespace {
const TModuleStep kSteps[] = {
    {"TXalDirectX8Init.CreateWithForm", 4, nullptr},
};
const TModuleStep kShutdownSteps[] = {
    {"TXalDirectX8Init.Release", 4, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_DirectX8Init", kSteps};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_DirectX8Init", kShutdownSteps};
}  // namespace

void TXalCluster_DirectX8Init::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_DirectX8Init::BeforeShutdown() {
    RunModuleSteps(*this, kShutdownSteps);
    inherited::BeforeShutdown();
}

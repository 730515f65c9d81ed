/*
 * Publishes the module in the render scene context and runs one table of device steps after the
 * inherited start and another before the inherited shutdown.
 */
#include "game/modules/XalCluster_DirectX8Init.h"

#include "app/modules/ModuleSteps.h"
#include "render/scene/RenderSceneContext.h"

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

void TXalCluster_DirectX8Init::RegisterVarGlobal() { RenderScene().DirectX8InitModule = this; }

void TXalCluster_DirectX8Init::ReleaseResources() {
    // Cleared only while the slot still holds this instance, so a module registered after it keeps
    // its place.
    if (RenderScene().DirectX8InitModule == this) RenderScene().DirectX8InitModule = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_DirectX8Init* TXalCluster_DirectX8Init::Global() {
    // Unchecked cast: it relies on the slot holding this class alone. Null stays null.
    return static_cast<TXalCluster_DirectX8Init*>(RenderScene().DirectX8InitModule);
}

void TXalCluster_DirectX8Init::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_DirectX8Init::BeforeShutdown() {
    // The device step precedes the inherited shutdown, the reverse of the order in Initialise.
    RunModuleSteps(*this, kShutdownSteps);
    inherited::BeforeShutdown();
}

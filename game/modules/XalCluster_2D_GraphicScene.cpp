/*
 * Runs one table of steps at start and another after shutdown, and keeps a global pointer to the
 * module until its release.
 */
#include "game/modules/XalCluster_2D_GraphicScene.h"

#include "app/modules/ModuleSteps.h"

XAL_IMPLEMENT_CLASS(TXalCluster_2D_GraphicScene)

namespace {
TXalCluster_2D_GraphicScene* g2DGraphicScene = nullptr;

const TModuleStep kSteps[] = {
    {"the 2D interface scene TXalGraphicScene_Interface2D", 10, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_2D_GraphicScene", kSteps};
const TModuleStep kShutdownSteps[] = {
    {"at shutdown, the release of the 2D interface scene", 10, nullptr},
};
// Both tables are registered under the same module name but run apart: kSteps in Initialise, this
// one in AfterShutdown.
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_2D_GraphicScene", kShutdownSteps};
}  // namespace

void TXalCluster_2D_GraphicScene::RegisterVarGlobal() { g2DGraphicScene = this; }

void TXalCluster_2D_GraphicScene::ReleaseResources() {
    if (g2DGraphicScene == this) g2DGraphicScene = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_2D_GraphicScene* TXalCluster_2D_GraphicScene::Global() { return g2DGraphicScene; }

void TXalCluster_2D_GraphicScene::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

void TXalCluster_2D_GraphicScene::AfterShutdown() {
    // The module's own steps go before the inherited call, the mirror of Initialise, where the
    // base goes first.
    RunModuleSteps(*this, kShutdownSteps);
    inherited::AfterShutdown();
}

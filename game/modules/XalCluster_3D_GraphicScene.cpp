/*
 * Runs the three scene steps, the main arena ahead of its reflection and the shadow scene, and
 * keeps a global pointer to the module until its release.
 */
#include "game/modules/XalCluster_3D_GraphicScene.h"

#include "app/modules/ModuleSteps.h"

XAL_IMPLEMENT_CLASS(TXalCluster_3D_GraphicScene)

namespace {
TXalCluster_3D_GraphicScene* g3DGraphicScene = nullptr;

const TModuleStep kSteps[] = {
    {"the main arena scene TXalGraphicScene_3D_PrincipaleTournament", 5, nullptr},
    {"the reflection scene TXalGraphicScene_3D_RefletTournament", 6, nullptr},
    {"the shadow scene TXalGraphicScene3D_ForShadow", 6, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_3D_GraphicScene", kSteps};
}  // namespace

void TXalCluster_3D_GraphicScene::RegisterVarGlobal() { g3DGraphicScene = this; }

void TXalCluster_3D_GraphicScene::ReleaseResources() {
    // Cleared just when it still points here, so a module registered later stays reachable.
    if (g3DGraphicScene == this) g3DGraphicScene = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_3D_GraphicScene* TXalCluster_3D_GraphicScene::Global() { return g3DGraphicScene; }

void TXalCluster_3D_GraphicScene::Initialise() {
    // The inherited part comes first, so the scene steps run on a module whose base is already
    // initialised.
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

#include "render/scene/RenderSceneSteps.h"

#include "app/modules/ModuleSteps.h"
#include "render/scene/frame/CalqueIMContainer.h"

namespace {

// The loading screen draws one frame at once, outside the main loop.
void DrawOneFrame(TXalCluster&) {
    if (TCalqueIMContainerCommon* c = CurrentCalqueIMContainer()) c->DrawFrame();
}

}  // namespace

// The mesh steps join here as their objects are built; the game keeps only their order.
void RegisterRenderSceneSteps(TModuleStepRegistry& steps) {
    // Scenes: the frame.
    steps.Bind("TCalqueIMContainer.DrawFrame, one frame at once", 5, &DrawOneFrame);
}

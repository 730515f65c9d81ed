#include "render/scene/RenderSceneSteps.h"

#include "app/modules/ModuleSteps.h"

// The mesh steps join here as their objects are built; the game keeps only their order.
void RegisterRenderSceneSteps(TModuleStepRegistry& steps) { (void)steps; }

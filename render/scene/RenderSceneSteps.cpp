#include "render/scene/RenderSceneSteps.h"

#include "app/modules/ModuleSteps.h"
// The arena scene and its services (3D base, caches, lights).
#include "render/scene/arena/Base3DSteps.h"

// The mesh steps join here as their objects are built; the game keeps only their order.
void RegisterRenderSceneSteps(TModuleStepRegistry& steps) {
    (void)steps;
    // The arena scene and its services (3D base, caches, lights).
    RegisterArenaSteps(steps);
}

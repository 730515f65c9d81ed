#include "render/world/RenderWorldSteps.h"

#include "app/modules/ModuleSteps.h"

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterRenderWorldSteps(TModuleStepRegistry& steps) {
    (void)steps;
}

#include "render/world/RenderWorldSteps.h"

#include "app/modules/ModuleSteps.h"

// The library binds its own rows here; the game keeps only their order.
void RegisterRenderWorldSteps(TModuleStepRegistry& steps) {
    (void)steps;
}

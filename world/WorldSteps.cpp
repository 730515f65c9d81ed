#include "world/WorldSteps.h"

#include "app/modules/ModuleSteps.h"

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterWorldSteps(TModuleStepRegistry& steps) {
    (void)steps;
}

#include "effects/EffectsSteps.h"

#include "app/modules/ModuleSteps.h"

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterEffectsSteps(TModuleStepRegistry& steps) {
    (void)steps;
}

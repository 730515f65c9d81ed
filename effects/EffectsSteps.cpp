#include "effects/EffectsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"

namespace {
// launchers group
void CreateTheEffectLaunchers(TXalCluster&) {
    InstallEffetContextParamKardun();
    CreateEffectLaunchers();
}
}  // namespace

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterEffectsSteps(TModuleStepRegistry& steps) {
    // launchers group
    steps.Bind("the effect launchers", 8, &CreateTheEffectLaunchers);
}

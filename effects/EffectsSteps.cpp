#include "effects/EffectsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
// effect lists group
#include "effects/targets/CibleInfo.h"

namespace {
// launchers group
void CreateTheEffectLaunchers(TXalCluster&) {
    InstallEffetContextParamKardun();
    CreateEffectLaunchers();
    // effect lists group: the projectile launcher comes last of the launchers
    CreateCibleInfoLauncher();
}
}  // namespace

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterEffectsSteps(TModuleStepRegistry& steps) {
    // launchers group
    steps.Bind("the effect launchers", 8, &CreateTheEffectLaunchers);
}

#include "effects/EffectsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
// effect lists group
#include "effects/targets/CibleInfo.h"
#include "effects/rules/GameModeRules.h"
#include "effects/stats/GameStatistique.h"

namespace {
// launchers group
void CreateTheEffectLaunchers(TXalCluster&) {
    InstallEffetContextParamKardun();
    CreateEffectLaunchers();
    // effect lists group: the projectile launcher comes last of the launchers
    CreateCibleInfoLauncher();
    // The script functions are there before any effect can name one.
    RegisterGameModeScriptFonctions();
}
void LoadTheGameStatistics(TXalCluster&) { LoadGameStatistique(); }
}  // namespace

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterEffectsSteps(TModuleStepRegistry& steps) {
    // launchers group
    steps.Bind("the effect launchers", 8, &CreateTheEffectLaunchers);
    steps.Bind("GameStat.qdl through the game-statistics reader, in namespace GAMESTAT", 8, &LoadTheGameStatistics);
}

#include "effects/EffectsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/targets/CibleInfo.h"
#include "effects/rules/GameModeRules.h"
#include "effects/stats/GameStatistique.h"

namespace {
void CreateTheEffectLaunchers(TXalCluster&) {
    CreateEffectLaunchers();
    // The projectile launcher comes last of the launchers
    CreateCibleInfoLauncher();
    // The script functions are there before any effect can name one.
    RegisterGameModeScriptFonctions();
}
void LoadTheGameStatistics(TXalCluster&) { LoadGameStatistique(); }
// On: the effects free what they kill, except around whole-namespace unloads.
void KillAndFreeSwitch(TXalCluster&) {
    if (!EffectsContext().KillAndXalFree) XalNew<TKillAndXalFreeComportement>();
}
}  // namespace

// The library binds its own rows here; the game keeps only their order.
void RegisterEffectsSteps(TModuleStepRegistry& steps) {
    steps.Bind("the effect launchers", 8, &CreateTheEffectLaunchers);
    steps.Bind("GameStat.qdl through the game-statistics reader, in namespace GAMESTAT", 8, &LoadTheGameStatistics);
    steps.Bind("the kill-and-free behaviour switch TKillAndXalFreeComportement", 8, &KillAndFreeSwitch);
}

#include "app/AppSteps.h"

#include "app/forms/fmVeryFirstWindow.h"
#include "app/modules/ModuleSteps.h"
#include "app/settings/DiversMetaData.h"

namespace {
void LoadTheDiversMetaData(TXalCluster&) { LoadDiversMetaData(); }

// The game's own windows are up by now; without a start window the splash would stay up for
// the whole game.
void CloseSplash(TXalCluster&) { ReleaseSplash(); }
}  // namespace

void RegisterAppSteps(TModuleStepRegistry& steps) {
    steps.Bind("LoadDiversMetaData", 3, &LoadTheDiversMetaData);
    steps.Bind("close and free the splash window", 3, &CloseSplash);
}

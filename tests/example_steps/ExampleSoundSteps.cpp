#include "ExampleSoundSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "foundation/services/XalLogger.h"

namespace {
// The sound library would create its stream cache here.
void CreateSoundStreamCache(TXalCluster& module) {
    SendDebugMessage("Sound stream cache : 4096 KB for " + module.ClassName());
}
}  // namespace

void RegisterExampleSoundSteps(TModuleStepRegistry& steps) {
    // The name as the module's table writes it, and the subsystem the table gives it.
    steps.Bind("the sound-stream cache TSoundStreamManagor with 4096 KB", 11, &CreateSoundStreamCache);
}

#include "sound/SoundSteps.h"

#include "app/modules/ModuleSteps.h"
#include "sound/SoundClasses.h"
#include "sound/SoundContext.h"
#include "sound/controler/SoundControler.h"

namespace {
void CreateTheDirectSoundLists(TXalCluster&) { CreateDirectSoundLists(); }
void RegisterTheSoundEngineConfiguration(TXalCluster&) { RegisterSoundClasses(); }
// Headless the game has no window: the output does not need one.
void CreateTheSoundControler(TXalCluster&) {
    if (!TSoundControler::Global()) TSoundControler::Create(nullptr);
}
}  // namespace

void RegisterSoundSteps(TModuleStepRegistry& steps) {
    steps.Bind("the two global lists of the DirectSound layer", 11, &CreateTheDirectSoundLists);
    steps.Bind("TSoundEngineConfiguration registered for QDL", 11, &RegisterTheSoundEngineConfiguration);
    steps.Bind("the sound controller TSoundControler on the application's window", 11, &CreateTheSoundControler);
}

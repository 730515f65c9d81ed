#include "sound/SoundSteps.h"

#include "app/modules/ModuleSteps.h"
#include "sound/SoundClasses.h"
#include "sound/SoundContext.h"
#include "sound/controler/SoundControler.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"

namespace {
void CreateTheDirectSoundLists(TXalCluster&) { CreateDirectSoundLists(); }
void RegisterTheSoundEngineConfiguration(TXalCluster&) { RegisterSoundClasses(); }
// Headless the game has no window: the output does not need one.
void CreateTheSoundControler(TXalCluster&) {
    if (!TSoundControler::Global()) TSoundControler::Create(nullptr);
}
void CreateTheSoundStreamCache(TXalCluster&) {
    if (!TSoundStreamManagor::Global()) TSoundStreamManagor::Create(4096);
}
void CreateTheWavInfoLoader(TXalCluster&) {
    if (!TXalFileLoaderWavInfo::Global()) XalNew<TXalFileLoaderWavInfo>();
}
}  // namespace

void RegisterSoundSteps(TModuleStepRegistry& steps) {
    steps.Bind("the two global lists of the DirectSound layer", 11, &CreateTheDirectSoundLists);
    steps.Bind("TSoundEngineConfiguration registered for QDL", 11, &RegisterTheSoundEngineConfiguration);
    steps.Bind("the sound controller TSoundControler on the application's window", 11, &CreateTheSoundControler);
    steps.Bind("the sound-stream cache TSoundStreamManagor with 4096 KB", 11, &CreateTheSoundStreamCache);
    steps.Bind("the WAV-information loader kind TXalFileLoaderWavInfo, when none exists", 11,
               &CreateTheWavInfoLoader);
}

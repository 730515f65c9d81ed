/*
 * Hands the sound start-up table to the step runner once the base class has initialised, and
 * publishes the module through a file-local pointer; all five entries of the table carry a null
 * function.
 */
#include "game/modules/XalCluster_Son.h"

#include "app/modules/ModuleSteps.h"
#include "sound/controler/SoundControler.h"

XAL_IMPLEMENT_CLASS(TXalCluster_Son)

namespace {
TXalCluster_Son* gSon = nullptr;

const TModuleStep kSteps[] = {
    {"the two global lists of the DirectSound layer", 11, nullptr},
    {"TSoundEngineConfiguration registered for QDL", 11, nullptr},
    {"the sound controller TSoundControler on the application's window", 11, nullptr},
    {"the sound-stream cache TSoundStreamManagor with 4096 KB", 11, nullptr},
    {"the WAV-information loader kind TXalFileLoaderWavInfo, when none exists", 11, nullptr},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_Son", kSteps};
}  // namespace

void TXalCluster_Son::RegisterVarGlobal() { gSon = this; }

void TXalCluster_Son::ReleaseResources() {
    // The controller saves the user's sound options as it goes: on every way out of the game.
    if (TSoundControler* s = TSoundControler::Global()) XalFree(s);
    // Cleared only when it still points at this object, so that releasing an older instance cannot
    // wipe the pointer of a newer one that registered after it.
    if (gSon == this) gSon = nullptr;
    inherited::ReleaseResources();
}

TXalCluster_Son* TXalCluster_Son::Global() { return gSon; }

void TXalCluster_Son::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

/*
 * Ties the named start-up steps of the sound engine to the routines that carry them out.
 * RegisterSoundSteps only binds them; they run when the registry's user calls them. The controller
 * step reads the capture arguments into the sound context before it creates the controller,
 * because creation opens the capture file, and then points the key-command hooks at the sound
 * settings. The steps for the controller, the stream cache and the WAVE loader create nothing when
 * a global instance already exists.
 */
#include "sound/SoundSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "platform/SystemInfo.h"
#include "ui/keys/KeyCommandHooks.h"
#include "ui/pick/TourInfoPick.h"
#include "sound/SoundClasses.h"
#include "sound/SoundContext.h"
#include "sound/controler/SoundControler.h"
#include "sound/options/OptionSon_Config.h"
#include "sound/stream/SoundStreamManagor.h"
#include "sound/stream/XalWavInfo.h"

namespace {
void CreateTheDirectSoundLists(TXalCluster&) { CreateDirectSoundLists(); }
void RegisterTheSoundEngineConfiguration(TXalCluster&) { RegisterSoundClasses(); }
// The value of "-NAME=VALUE" among the program's arguments (the name in upper case), empty
// without it.
std::string ArgumentValue(const std::string& key) {
    // The first match wins. The key carries its own equals sign, so "-SOUNDCAPTURE=" does not
    // match "-SoundCaptureMB=8", and the strict size test skips an argument with nothing after the
    // sign. Only the name is compared in upper case; the value keeps its case.
    for (const std::string& a : platform::ProcessArguments())
        if (a.size() > key.size() && XalUpperAZ(a.substr(0, key.size())) == key) return a.substr(key.size());
    return {};
}
// "-SoundCaptureMB=N": a whole number of MB from 1, else the default.
uint64_t CaptureLimitArgument() {
    const std::string v = ArgumentValue("-SOUNDCAPTUREMB=");
    uint64_t mb = 0;
    // Nine digits at most keep the product with 1048576 far inside 64 bits. For "12x" the count
    // stops at 12, but digits is then false, so the default is used.
    bool digits = !v.empty() && v.size() <= 9;
    for (char ch : v) {
        digits = digits && ch >= '0' && ch <= '9';
        if (digits) mb = mb * 10 + uint64_t(ch - '0');
    }
    if (!v.empty() && (!digits || mb == 0))
        SendDebugMessage("-SoundCaptureMB=" + v + " is no whole number of MB from 1: " +
                         std::to_string(kSoundCaptureDefaultMB) + " MB");
    return (digits && mb > 0 ? mb : kSoundCaptureDefaultMB) * 1048576;
}
// The volume and interface-mute keys reach the sound settings and the controller.
void FillKeyCommandSoundHooks() {
    TKeyCommandHooks& hooks = KeyCommandHooks();
    // The options are looked up at each call, so the hook keeps no pointer that could go stale.
    // Without them it returns false and leaves volume as it was.
    hooks.GetMasterVolume = [](float& volume) {
        const TOptionSon_Config* options = OptionSonConfig();
        if (options) volume = options->GetVolumeMaster();
        return options != nullptr;
    };
    hooks.SetMasterVolume = [](float volume) {
        if (TOptionSon_Config* options = OptionSonConfig()) options->SetVolumeMaster(volume);
    };
    hooks.MuteInterfaceCanals = [](bool muted) {
        if (TSoundControler* c = TSoundControler::Global()) c->MuteInterfaceCanals(muted);
    };
}
// Headless the game has no window: the output does not need one.
void CreateTheSoundControler(TXalCluster&) {
    // A path already in the context wins over the command line, and its limit is then left alone.
    if (SoundContext().CapturePath.empty()) {
        SoundContext().CapturePath = ArgumentValue("-SOUNDCAPTURE=");
        if (!SoundContext().CapturePath.empty()) SoundContext().CaptureLimitBytes = CaptureLimitArgument();
    }
    if (!TSoundControler::Global()) TSoundControler::Create(nullptr);
    FillKeyCommandSoundHooks();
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

// Distant sounds are measured from the ground the view's centre shows, when it shows a floor.
bool GroundPickedAtScreenCenter(TD3DVector& point) {
    const TTourInfoPick* pick = TTourInfoPick::Global();
    // On false the caller's point is left untouched.
    if (!pick || !pick->GetPlancherAtScreenCenter()) return false;
    point = pick->GetScreenCenterPoint();
    return true;
}

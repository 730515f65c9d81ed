#include "platform/audio/AudioOutput.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/Dialog.h"
#include "platform/audio/AudioMixer.h"

namespace platform {

namespace {
void PullMixedFrames(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<TAudioMixer*>(user);
    mixer->Mix(reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
}
}  // namespace

TAudioOutput::~TAudioOutput() { Close(); }

bool TAudioOutput::Open(TAudioMixer& mixer, std::string& error) {
    Close();
    const char* named = std::getenv("SDL_AUDIODRIVER");
    if ((!named || !*named) && !HasDisplay()) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    FSubsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = int(mixer.OutputRate());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &PullMixedFrames;
    want.userdata = &mixer;
    FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (FDevice == 0) {
        error = SDL_GetError();
        Close();
        return false;
    }
    FMixer = &mixer;
    mixer.SetDrivenByOutput(true);
    SDL_PauseAudioDevice(FDevice, 0);
    return true;
}

void TAudioOutput::Close() {
    if (FDevice) {
        // Closing waits for the callback to return: the mixer is not touched afterwards.
        SDL_CloseAudioDevice(FDevice);
        FDevice = 0;
    }
    if (FMixer) FMixer->SetDrivenByOutput(false);
    FMixer = nullptr;
    if (FSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FSubsystem = false;
}

}  // namespace platform

#include "platform/audio/AudioOutput.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/audio/AudioMixer.h"

namespace {
// What the ALSA library says while SDL probes its devices (a machine without a sound card
// makes it list each one it cannot open) goes to the developer messages, not to the console.
extern "C" void AlsaMessageToDebugOutput(const char* file, int line, const char* function, int err, const char* fmt,
                                         ...) {
    if (!platform::DebugOutputOn()) return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char where[256];
    std::snprintf(where, sizeof where, "%s:%d (%s)%s%s: ", file ? file : "?", line, function ? function : "?",
                  err ? " " : "", err ? std::to_string(err).c_str() : "");
    platform::DebugOutput("ALSA", std::string(where) + text);
}

// The library SDL opens itself: loaded here (and kept) only to hand it that handler, so the
// program takes no link to it.
void QuietAlsaProbes() {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using TSetHandler = int (*)(THandler);
    if (auto set = reinterpret_cast<TSetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&AlsaMessageToDebugOutput);
}
}  // namespace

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
    QuietAlsaProbes();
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

#pragma once
// The sound card's side of the mixer: an SDL2 audio device that pulls mixed frames on SDL's
// thread. Headless runs (VARGANTS_HEADLESS, or no display) use SDL's dummy driver unless
// SDL_AUDIODRIVER names another, so the game and the tests run the same code without a card.

#include <string>

namespace platform {

class TAudioMixer;

class TAudioOutput {
public:
    TAudioOutput() = default;
    ~TAudioOutput();
    TAudioOutput(const TAudioOutput&) = delete;
    TAudioOutput& operator=(const TAudioOutput&) = delete;

    // Opens the default device, 16-bit stereo at the mixer's rate, and starts pulling. False,
    // with SDL's reason in `error`, when no device opens.
    bool Open(TAudioMixer& mixer, std::string& error);
    void Close();
    bool IsOpen() const { return FDevice != 0; }

private:
    unsigned FDevice = 0;
    TAudioMixer* FMixer = nullptr;
    bool FSubsystem = false;
};

}  // namespace platform

#pragma once
// The sound engine's start-up routines, bound by the names of the steps the sound module runs.

#include <cstdint>

class TModuleStepRegistry;

// Where a capture (-SoundCapture=FILE) stops without -SoundCaptureMB=N: 512 MB, about 50 minutes
// of game time at 44100 Hz (the command line's option table gives the same default).
constexpr uint64_t kSoundCaptureDefaultMB = 512;

void RegisterSoundSteps(TModuleStepRegistry& steps);

#pragma once
// The steps of the 3D base start-up module (the game keeps their order), and the device's
// first opening for the tools and tests that bring the engine up without the module tree.

#include <functional>
#include <vector>

class TModuleStepRegistry;
class TXalDirectX8Init;

// What the 3D base made, freed newest first when the module shuts down.
struct TBase3DObjects {
    std::vector<std::function<void()>> Releases;
    void Add(std::function<void()> release) { Releases.push_back(std::move(release)); }
    void ReleaseAll();
};

void RegisterArenaSteps(TModuleStepRegistry& steps);

// Opens the device at 640 × 480, 16 bits, windowed, shows one black frame, gives the window
// its messages, then changes to the mode asked for.
void InitialiseDirectX(TXalDirectX8Init* init, int width, int height, int bitDepth, bool windowed);

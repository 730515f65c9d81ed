#pragma once
// The steps of the 3D base start-up module (the game keeps their order), and the device's
// first opening for the tools and tests that bring the engine up without the module tree.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class TModuleStepRegistry;
class TSuperXalObject;
class TXalDirectX8Init;

// What the 3D base made, freed newest first when the module shuts down.
struct TBase3DObjects {
    std::vector<std::function<void()>> Releases;
    // The objects it made that are still alive: one released elsewhere meanwhile leaves.
    std::set<const TSuperXalObject*> Kept;
    void Add(std::function<void()> release) { Releases.push_back(std::move(release)); }
    void ReleaseAll();
};

void RegisterArenaSteps(TModuleStepRegistry& steps);
// What a later row makes for the whole run (a scene, a switch) goes with the 3D base's
// services at shut-down, newest first.
void KeepUntilBase3DRelease(std::function<void()> release);

// What the map's lighting gives the sun: the module that read it answers through this.
struct TMapSun {
    float Direction[3] = {0, -1, -1};
    uint32_t Diffuse = 0, Specular = 0, Ambient = 0;
};
class IIMapSunSource {
public:
    virtual ~IIMapSunSource() = default;
    // False when the map gave no lighting.
    virtual bool GetMapSun(TMapSun& sun) const = 0;
};

// Opens the device at 640 × 480, 16 bits, windowed, shows one black frame, gives the window
// its messages, then changes to the mode asked for.
void InitialiseDirectX(TXalDirectX8Init* init, int width, int height, int bitDepth, bool windowed);

#pragma once
// The start-up steps that the 3D engine core fills in the game's module tables, and the device
// start-up itself for the tools that run it without the module tree.

#include <string>

class TModuleStepRegistry;

void RegisterRenderCoreSteps(TModuleStepRegistry& steps);

// What the 3D base start-up makes of this library, for its rows and for tools and tests that
// bring the engine up without it: the texture file loaders of every kind (colour, NoAlpha,
// For2D, ForMouseCursor, Bump) with the grouper manager they ask, each made once.
void CreateTextureLoaders();
// Frees the caches of objects to render, the game's presets, the grouper and the preset
// dictionary, in that order (each slot is cleared by its own release).
void ReleaseRenderStateServices();
// Frees the texture manager, dictionary, grouping, loaders, analysor and counters.
void ReleaseTextureServices();

// Makes the device window and owner on the graphics system of `backend` ("" for the run's
// default, which is the null one when headless), lists the adapters in the debug output and
// plugs the present and release hooks of the main loop and of the quit. A failure ends the
// program (EQuitGame).
void StartDirectX8Init(const std::string& backend = "");
// The program's backend: "-backend=gl" or "-backend=null" when given, else the OpenGL one when
// a display exists and the null one headless.
std::string ProgramGraphicsBackend();
// Releases the owner and its window, and unplugs the hooks.
void ReleaseDirectX8Init();

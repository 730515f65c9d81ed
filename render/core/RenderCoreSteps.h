#pragma once
// The start-up steps that the 3D engine core fills in the game's module tables, and the device
// start-up itself for the tools that run it without the module tree.

#include <string>

class TModuleStepRegistry;

void RegisterRenderCoreSteps(TModuleStepRegistry& steps);
// The steps of the 3D base start-up module that this library fills: the render-state
// dictionary, the game's grouper with its presets, the cache dictionary, the texture
// dictionary, grouping, loaders and manager, and their releases. A binding must fill a row of
// some module's table, so the root registers these once the 3D base module's table names them.
void RegisterRenderCore3DBaseSteps(TModuleStepRegistry& steps);

// Makes the device window and owner on the graphics system of `backend` ("" for the run's
// default, which is the null one when headless), lists the adapters in the debug output and
// plugs the present and release hooks of the main loop and of the quit. A failure ends the
// program (EQuitGame).
void StartDirectX8Init(const std::string& backend = "");
// Releases the owner and its window, and unplugs the hooks.
void ReleaseDirectX8Init();

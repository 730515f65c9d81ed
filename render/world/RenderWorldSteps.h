#pragma once
// The start-up steps that the terrain and the visual effects drawn on the arena fill in the game's module tables.

class TModuleStepRegistry;

void RegisterRenderWorldSteps(TModuleStepRegistry& steps);

#pragma once
// The start-up steps that the 3D scene and meshes fill in the game's module tables.

class TModuleStepRegistry;

void RegisterRenderSceneSteps(TModuleStepRegistry& steps);

#pragma once
// The start-up routines that the editor and developer tools bind in the game's module tables.

class TModuleStepRegistry;

void RegisterEditorSteps(TModuleStepRegistry& steps);

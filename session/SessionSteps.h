#pragma once
// The start-up routines that network play binds in the game's module tables.

class TModuleStepRegistry;

void RegisterSessionSteps(TModuleStepRegistry& steps);

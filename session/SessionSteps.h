#pragma once
// The start-up routines that network play binds in the game's module tables.

class TModuleStepRegistry;

void RegisterSessionSteps(TModuleStepRegistry& steps);

// Frees the solo-game parameters the start-up made, if any (at shutdown, or before making them again).
void ReleaseSoloGameParams();

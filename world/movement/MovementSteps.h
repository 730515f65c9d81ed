#pragma once
class TModuleStepRegistry;
// Binds the movement layer's start-up rows: the free-position and altitude helpers, the
// game-world iterators and the firing-range helper, the scanner tree.
void RegisterMovementSteps(TModuleStepRegistry& steps);
// Frees what those rows made (the program's end, tools, tests).
void ReleaseMovementHelpers();

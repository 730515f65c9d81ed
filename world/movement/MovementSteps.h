#pragma once
class TModuleStepRegistry;
// Binds the movement layer's start-up rows: the free-position and altitude helpers, the
// game-world iterators and the firing-range helper, the scanner tree.
void RegisterMovementSteps(TModuleStepRegistry& steps);
// Frees what the map's rows made: the free-position and altitude helpers, the scanner tree (a
// map's end, tools, tests).
void ReleaseMovementHelpers();
// Frees the iterators and the firing-range helper, which the start-up made once for every match
// of the run (the program's end, tools, tests): data keeps no pointer to them.
void ReleaseSpatialIterators();

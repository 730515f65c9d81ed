#pragma once
// The start-up rows that path finding fills.

class TModuleStepRegistry;

void RegisterPathSteps(TModuleStepRegistry& steps);
// Frees the path controller (nothing when there is none); for the shutdown of a map.
void ReleasePathControler();

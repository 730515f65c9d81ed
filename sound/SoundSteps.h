#pragma once
// The sound engine's start-up routines, bound by the names of the steps the sound module runs.

class TModuleStepRegistry;

void RegisterSoundSteps(TModuleStepRegistry& steps);

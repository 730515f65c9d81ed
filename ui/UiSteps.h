#pragma once
// The start-up steps that the in-game interface and input fill in the game's module tables.

class TModuleStepRegistry;

void RegisterUiSteps(TModuleStepRegistry& steps);

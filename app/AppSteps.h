#pragma once
// The start-up steps that the application framework fills in the game's module tables.

class TModuleStepRegistry;

void RegisterAppSteps(TModuleStepRegistry& steps);

#pragma once
// The start-up steps that effects, orders and rules fill in the game's module tables.

class TModuleStepRegistry;

void RegisterEffectsSteps(TModuleStepRegistry& steps);

#pragma once
// The start-up steps that the game world, its floors, mobiles, orders and path finding fill in the game's module tables.

class TModuleStepRegistry;

void RegisterWorldSteps(TModuleStepRegistry& steps);

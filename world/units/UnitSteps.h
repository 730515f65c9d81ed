#pragma once
// The start-up rows of the mobiles, the unit markers and the camps.

class TModuleStepRegistry;

void RegisterWorldUnitSteps(TModuleStepRegistry& steps);

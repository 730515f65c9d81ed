#pragma once

class TModuleStepRegistry;

// Binds the start-up rows the units library fills.
void RegisterUnitsSteps(TModuleStepRegistry& steps);

#pragma once
class TModuleStepRegistry;

void RegisterCohortSteps(TModuleStepRegistry& steps);
// Frees the cohort helper and the formation controller (nothing when there are none).
void ReleaseCohortHelpers();

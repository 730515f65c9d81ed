#include "editor/EditorSteps.h"

#include "app/modules/ModuleSteps.h"

// The benchmark needs no start-up routine: data makes it and its events drive it.
void RegisterEditorSteps(TModuleStepRegistry& steps) { (void)steps; }

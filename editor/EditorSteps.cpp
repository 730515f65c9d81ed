#include "editor/EditorSteps.h"

#include "app/modules/ModuleSteps.h"
#include "editor/tasktest/TaskTestManager.h"

namespace {
void CreateTaskTestManager(TXalCluster&) { TTaskTestManager::CreateWhenNone(); }
// The tests' units go with the world they stand in.
void ReleaseTaskTestManager(TXalCluster&) { TTaskTestManager::ReleaseFiled(); }
}  // namespace

// The benchmark needs no start-up routine: data makes it and its events drive it.
void RegisterEditorSteps(TModuleStepRegistry& steps) {
    steps.Bind("TTaskTestManager when none exists", 13, &CreateTaskTestManager);
    steps.Bind("release the TTaskTestManager and its tasks", 13, &ReleaseTaskTestManager);
}

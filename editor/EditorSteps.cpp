#include "editor/EditorSteps.h"

#include <string>

#include "app/modules/ModuleSteps.h"
#include "foundation/services/CFFlags.h"
#include "editor/EditorKeyCommands.h"
#include "editor/debug/DebugFollowCursor.h"
#include "editor/form/TournamentEditor.h"
#include "editor/tasktest/TaskTestManager.h"
#include "foundation/services/XalLogger.h"
#include "units/decors/UnitBaliseDecorsASE.h"

namespace {
void CreateTaskTestManager(TXalCluster&) { TTaskTestManager::CreateWhenNone(); }
// The tests' units, and the cursor follower the test effects made, go with the world they
// stand in.
void ReleaseTaskTestManager(TXalCluster&) {
    TTaskTestManager::ReleaseFiled();
    TDebugFollowCursor::ReleaseFiled();
}
void CreateAviRecorder(TXalCluster&) { CreateAviRecorderForKeys(); }
// After a map's objects are loaded: the editor opened by "-Editor" or left open over the map
// before shows again, so the map stays in its marker form.
void ShowEditorWhenOpen(TXalCluster&) {
    if (TCFFlags* f = CFFlags(); f && f->FEditor) ShowTournamentEditor();
}
// After a map's objects are loaded: every decor reads again whether it is seen, so it shows its
// mesh; the count tells at once when decors stand unseen.
void ShowDecorMeshes(TXalCluster&) {
    const TDecorMeshes m = RefreshDecorMeshes();
    SendDebugMessage("Decor meshes : " + std::to_string(m.Shown) + " of " + std::to_string(m.Decors) +
                     " decor(s) shown with their mesh");
}
}  // namespace

// The benchmark needs no start-up routine: data makes it and its events drive it.
void RegisterEditorSteps(TModuleStepRegistry& steps) {
    steps.Bind("TTaskTestManager when none exists", 13, &CreateTaskTestManager);
    steps.Bind("release the TTaskTestManager and its tasks", 13, &ReleaseTaskTestManager);
    steps.Bind("the video recorder TAviRecorder", 13, &CreateAviRecorder);
    steps.Bind("tournament editor window (-Editor)", 13, &ShowEditorWhenOpen);
    steps.Bind("editor hook of decor meshes", 13, &ShowDecorMeshes);
}

#include "world/WorldSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "world/mobiles/Mobile.h"
#include "world/grid/WorldGridSteps.h"
#include "world/units/UnitSteps.h"
// Path finding.
#include "world/path/PathSteps.h"
#include "world/movement/MovementSteps.h"
#include "world/grid/GameWorld.h"
#include "world/cohort/CohortSteps.h"

namespace {
// The map's world goes in the order its users hold each other: the path controller first (its
// tickets name path cells), then the scanners and helpers over the grid, then the grid itself.
void ReleaseGameWorldServices(TXalCluster&) {
    ReleasePathControler();
    ReleaseMovementHelpers();
    XalFree(CurrentGameWorld());
}

// Mobiles, and everything derived from them, are never saved as another object's dependencies.
void MobilesNotStreamed(TXalCluster&) {
    TNonStreambleClassList* list = NonStreambleClassList();
    if (!list) list = XalNew<TNonStreambleClassList>();
    if (!list->Contains(TMobile::StaticClass())) list->Add(TMobile::StaticClass());
}
}  // namespace

// The library binds its own rows here; the game keeps only their order.
void RegisterWorldSteps(TModuleStepRegistry& steps) {
    RegisterWorldGridSteps(steps);
    RegisterWorldUnitSteps(steps);
    // Path finding: the topologies and evaluators, the path controller.
    RegisterPathSteps(steps);
    // The altitude and free-position helpers, iterators, scanner tree.
    RegisterMovementSteps(steps);
    steps.Bind("release the path controller, scanner tree, helpers and game world", 7, &ReleaseGameWorldServices);
    steps.Bind("TMobile among the classes the object-dependency analyser skips", 7, &MobilesNotStreamed);
    // The cohort helper.
    RegisterCohortSteps(steps);
}

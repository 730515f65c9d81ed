#include "world/movement/MovementSteps.h"

#include "app/modules/ModuleSteps.h"
#include "world/WorldContext.h"
#include "world/movement/HelperAltitude.h"
#include "world/path/GameWorldPathCells.h"

namespace {
// One of each per map: a map loaded again replaces those of the previous one.
void MovementHelpersStep(TXalCluster&) {
    TMovementContext& m = WorldContext().Movement;
    XalFreeAndNil(m.Spirale);
    m.Spirale = XalNew<THelperSpiraleGameWorld>();
    XalFree(m.Altitude);
    XalNew<THelperAltitude>();
}
}  // namespace

void ReleaseMovementHelpers() {
    TMovementContext& m = WorldContext().Movement;
    XalFreeAndNil(m.Spirale);
    XalFree(m.Altitude);
}

void RegisterMovementSteps(TModuleStepRegistry& steps) {
    steps.Bind("THelperSpiraleGameWorld and THelperAltitude", 7, &MovementHelpersStep);
}

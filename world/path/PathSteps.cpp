#include "world/path/PathSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "world/WorldContext.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"

namespace {
void PathCaseTypesStep(TXalCluster&) { EnsurePathCaseTypes(); }

// One controller per map: a map loaded again replaces the one left from the previous.
void PathControlerStep(TXalCluster&) {
    WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
    ReleasePathControler();
    TTaskControlerKardun* tasks = TTaskControlerKardun::Global();
    XalNew<TPathControlerKardun>(tasks ? static_cast<IITaskLayer*>(tasks->CalquePathControler()) : nullptr);
}
}  // namespace

void ReleasePathControler() {
    if (TPathControler* c = TPathControler::Global()) XalFree(c);
}

void RegisterPathSteps(TModuleStepRegistry& steps) {
    steps.Bind("path-case topologies and evaluators", 7, &PathCaseTypesStep);
    steps.Bind("TPathControlerKardun over TPathControlerCaseOccupationKardun", 7, &PathControlerStep);
}

/*
 * Supplies the steps that prepare path finding for a map and binds them to their names in the step
 * registry. They create the path controller, build the path cells, set up the macro graph and
 * start the reduction task, and share their results through global objects. The controller must
 * exist before the macro-block step, which tells it whether the map has a graph. Steps that need a
 * world do nothing without one.
 */
#include "world/path/PathSteps.h"

#include "app/modules/ModuleSteps.h"
#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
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
    // The result is not kept here; other steps reach the controller through Global(). Without a
    // task controller the layer is nil.
    XalNew<TPathControlerKardun>(tasks ? static_cast<IITaskLayer*>(tasks->CalquePathControler()) : nullptr);
}
void PathCellsStep(TXalCluster&) {
    // Repeated here so that the cells do not depend on the earlier step having run.
    EnsurePathCaseTypes();
    if (TGameWorld* w = CurrentGameWorld()) w->BuildPathCases();
}

// The map's macro graph when it has one, then the cells beyond the arena radius become sea.
void MacroBlocksStep(TXalCluster&) {
    TGameWorld* w = CurrentGameWorld();
    if (!w) return;
    bool hasGraph = false;
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        TNewList* blocks = db->ListNamespace("MacroBlockGraph", false);
        hasGraph = blocks && blocks->GetCount() > 0;
        XalFree(blocks);
    }
    // Without a graph, a cache that still exists is freed, since it would describe another map's
    // blocks.
    if (hasGraph) {
        w->BindMacroBlockGraph();
        w->CreateMacroBlockCache();
    } else
        XalFree(TCacheMacroBlockPath::Global());
    if (TPathControler* c = TPathControler::Global()) c->SetMacroGraph(hasGraph);
    w->ApplyArenaRadius();
}

void ReducerStep(TXalCluster&) {
    // The running task goes first, so that repeating this step does not leave two of them.
    if (TTaskReducePathControlerCaseExpanded* r = TTaskReducePathControlerCaseExpanded::Global()) r->Kill();
    TTaskControlerKardun* tasks = TTaskControlerKardun::Global();
    XalNew<TTaskReducePathControlerCaseExpanded>(tasks ? static_cast<IITaskLayer*>(tasks->CalqueNettoyage()) : nullptr);
}

void KillReducerStep(TXalCluster&) {
    if (TTaskReducePathControlerCaseExpanded* r = TTaskReducePathControlerCaseExpanded::Global()) r->Kill();
}
}  // namespace

void ReleasePathControler() {
    if (TPathControler* c = TPathControler::Global()) XalFree(c);
}

// Only hands the functions over; nothing runs at this point.
void RegisterPathSteps(TModuleStepRegistry& steps) {
    steps.Bind("path-case topologies and evaluators", 7, &PathCaseTypesStep);
    steps.Bind("TPathControlerKardun over TPathControlerCaseOccupationKardun", 7, &PathControlerStep);
    steps.Bind("path cells of every case", 7, &PathCellsStep);
    steps.Bind("macro-block graph, path cache, path controller on macro-blocks", 7, &MacroBlocksStep);
    steps.Bind("expanded-case reduction task", 7, &ReducerStep);
    steps.Bind("kill the expanded-case reduction task", 7, &KillReducerStep);
}

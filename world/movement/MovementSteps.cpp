#include "world/movement/MovementSteps.h"

#include "app/modules/ModuleSteps.h"
#include "world/WorldContext.h"
#include "world/movement/GameWorldIterators.h"
#include "world/movement/HelperAltitude.h"
#include "world/movement/ScannerTree.h"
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

// The iterators and the firing-range helper live for the whole program.
void SpatialIteratorsStep(TXalCluster&) {
    CreateGameWorldIterators();
    XalFree(WorldContext().Movement.PorteeDeTir);
    XalNew<THelperPorteeDeTir>();
}

void ScannerTreeStep(TXalCluster&) {
    XalFree(WorldContext().Movement.ScannerTreeRoot);
    TScannerTree::BuildTree(XalNew<TScannerTreeRoot>(), 30, 30);
}
}  // namespace

void ReleaseMovementHelpers() {
    TMovementContext& m = WorldContext().Movement;
    XalFreeAndNil(m.Spirale);
    XalFree(m.Altitude);
    ReleaseGameWorldIterators();
    XalFree(m.PorteeDeTir);
    XalFree(m.ScannerTreeRoot);
}

void RegisterMovementSteps(TModuleStepRegistry& steps) {
    steps.Bind("THelperSpiraleGameWorld and THelperAltitude", 7, &MovementHelpersStep);
    steps.Bind("the spatial iterators", 7, &SpatialIteratorsStep);
    steps.Bind("scanner-tree root", 7, &ScannerTreeStep);
}

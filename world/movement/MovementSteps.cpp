#include "world/movement/MovementSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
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

// The tree comes from its cache file in the generated-data folder when that holds it whole (read
// as any data file, from its binary after the first reading); otherwise it is built and the file
// written for the next map.
void ScannerTreeStep(TXalCluster&) {
    XalFree(WorldContext().Movement.ScannerTreeRoot);
    TDirectoryManager* dm = DirectoryManager();
    const std::string cache = dm ? dm->GeneratedRootFor(nullptr) + TScannerTreeRoot::kCacheFile : std::string();
    if (!cache.empty() && platform::FileExists(cache)) {
        std::string why;
        if (TScannerTreeRoot::LoadFromDataFile(TScannerTreeRoot::kCacheFile, 30, 30, why)) {
            SendDebugMessage("Scanner tree : read from " + cache);
            return;
        }
        SendDebugMessage("Scanner tree : " + cache + " refused (" + why + "), built again");
    }
    auto* root = XalNew<TScannerTreeRoot>();
    TScannerTree::BuildTree(root, 30, 30);
    if (!cache.empty()) {
        if (root->SaveToFile(cache)) SendDebugMessage("Scanner tree : built and written to " + cache);
        else SendDebugMessage("Scanner tree : built, " + cache + " not written");
    }
}
}  // namespace

void ReleaseMovementHelpers() {
    TMovementContext& m = WorldContext().Movement;
    XalFreeAndNil(m.Spirale);
    XalFree(m.Altitude);
    XalFree(m.ScannerTreeRoot);
}

void ReleaseSpatialIterators() {
    ReleaseGameWorldIterators();
    XalFree(WorldContext().Movement.PorteeDeTir);
}

void RegisterMovementSteps(TModuleStepRegistry& steps) {
    steps.Bind("THelperSpiraleGameWorld and THelperAltitude", 7, &MovementHelpersStep);
    steps.Bind("the spatial iterators", 7, &SpatialIteratorsStep);
    steps.Bind("scanner-tree root", 7, &ScannerTreeStep);
    steps.Bind("release the spatial iterators and the firing-range helper", 7,
               [](TXalCluster&) { ReleaseSpatialIterators(); });
}

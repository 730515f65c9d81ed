/*
 * Builds the map module from four sub-modules and runs one step of its own, for the network work
 * that follows the world, in Initialise.
 */
#include "game/modules/XalClusterMapAndUnit.h"

#include "app/modules/ModuleSteps.h"
#include "game/modules/XalCluster_2D_GraphicScene_Load.h"
#include "game/modules/XalCluster_GameWorld.h"
#include "game/modules/XalCluster_GameWorld_MapInfo.h"
#include "game/modules/XalCluster_ShowTournamentLand.h"

XAL_IMPLEMENT_CLASS(TXalClusterMapAndUnit)

namespace {
// The last of the map's modules, after the world and its display.
const TModuleStep kSteps[] = {{"TXalCluster_ReseauAfterGameWorld", 12, nullptr}};
// Hands over the same table that Initialise runs, so a row added to kSteps reaches both.
const TModuleStepRegistrar kRegistrar{"TXalClusterMapAndUnit", kSteps};
}  // namespace

void TXalClusterMapAndUnit::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    // The order of these calls is the order of the map's parts: information, interface, world,
    // then tournament land. Moving one also moves its place in the unloading.
    AddSubCluster(XalNew<TXalCluster_GameWorld_MapInfo>());
    AddSubCluster(XalNew<TXalCluster_2D_GraphicScene_Load>());
    AddSubCluster(XalNew<TXalCluster_GameWorld>());
    AddSubCluster(XalNew<TXalCluster_ShowTournamentLand>());
}

void TXalClusterMapAndUnit::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

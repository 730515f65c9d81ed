/*
 * Runs one table of steps once the base class has initialised and another before the base class
 * does its own shutdown work, registering both tables under the class name as well.
 */
#include "game/modules/XalCluster_ShowTournamentLand.h"

#include "app/modules/ModuleSteps.h"
#include "game/match/MatchFolders.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"

XAL_IMPLEMENT_CLASS(TXalCluster_ShowTournamentLand)

namespace {
// The scenes load the world of the map the match object names.
void GiveMapFolder(TXalCluster&) {
    // Without a main scene this step does nothing, and the folder is not kept for a scene created
    // later.
    if (auto* scene = TXalGraphicScene_3D_PrincipaleTournament::Global()) scene->MapFolder = MapToPlayFolder();
}

const TModuleStep kRunSteps[] = {
    {"the match's map folder for the arena scene", 3, &GiveMapFolder},
    {"LoadWorld of the main arena scene", 5, nullptr},
    {"LoadWorld of the reflection scene", 6, nullptr},
};
const TModuleStep kShutdownSteps[] = {
    {"ReleaseWorld of the main, reflection and shadow scenes", 5, nullptr},
    {"free the meshes nothing references", 5, nullptr},
    {"XalFreeAllTextureWithRefCountZero", 4, nullptr},
};
const TModuleStepRegistrar kRunRegistrar{"TXalCluster_ShowTournamentLand", kRunSteps};
const TModuleStepRegistrar kShutdownRegistrar{"TXalCluster_ShowTournamentLand", kShutdownSteps};
}  // namespace

void TXalCluster_ShowTournamentLand::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kRunSteps);
}

void TXalCluster_ShowTournamentLand::AfterShutdown() {
    // Reverses the order used in Initialise, so these steps run before the base class's part of
    // the shutdown.
    RunModuleSteps(*this, kShutdownSteps);
    inherited::AfterShutdown();
}

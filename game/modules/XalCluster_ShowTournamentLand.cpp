#include "game/modules/XalCluster_ShowTournamentLand.h"

#include "app/modules/ModuleSteps.h"

XAL_IMPLEMENT_CLASS(TXalCluster_ShowTournamentLand)

namespace {
const TModuleStep kRunSteps[] = {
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
    RunModuleSteps(*this, kShutdownSteps);
    inherited::AfterShutdown();
}

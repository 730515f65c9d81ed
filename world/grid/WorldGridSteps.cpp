#include "world/grid/WorldGridSteps.h"

#include <cstdio>

#include "app/modules/ModuleSteps.h"
#include "foundation/containers/XalList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "world/grid/GameWorld.h"
#include "world/grid/MapInfo.h"
#include "world/WorldContext.h"
#include "world/floors/CaseXY.h"

namespace {
constexpr const char* kMapInfoQDLName = "CarteInfo/MapInfo";

// A map without a readable description still plays what it has (its scenes, its effects):
// the match runs without a game world, and says why.
void BuildGameWorldStep(TXalCluster&) {
    try {
        BuildGameWorldFromMapInfo();
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        SendDebugMessage(std::string("Game world : none, the match runs without floor or paths: ") + e.what());
        std::fprintf(stderr, "Game world : none, the match runs without floor or paths: %s\n", e.what());
    }
}

// The floors of the map: the world's own floor over its height field, and the lookup of the
// floors at a point ready for the others (buildings file themselves in it as they come).
void PrepareFloorsStep(TXalCluster&) {
    TGameWorld* w = CurrentGameWorld();
    GetPlancherQuadTree();
    int32_t count = 0;
    if (TXalList* all = WorldContext().PlancherList) count = all->GetCount();
    SendDebugMessage("Game world : floors ready, " + std::to_string(count) + " floor(s)" +
                     (w && w->GetPlancher() ? ", the world's floor over " + std::to_string(w->GetSizeInCaseX()) + " x " +
                                                  std::to_string(w->GetSizeInCaseY()) + " cases"
                                            : ", no world floor"));
}
}  // namespace

TGameWorld* BuildGameWorldFromMapInfo() {
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* info = db ? dynamic_cast<TMapInfo*>(db->FindObject(kMapInfoQDLName)) : nullptr;
    if (!info) XalRaiseReadError(std::string("Il faut definir ") + kMapInfoQDLName + " de type TMapInfo dans la carte");
    XalFree(CurrentGameWorld());
    TGameWorld* w = TGameWorld::Create(info);
    w->BeforeBuild();
    w->BuildGrids();
    w->BuildCases();
    w->AfterBuild();
    return w;
}

void RegisterWorldGridSteps(TModuleStepRegistry& steps) {
    steps.Bind("TGameWorld from CarteInfo/MapInfo, its four preparation steps", 7, &BuildGameWorldStep);
    steps.Bind("floors of the game world", 7, &PrepareFloorsStep);
}

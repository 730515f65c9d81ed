#include "world/grid/WorldGridSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/object/XalException.h"
#include "qdl/db/QDLDatabase.h"
#include "world/grid/GameWorld.h"
#include "world/grid/MapInfo.h"

namespace {
constexpr const char* kMapInfoName = "CarteInfo/MapInfo";

void BuildGameWorldStep(TXalCluster&) { BuildGameWorldFromMapInfo(); }
}  // namespace

TGameWorld* BuildGameWorldFromMapInfo() {
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* info = db ? dynamic_cast<TMapInfo*>(db->FindObject(kMapInfoName)) : nullptr;
    if (!info) XalRaiseReadError(std::string("Il faut definir ") + kMapInfoName + " de type TMapInfo dans la carte");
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
}

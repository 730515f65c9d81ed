#include "units/UnitsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "units/UnitsContext.h"
#include "units/camps/Camp2.h"
#include "units/factories/WarriorKreator.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"

namespace {
// A module run again replaces the asynchronous loader it made before.
void RenewAsyncLoad(TXalCluster&) {
    if (TTypeWarrior_AsyncLoad* old = TTypeWarrior_AsyncLoad::Global()) {
        XalFree(old);
        XalNew<TTypeWarrior_AsyncLoad>();
    }
}
// The list every loaded type joins, and the helper that hands each loaded type to the
// resource-generation mode; both stay for the program's run.
void CreateUnitTypeList(TXalCluster&) {
    TUnitTypeState& state = EffectsContext().UnitTypes;
    if (!state.TypeWarriorList) state.TypeWarriorList = XalNew<TNewList>();
    if (!THelperTypeWarriorAfterXalLoad::Global()) XalNew<THelperTypeWarriorAfterXalLoad>();
}
void CreateKreators(TXalCluster&) { CreateAllKreators(); }
void CreateDefaultSoldatCarac(TXalCluster&) { DefaultSoldatCarac(); }
// Each camp gets a fresh link; its unit comes with the map.
void CreateCampLinks(TXalCluster&) {
    TNewList* camps = WorldContext().CampList;
    for (int i = 0; camps && i < camps->GetCount(); ++i)
        if (auto* camp = static_cast<TCamp*>(camps->GetItem(i))) TCamp2::Create(camp);
}
// The map's camp units go with the map; the links stay for the next map.
void ReleaseCampUnits(TXalCluster&) { KillCampUnits(); }
}  // namespace

void RegisterUnitsSteps(TModuleStepRegistry& steps) {
    steps.Bind("TTypeWarrior_AsyncLoad afresh", 9, &RenewAsyncLoad);
    steps.Bind("unit-type list and THelperTypeWarriorAfterXalLoad", 9, &CreateUnitTypeList);
    steps.Bind("the unit factories: TCommonHackOnUB and every warrior creator, registered as WarriorKreator/<class "
               "name>",
               9, &CreateKreators);
    steps.Bind("TSoldatCarac", 9, &CreateDefaultSoldatCarac);
    steps.Bind("one TCamp2 for every camp of the global camp list, in list order", 9, &CreateCampLinks);
    steps.Bind("per-camp map data and player-information helpers", 9, &ReleaseCampUnits);
}

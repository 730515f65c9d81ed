#include "world/units/UnitSteps.h"

#include "app/modules/ModuleSteps.h"
#include "world/WorldContext.h"
#include "world/mobiles/Mobile.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

void UnitStepUnitListAndFormationLists(TXalCluster&) {
    ResetUnitXalList();
    TWorldContext& w = WorldContext();
    for (TFormationList*& l : w.GlobalFormationLists) {
        if (l) l->Kill();
        l = XalNew<TFormationList>();
    }
}

void UnitStepMobileNodeList(TXalCluster&) { ResetVisibleMobileList(); }

void UnitStepVisibilityManagerList(TXalCluster&) { ResetVisibilityManagerList(); }

void UnitStepCampTables(TXalCluster&) { TCamp::InitCamps(); }

void UnitStepResetUnitIds(TXalCluster&) {
    if (TUnitIdDatabase* db = GetUnitIdDatabase()) db->ResetCounter();
}

}  // namespace

void RegisterWorldUnitSteps(TModuleStepRegistry& steps) {
    steps.Bind("the global unit list TUnitXalList and two global formation lists", 7,
               &UnitStepUnitListAndFormationLists);
    steps.Bind("the global node list of the mobiles", 7, &UnitStepMobileNodeList);
    steps.Bind("the global list of visibility managers", 7, &UnitStepVisibilityManagerList);
    steps.Bind("the player-information helper list and its two 51 x 51 identity tables", 7, &UnitStepCampTables);
    steps.Bind("reset the unit-identifier database", 7, &UnitStepResetUnitIds);
}

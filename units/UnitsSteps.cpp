#include "units/UnitsSteps.h"

#include "app/modules/ModuleSteps.h"
#include "effects/EffectsContext.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "units/combat/CombatServices.h"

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
}  // namespace

void RegisterUnitsSteps(TModuleStepRegistry& steps) {
    steps.Bind("TTypeWarrior_AsyncLoad afresh", 9, &RenewAsyncLoad);
    steps.Bind("unit-type list and THelperTypeWarriorAfterXalLoad", 9, &CreateUnitTypeList);

    // Fight rules and army evaluators.
    RegisterCombatSteps(steps);
}

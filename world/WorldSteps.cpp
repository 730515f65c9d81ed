#include "world/WorldSteps.h"

#include "app/modules/ModuleSteps.h"
// World grid group.
#include "world/grid/WorldGridSteps.h"
// orders, mobiles and units group
#include "world/units/UnitSteps.h"
// Path finding.
#include "world/path/PathSteps.h"
// movement group
#include "world/movement/MovementSteps.h"

// Each group binds its rows here as its objects are built; the game keeps only their order.
void RegisterWorldSteps(TModuleStepRegistry& steps) {
    (void)steps;
    // World grid group.
    RegisterWorldGridSteps(steps);
    // orders, mobiles and units group
    RegisterWorldUnitSteps(steps);
    // Path finding: the topologies and evaluators, the path controller.
    RegisterPathSteps(steps);
    // movement group: the altitude and free-position helpers, iterators, scanner tree.
    RegisterMovementSteps(steps);
}

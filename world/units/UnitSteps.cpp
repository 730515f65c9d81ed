/*
 * Holds the start-up steps that put the world's shared unit state in a fresh condition: unit,
 * mobile and visibility lists, camps, identifiers, colours and path objects.
 * RegisterWorldUnitSteps hands them to the step registry, the one way to reach them from outside,
 * since they sit in an unnamed namespace. The steps replace or reset what an earlier run left, so
 * start-up can be repeated.
 */
#include "world/units/UnitSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/XalLogger.h"
#include "qdl/files/DirectoryManager.h"
#include "world/WorldContext.h"
#include "world/mobiles/Mobile.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

void UnitStepUnitListAndFormationLists(TXalCluster&) {
    ResetUnitXalList();
    TWorldContext& w = WorldContext();
    // The loop variable is a reference to the slot itself, so the new list lands in the world
    // context. A list from an earlier run is killed first, and no slot is left nil.
    for (TFormationList*& l : w.GlobalFormationLists) {
        if (l) l->Kill();
        l = XalNew<TFormationList>();
    }
}

void UnitStepMobileNodeList(TXalCluster&) { ResetVisibleMobileList(); }

void UnitStepVisibilityManagerList(TXalCluster&) { ResetVisibilityManagerList(); }

void UnitStepCampTables(TXalCluster&) { TCamp::InitCamps(); }

// A start-up run again (tests) replaces the database of the run before.
void UnitStepUnitIdDatabase(TXalCluster&) {
    XalFree(GetUnitIdDatabase());
    XalNew<TUnitIdDatabaseKardun>();
}

void UnitStepColorManager(TXalCluster&) {
    const std::string file = "DataLight\\GlobalParam\\ColorManager.qdl";
    TDirectoryManager* dm = DirectoryManager();
    // A missing directory manager or file is not fatal: the step leaves a debug message and
    // returns, and a failed load below is likewise only reported.
    if (!dm || !dm->FileExists(file)) {
        SendDebugMessage("Colour manager : no " + file + ", camps keep the colours they are given");
        return;
    }
    if (!LoadColorManager(file)) SendDebugMessage("Colour manager : no Color/ColorManager in " + file);
}

// The path controller's objects: a list made afresh for each run of the unit base.
void UnitStepPathObjectList(TXalCluster&) {
    TPathContext& p = WorldContext().Path;
    // The old list is freed before its pointer is overwritten, as it would otherwise leak on each
    // run.
    XalFree(p.ObjectList);
    p.ObjectList = XalNew<TXalList>();
}

void UnitStepResetUnitIds(TXalCluster&) {
    // Without a database there is no counter to reset, and the step does nothing.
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
    steps.Bind("the unit-identifier database TUnitIdDatabaseKardun", 7, &UnitStepUnitIdDatabase);
    steps.Bind("DataLight\\GlobalParam\\ColorManager.qdl in namespace Color; Color/ColorManager becomes the colour "
               "manager",
               7, &UnitStepColorManager);
    steps.Bind("the global object list of the path controller", 7, &UnitStepPathObjectList);
}

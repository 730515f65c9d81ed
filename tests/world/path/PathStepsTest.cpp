/*
 * Looks start-up rows up by name in a registry of its own, runs them on a module and checks the
 * global state they leave: an evaluator found by name, the occupation class in the world context
 * and the current path controller. That class outlives the test, so it is saved before the
 * controller row changes it and put back at the end.
 */
#include <gtest/gtest.h>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "world/WorldContext.h"
#include "world/WorldSteps.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathSteps.h"

// The start-up rows make the evaluators and one path controller per map over the game's
// occupations; a second map replaces the controller.
TEST(PathSteps, RowsMakeTheTypesAndOneControlerPerMap) {
    TModuleStepRegistry registry;
    RegisterWorldSteps(registry);
    auto* module = XalNew<TXalCluster>();
    // A failed ASSERT leaves only this lambda: with an unknown name the row is skipped and the
    // test goes on.
    auto run = [&](const char* name) {
        const TModuleStepRegistry::TBinding* b = registry.Find(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->Subsystem, 7);
        b->Run(*module);
    };
    run("path-case topologies and evaluators");
    EXPECT_TRUE(FindPathCaseEvaluator("Vehicule"));
    const TXalClassRef kept = WorldContext().Path.OccupationClass;
    run("TPathControlerKardun over TPathControlerCaseOccupationKardun");
    TPathControler* first = TPathControler::Global();
    ASSERT_TRUE(first);
    EXPECT_EQ(WorldContext().Path.OccupationClass, TPathControlerCaseOccupationKardun::StaticClass());
    EXPECT_EQ(first->GetBudget(), 500);
    run("TPathControlerKardun over TPathControlerCaseOccupationKardun");
    EXPECT_TRUE(TPathControler::Global());
    ReleasePathControler();
    EXPECT_EQ(TPathControler::Global(), nullptr);
    WorldContext().Path.OccupationClass = kept;
    XalFree(module);
}

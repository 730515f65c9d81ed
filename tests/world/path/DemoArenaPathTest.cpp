#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/WorldSteps.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerWayPath.h"
#include "world/path/PathSteps.h"

// The duel arena's own data through the game's start-up rows: its world, path cells, path
// controller and reducer, then a unit sent across it.
TEST_F(GridFixture, DemoArenaPathCellsAndASearchAcrossIt) {
    for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF"}) {
        std::string bytes;
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
        Write(rel, bytes);
    }
    TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
    TModuleStepRegistry registry;
    RegisterWorldSteps(registry);
    auto* module = XalNew<TXalCluster>();
    for (const char* row : {"path-case topologies and evaluators", "TGameWorld from CarteInfo/MapInfo, its four preparation steps",
                            "TPathControlerKardun over TPathControlerCaseOccupationKardun", "path cells of every case",
                            "macro-block graph, path cache, path controller on macro-blocks",
                            "expanded-case reduction task"}) {
        const TModuleStepRegistry::TBinding* b = registry.Find(row);
        ASSERT_NE(b, nullptr) << row;
        b->Run(*module);
    }
    TGameWorld* w = CurrentGameWorld();
    ASSERT_TRUE(w);
    TPlancherGameWorld* floor = w->GetPlancher();
    int expanded = 0, sea = 0;
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 16; ++k) {
            TPathControlerCase* c = floor->GetCase(r, k);
            ASSERT_TRUE(c) << r << "," << k;
            expanded += c->IsExpanded();
            sea += c->GetTopology() == FindPathCaseTopology("Mer");
        }
    EXPECT_GT(sea, 0);
    EXPECT_GT(expanded, 0);  // the shores and the hill's foot hold flat ground beside the rest
    EXPECT_EQ(floor->GetCase(0, 0)->GetTopology(), FindPathCaseTopology("Mer"));  // beyond the arena radius
    EXPECT_EQ(floor->GetCase(7, 4)->GetTopology(), FindPathCaseTopology("Plaine"));
    EXPECT_FALSE(TPathControler::Global()->HasMacroGraph());
    ASSERT_TRUE(TTaskReducePathControlerCaseExpanded::Global());

    // Across the arena: every cell of the path but its ends is one a foot soldier may enter.
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    auto* plugIn = XalNew<TAsynchroneWorkPlugIn>(0);
    TPathControlerTicket* t = TPathControler::Global()->RequestPath(plugIn, {7 * 680 + 300, 4 * 680 + 300, 0}, floor,
                                                                     {8 * 680 + 300, 12 * 680 + 300, 0}, floor, soldat,
                                                                     nullptr);
    TPathControlerWayPath* path = nullptr;
    bool failed = true;
    t->OnCompleted = [&](TWorkerAsynchroneTicket* done) {
        auto* p = static_cast<TPathControlerTicket*>(done);
        failed = p->Failed;
        path = p->Path;
        p->Path = nullptr;
    };
    t->Limit = 5000;
    t->Submit(true);
    for (int turn = 0; turn < 50 && !path && failed; ++turn) TPathControler::Global()->DoWork();
    ASSERT_FALSE(failed);
    ASSERT_TRUE(path);
    ASSERT_GE(path->Count(), 4);
    EXPECT_FLOAT_EQ(path->Get(0)->GetCentreX(), 7 * 680 + 300);
    for (int i = 1; i + 1 < path->Count(); ++i)
        EXPECT_TRUE(soldat->IsCasePassable(path->Get(i), nullptr)) << i;
    XalFree(path);
    XalFree(plugIn);

    const TModuleStepRegistry::TBinding* kill = registry.Find("kill the expanded-case reduction task");
    ASSERT_NE(kill, nullptr);
    kill->Run(*module);
    EXPECT_EQ(TTaskReducePathControlerCaseExpanded::Global(), nullptr);
    ReleasePathControler();
    XalFree(w);
    XalFree(module);
    TXalGC_ForKillObject* gc = XalGC_ForKillObjectInstance();
    for (int i = 0; i <= gc->Delay() + 1; ++i) gc->Step();
    FDb->RemoveNamespace("CarteInfo");
}

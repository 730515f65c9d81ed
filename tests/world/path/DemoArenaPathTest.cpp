/*
 * Takes a map from its data files to a finished path search and back to an empty state. The files
 * are copied into the fixture's data tree and loaded into the object database, then named start-up
 * rows are run on one module. The rows leave their results in globals such as CurrentGameWorld and
 * TPathControler::Global(), which the checks and the search then read. Teardown also runs through
 * rows, and what those leave is freed by hand. A second, separate test parses a polyline from text
 * and measures it.
 */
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
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerWayPath.h"
#include "world/path/PathSteps.h"
#include "world/trajectory/Trajectoire.h"

// The duel arena's own data through the game's start-up rows: its world, path cells, macro-block
// graph, path controller and reducer, then a unit sent across it.
TEST_F(GridFixture, DemoArenaPathCellsAndASearchAcrossIt) {
    for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF",
                            "Data/Cartes/MapDuel/MacroBlockGraph.qdl"}) {
        std::string bytes;
        // Without the variable the data is looked for under the current directory, so the test
        // then depends on where it is started.
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
        Write(rel, bytes);
    }
    TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
    // The graph's blocks name the registered topologies, as in the game where they exist first.
    EnsurePathCaseTypes();
    // Each entry is the very object FindPathCaseTopology returns, which the pointer comparison on
    // sudOuest relies on. The loop at the end of the test forgets the same seven names, so the two
    // lists must change together.
    for (const char* t : {"Plaine", "Mer", "PenteForte", "PenteFaible", "AscenseurDirect", "AscenseurEchelle", "Plancher"})
        FDb->AddObject(std::string("PathControlerCaseTopology/") + t, FindPathCaseTopology(t));
    TQDLDatabase_Load::Global()->LoadFileInNamespace("MacroBlockGraph", "Data\\Cartes\\MapDuel\\MacroBlockGraph.qdl");
    // Loading reports trouble through dialogs, so each one collected becomes a failure carrying
    // its own text.
    for (const auto& d : FDialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
    auto* sudOuest = dynamic_cast<TPathControlerCaseMacro*>(FDb->FindObject("MacroBlockGraph/BlocSudOuest"));
    auto* nordEst = dynamic_cast<TPathControlerCaseMacro*>(FDb->FindObject("MacroBlockGraph/BlocNordEst"));
    ASSERT_TRUE(sudOuest && nordEst);
    EXPECT_EQ(sudOuest->GetTopology(), FindPathCaseTopology("Plaine"));
    EXPECT_EQ(sudOuest->GetNbVoisins(nullptr), 2);
    // This can only be checked before the rows run: binding the graph to the world empties the
    // pointer, as tested further down.
    ASSERT_TRUE(sudOuest->ListeGrandeCase);
    EXPECT_EQ(sudOuest->ListeGrandeCase->GetCount(), 64);
    TModuleStepRegistry registry;
    RegisterWorldSteps(registry);
    auto* module = XalNew<TXalCluster>();
    // The strings are lookup keys and must match the registered names exactly. Their order matters
    // too: the graph is bound to cells that earlier rows have made.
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
    // The graph is bound to the world's cells, its coordinates gone, and its cache made.
    EXPECT_TRUE(TPathControler::Global()->HasMacroGraph());
    // Comparing pointers shows that the cells refer to the loaded blocks themselves, not to
    // copies.
    EXPECT_EQ(floor->GetCase(3, 3)->GetMacro(), sudOuest);
    EXPECT_EQ(floor->GetCase(12, 9)->GetMacro(), nordEst);
    EXPECT_EQ(sudOuest->ListeGrandeCase, nullptr);
    ASSERT_TRUE(TCacheMacroBlockPath::Global());
    TPathControlerWayPath* route = nullptr;
    ASSERT_EQ(TCacheMacroBlockPath::Global()->FindPath(sudOuest, nordEst, FindPathCaseEvaluator("Soldat"), route), 1);
    EXPECT_EQ(route->Count(), 3);
    XalFree(route);
    ASSERT_TRUE(TTaskReducePathControlerCaseExpanded::Global());

    // Across the arena: every cell of the path but its ends is one a foot soldier may enter.
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    auto* plugIn = XalNew<TAsynchroneWorkPlugIn>(0);
    TPathControlerTicket* t = TPathControler::Global()->RequestPath(plugIn, {7 * 680 + 300, 4 * 680 + 300, 0}, floor,
                                                                     {8 * 680 + 300, 12 * 680 + 300, 0}, floor, soldat,
                                                                     nullptr);
    TPathControlerWayPath* path = nullptr;
    // Starting at true makes a ticket that never completes look like a failed one, so the
    // assertion after the loop catches both.
    bool failed = true;
    t->OnCompleted = [&](TWorkerAsynchroneTicket* done) {
        auto* p = static_cast<TPathControlerTicket*>(done);
        failed = p->Failed;
        path = p->Path;
        // Taking the pointer out of the ticket leaves the path to the test, which frees it below.
        p->Path = nullptr;
    };
    t->Limit = 5000;
    t->Submit(true);
    // The search advances by these calls, and the cap of 50 turns a stuck search into a failure
    // instead of a hang.
    for (int turn = 0; turn < 50 && !path && failed; ++turn) TPathControler::Global()->DoWork();
    ASSERT_FALSE(failed);
    ASSERT_TRUE(path);
    ASSERT_GE(path->Count(), 4);
    // The first entry is centred on the requested point, 7 × 680 + 300 = 5060, not on the middle
    // of case 7, which would be 5100.
    EXPECT_FLOAT_EQ(path->Get(0)->GetCentreX(), 7 * 680 + 300);
    for (int i = 1; i + 1 < path->Count(); ++i)
        EXPECT_TRUE(soldat->IsCasePassable(path->Get(i), nullptr)) << i;
    XalFree(path);
    XalFree(plugIn);

    const TModuleStepRegistry::TBinding* kill = registry.Find("kill the expanded-case reduction task");
    ASSERT_NE(kill, nullptr);
    kill->Run(*module);
    EXPECT_EQ(TTaskReducePathControlerCaseExpanded::Global(), nullptr);
    // The map's end: the path controller, the helpers and the world go by the game's own row.
    const TModuleStepRegistry::TBinding* release =
        registry.Find("release the path controller, scanner tree, helpers and game world");
    ASSERT_NE(release, nullptr);
    release->Run(*module);
    EXPECT_EQ(TPathControler::Global(), nullptr);
    EXPECT_EQ(CurrentGameWorld(), nullptr);
    XalFree(module);
    TXalGC_ForKillObject* gc = XalGC_ForKillObjectInstance();
    // Runs Delay() + 2 steps, for example 5 when the delay is 3, so that killed objects are past
    // their delay before the data below goes.
    for (int i = 0; i <= gc->Delay() + 1; ++i) gc->Step();
    // The release row does not free the cache, so it goes here, before the blocks it finds routes
    // over.
    XalFree(TCacheMacroBlockPath::Global());
    FDb->KillNamespace("MacroBlockGraph");
    FDb->KillNamespace("CarteInfo");  // the map's description, once its world is gone
    for (const char* t : {"Plaine", "Mer", "PenteForte", "PenteFaible", "AscenseurDirect", "AscenseurEchelle", "Plancher"})
        FDb->ForgetObject(FindPathCaseTopology(t));
}

// A polyline as data write it.
TEST_F(GridFixture, PolylineLoadsItsPointsFromData) {
    auto* l = dynamic_cast<TLigneBrisee3D_Streamable*>(
        Load("object Trajet : TLigneBrisee3D_Streamable VectorListAsAString = '0;0;0#300;0;0#300;400;0' end"));
    ASSERT_TRUE(l);
    // 300 along X plus 400 along Y gives 700; the straight line between the ends would be 500, so
    // a lost middle point would show.
    EXPECT_FLOAT_EQ(l->GetLength(), 700);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    XalFree(l);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/CFFlags.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/path/AStar.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerWayPath.h"
#include "world/path/AStarPlainSearch.h"

namespace {
// An n × n flat world above the sea with its path cells.
class GameWorldPathCellsTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        EnsurePathCaseTypes();
        FFlags = XalNew<TCFFlags>();
        FOldClass = WorldContext().Path.OccupationClass;
        WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
    }
    void TearDown() override {
        for (TPathControlerCaseModificator* m : FMods) {
            if (m->Cell) TPathControlerCase::RemoveModificator(m->Cell, m);
            XalFree(m);
        }
        if (FReducer) FReducer->Kill();
        XalFree(CurrentGameWorld());
        TXalGC_ForKillObject* gc = XalGC_ForKillObjectInstance();
        for (int i = 0; i <= gc->Delay() + 1; ++i) gc->Step();
        XalFree(FMap);
        XalFree(FFlags);
        WorldContext().Path.OccupationClass = FOldClass;
        GridFixture::TearDown();
    }
    TGameWorld* World(int32_t n) {
        FMap = XalNew<TMapInfo>();
        auto* c = XalNew<THighFieldCaracConstant>();
        c->Width = c->Height = 9;
        c->Value = 600;
        FMap->HighField = c;
        FMap->NbCaseX = FMap->NbCaseY = n;
        FMap->HauteurMer = 500;
        FMap->DifferenceAltitudePourPenteFaible = 50;
        FMap->DifferenceAltitudePourPenteForte = 200;
        TGameWorld* w = TGameWorld::Create(FMap);
        w->BuildGrids();
        w->BuildCases();
        w->BuildPathCases();
        return w;
    }
    TPathControlerCase* Cell(int x, int y) { return WorldContext().WorldFloor->GetCaseChecked(x, y); }
    TPathControlerCase* Small(int x, int y, int sx, int sy) { return Cell(x, y)->GetPetiteCase(sx, sy); }
    void Mark(TPathControlerCase* c, uint16_t level) {
        auto* m = XalNew<TPathControlerCaseModificator>(level, 0.0f, 0.0f, false, nullptr, nullptr);
        TPathControlerCase::AddModificator(c, m);
        FMods.push_back(m);
    }
    std::vector<TPathControlerCase*> Neighbours(TPathControlerCase* c, const char* evaluator) {
        std::vector<TPathControlerCase*> v;
        TPathControlerCaseEvaluator* e = FindPathCaseEvaluator(evaluator);
        for (int i = 0; i < c->GetNbVoisins(e); ++i) v.push_back(c->GetVoisin(i, e));
        // The search collects them in one call: the same cells, also when it gives too little room.
        std::vector<TPathControlerCase*> all(40), few(3);
        all.resize(size_t(c->CollectVoisins(e, all.data(), int(all.size()))));
        EXPECT_EQ(all, v);
        EXPECT_EQ(c->CollectVoisins(e, few.data(), int(few.size())), int(v.size()));
        for (size_t i = 0; i < few.size() && i < v.size(); ++i) EXPECT_EQ(few[i], v[i]);
        return v;
    }
    TMapInfo* FMap = nullptr;
    TXalClassRef FOldClass = nullptr;
    TCFFlags* FFlags = nullptr;
    TTaskReducePathControlerCaseExpanded* FReducer = nullptr;
    std::vector<TPathControlerCaseModificator*> FMods;
};
}  // namespace

TEST_F(GameWorldPathCellsTest, NeighboursOfWorldAndSmallCells) {
    World(4);
    // Sides X − 1, Y + 1, X + 1, Y − 1, then the diagonals for movers that take them.
    EXPECT_EQ(Neighbours(Cell(1, 1), "Soldat"),
              (std::vector<TPathControlerCase*>{Cell(0, 1), Cell(1, 2), Cell(2, 1), Cell(1, 0), Cell(0, 0), Cell(2, 0),
                                               Cell(0, 2), Cell(2, 2)}));
    EXPECT_EQ(Neighbours(Cell(0, 0), "Soldat"), (std::vector<TPathControlerCase*>{Cell(0, 1), Cell(1, 0), Cell(1, 1)}));
    EXPECT_EQ(Neighbours(Cell(0, 0), "Vehicule"), (std::vector<TPathControlerCase*>{Cell(0, 1), Cell(1, 0)}));

    // Next to an expanded cell: its five small cells along the shared edge, and no diagonal into it.
    Cell(2, 1)->Expand();
    Cell(2, 2)->Expand();
    ASSERT_TRUE(Cell(2, 1)->IsExpanded());
    std::vector<TPathControlerCase*> n = Neighbours(Cell(1, 1), "Soldat");
    ASSERT_EQ(n.size(), 1u + 1 + 5 + 1 + 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(n[size_t(2 + i)], Small(2, 1, 0, 4 - i)) << i;
    EXPECT_EQ(n.back(), Cell(0, 2));  // (2, 0) and (0, 0) before it, never (2, 2)

    // A small cell: four sides, across into the neighbouring world cell, never diagonally.
    EXPECT_EQ(Neighbours(Small(2, 1, 0, 2), "Soldat"),
              (std::vector<TPathControlerCase*>{Cell(1, 1), Small(2, 1, 0, 3), Small(2, 1, 1, 2), Small(2, 1, 0, 1)}));
    EXPECT_EQ(Neighbours(Small(2, 1, 4, 4), "Soldat"),
              (std::vector<TPathControlerCase*>{Small(2, 1, 3, 4), Small(2, 2, 4, 0), Cell(3, 1), Small(2, 1, 4, 3)}));
    Cell(0, 0)->Expand();
    EXPECT_EQ(Neighbours(Small(0, 0, 0, 0), "Soldat"), (std::vector<TPathControlerCase*>{Small(0, 0, 0, 1), Small(0, 0, 1, 0)}));

    // The floor's cell under a point is the small cell there; a small cell's centre and size.
    TPathControlerCase* s = WorldContext().WorldFloor->GetCaseAt({2 * 680 + 300, 680 + 10, 0});
    EXPECT_EQ(s, Small(2, 1, 2, 0));
    EXPECT_FLOAT_EQ(s->GetCentreX(), 2 * 680 + 68 + 2 * 136);
    EXPECT_FLOAT_EQ(s->GetTaille(), 136);
    TD3DVector c;
    Cell(1, 1)->GetPetiteCaseAt({680 + 300, 680 + 10, 0}, 1, c);
    EXPECT_FLOAT_EQ(c.x, 680 + 68 + 2 * 136);
    EXPECT_FLOAT_EQ(c.y, 680 + 68);
}

TEST_F(GameWorldPathCellsTest, ExpandedCellsPassOnlyWhenAllTheirSmallCellsDo) {
    World(8);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TPathControlerCaseEvaluator* vehicule = FindPathCaseEvaluator("Vehicule");
    // Beyond the arena radius the small cells are sea.
    Cell(0, 0)->Expand();
    Cell(3, 3)->Expand();
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(Small(0, 0, x, y)->GetTopology(), FindPathCaseTopology("MerPetiteCase"));
            EXPECT_EQ(Small(3, 3, x, y)->GetTopology(), FindPathCaseTopology("PlainePetiteCase"));
        }
    EXPECT_FALSE(soldat->IsCasePassable(Cell(0, 0), nullptr));
    EXPECT_TRUE(soldat->IsCasePassable(Cell(3, 3), nullptr));
    EXPECT_FALSE(vehicule->IsCasePassable(Cell(3, 3), nullptr));  // no small cells for vehicles
    // A small cell refuses from level 10; the expanded cell with it.
    Mark(Small(3, 3, 2, 2), 9);
    EXPECT_TRUE(soldat->IsCasePassable(Cell(3, 3), nullptr));
    EXPECT_TRUE(soldat->IsCaseOccupied(Cell(3, 3), nullptr));
    Mark(Small(3, 3, 2, 2), 1);
    EXPECT_FALSE(soldat->IsCasePassable(Cell(3, 3), nullptr));
    EXPECT_FALSE(Cell(3, 3)->IsPassableExpanded(soldat, nullptr));
    // Expanding twice or a small cell does nothing.
    TPathControlerCase* e = Cell(3, 3);
    e->Expand();
    Small(3, 3, 0, 0)->Expand();
    EXPECT_EQ(Cell(3, 3), e);
}

// The corner pockets lie beyond the arena radius yet stay walkable, and stay so when units
// split them into small cells; their neighbours beyond the radius are sea either way.
TEST_F(GameWorldPathCellsTest, CornerPocketsStayWalkableWhenSplit) {
    TGameWorld* w = World(128);
    w->ApplyArenaRadius();
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    int pockets = 0;
    for (int r = 0; r < 128; ++r)
        for (int k = 0; k < 128; ++k) {
            if (!TGameWorld::IsCornerPocket(r, k)) continue;
            ++pockets;
            SCOPED_TRACE(testing::Message() << r << "," << k);
            ASSERT_TRUE(w->IsBeyondArenaRadius(r, k));
            EXPECT_EQ(Cell(r, k)->GetTopology(), FindPathCaseTopology("Plaine"));
            Cell(r, k)->Expand();
            ASSERT_TRUE(Cell(r, k)->IsExpanded());
            for (int x = 0; x < 5; ++x)
                for (int y = 0; y < 5; ++y) EXPECT_TRUE(soldat->IsCasePassable(Small(r, k, x, y), nullptr));
        }
    EXPECT_EQ(pockets, 24);
    for (auto [r, k] : {std::pair{16, 17}, std::pair{17, 16}, std::pair{0, 0}}) {
        EXPECT_EQ(Cell(r, k)->GetTopology(), FindPathCaseTopology("Mer"));
        Cell(r, k)->Expand();
        EXPECT_EQ(Small(r, k, 2, 2)->GetTopology(), FindPathCaseTopology("MerPetiteCase"));
    }
}

TEST_F(GameWorldPathCellsTest, TheReducerMergesUnusedCellsBack) {
    World(6);
    FReducer = XalNew<TTaskReducePathControlerCaseExpanded>();
    FFlags->FGameTime = 10;
    Cell(2, 2)->Expand();  // used now
    Cell(2, 2)->MarkUsed();
    Cell(3, 2)->Expand();  // one small cell occupied
    Small(3, 2, 1, 1)->MarkUsed();
    Mark(Small(3, 2, 1, 1), 10);
    Cell(2, 3)->Expand();  // expanded at build
    static_cast<TPathControlerCaseGameWorldExpanded*>(Cell(2, 3))->ExpandedAtBuild = true;
    EXPECT_EQ(FReducer->CurrentCount(), 3);

    FFlags->FGameTime = 11;
    for (int i = 0; i < 3; ++i) FReducer->Run(0.05);
    EXPECT_TRUE(Cell(2, 2)->IsExpanded() && Cell(3, 2)->IsExpanded() && Cell(2, 3)->IsExpanded());
    FFlags->FGameTime = 12.5;
    for (int i = 0; i < 3; ++i) FReducer->Run(0.05);
    EXPECT_FALSE(Cell(2, 2)->IsExpanded());
    EXPECT_TRUE(Cell(2, 2)->IsSimpleCase());
    EXPECT_TRUE(Cell(3, 2)->IsExpanded());
    EXPECT_TRUE(Cell(2, 3)->IsExpanded());
    EXPECT_EQ(FReducer->CurrentCount() + FReducer->NextCount(), 2);
}

// A save's lists: the cells given, in that order, the current list first; a cell the save did
// not name stays to be examined after them; each cell is in one list once.
TEST_F(GameWorldPathCellsTest, TheReducersListsComeBackInTheSavedOrder) {
    World(6);
    FReducer = XalNew<TTaskReducePathControlerCaseExpanded>();
    std::vector<TPathControlerCaseGameWorldExpanded*> cells;
    for (int x = 0; x < 4; ++x) {
        Cell(x, 1)->Expand();
        cells.push_back(static_cast<TPathControlerCaseGameWorldExpanded*>(Cell(x, 1)));
    }
    EXPECT_EQ(FReducer->GetCells(false), cells);
    FReducer->RestoreLists({cells[2], cells[0], cells[2]}, {cells[1], cells[0]});
    EXPECT_EQ(FReducer->GetCells(false), (std::vector{cells[2], cells[0], cells[3]}));
    EXPECT_EQ(FReducer->GetCells(true), (std::vector{cells[1]}));
}

TEST_F(GameWorldPathCellsTest, StraightRunsOverWorldAndSmallCells) {
    World(6);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    EXPECT_TRUE(Cell(1, 0)->IsBetween(Cell(0, 0), Cell(3, 0), nullptr, soldat));
    EXPECT_FALSE(Cell(1, 1)->IsBetween(Cell(0, 0), Cell(3, 0), nullptr, soldat));  // outside the rectangle
    TPathControlerCase::SetTopology(Cell(2, 0), FindPathCaseTopology("Mer"));
    EXPECT_FALSE(Cell(1, 0)->IsBetween(Cell(0, 0), Cell(3, 0), nullptr, soldat));
    TPathControlerCase::SetTopology(Cell(2, 0), FindPathCaseTopology("Plaine"));

    // Small cells: every case between them expanded, and the straight line clear.
    Cell(1, 2)->Expand();
    Cell(2, 2)->Expand();
    Cell(3, 2)->Expand();
    TPathControlerCase* a = Small(1, 2, 0, 2);
    TPathControlerCase* b = Small(3, 2, 4, 2);
    EXPECT_TRUE(Small(2, 2, 2, 2)->IsBetween(a, b, nullptr, soldat));
    Mark(Small(2, 2, 3, 2), 10);
    EXPECT_FALSE(Small(2, 2, 2, 2)->IsBetween(a, b, nullptr, soldat));
    EXPECT_TRUE(Small(1, 2, 2, 2)->IsBetween(a, Small(3, 2, 4, 4), nullptr, soldat)) << "a line that misses the mark";
    // A world case between them left whole: no answer from small cells.
    Cell(2, 2)->Reduce();
    EXPECT_FALSE(Small(1, 2, 2, 2)->IsBetween(a, b, nullptr, soldat));
}

TEST_F(GameWorldPathCellsTest, SpiralsAndFreePositions) {
    World(4);
    // From the world's corner: the corner case, then ring after ring, parts outside the grid
    // skipped; a ring wholly outside ends the walk.
    TSpiraleGameWorld* s = TSpiraleGameWorld::CreateAt({100, 100, 0}, 10);
    std::vector<TGameWorldCase*> seen;
    for (; !s->IsFinished() && seen.size() < 100; s->Next()) seen.push_back(s->GetCase());
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen[0]->GetRow(), 0);
    EXPECT_EQ(seen[0]->GetColumn(), 0);
    EXPECT_EQ(seen[1]->GetRow() + seen[1]->GetColumn(), 1);
    EXPECT_EQ(seen[3]->GetRow(), 1);
    EXPECT_EQ(seen[3]->GetColumn(), 1);
    s->Restart();
    EXPECT_EQ(s->GetCase(), seen[0]);
    XalFree(s);
    s = TSpiraleGameWorld::CreateAt({100, 100, 0}, 1);
    int count = 0;
    for (; !s->IsFinished(); s->Next()) ++count;
    EXPECT_EQ(count, 4);
    XalFree(s);

    THelperSpiraleGameWorld helper;
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TPlancher* world = WorldContext().WorldFloor;
    EXPECT_EQ(helper.FindFreeCase({100, 100, 0}, world, true, nullptr, soldat), Cell(0, 0));
    Mark(Cell(0, 0), 5);
    TPathControlerCase::SetTopology(Cell(1, 0), FindPathCaseTopology("Mer"));
    // Occupied: the nearest free one of the next ring (sea refused).
    EXPECT_EQ(helper.FindFreeCase({100, 300, 0}, world, true, nullptr, soldat), Cell(0, 1));
    EXPECT_EQ(helper.FindFreeCase({100, 300, 0}, world, false, nullptr, soldat), Cell(0, 0));
    // An expanded cell answers its nearest accepted small cell, the first in index order on a tie.
    Cell(2, 2)->Expand();
    Mark(Small(2, 2, 0, 0), 10);
    EXPECT_EQ(helper.FindFreeCase({2 * 680 + 10, 2 * 680 + 10, 0}, world, false, nullptr, soldat), Small(2, 2, 0, 1));
    EXPECT_EQ(helper.FindFreeCase({2 * 680 + 10, 2 * 680 + 90, 0}, world, false, nullptr, soldat), Small(2, 2, 0, 1));
    EXPECT_EQ(helper.FindFreeCase({2 * 680 + 90, 2 * 680 + 10, 0}, world, false, nullptr, soldat), Small(2, 2, 1, 0));

    TPlancher* floor = nullptr;
    TD3DVector p;
    ASSERT_TRUE(helper.FindFreePosition({1500, 200, 7}, world, true, nullptr, floor, p, soldat));
    EXPECT_EQ(floor, world);
    EXPECT_FLOAT_EQ(p.z, 7);  // its own cell is free: the point itself
    ASSERT_TRUE(helper.FindFreePosition({100, 100, 7}, world, true, nullptr, floor, p, soldat));
    EXPECT_FLOAT_EQ(p.x, Cell(0, 1)->GetCentreX());
    EXPECT_FLOAT_EQ(p.z, 0);
}

namespace {
// The shortest route between two world cells as the mover steps (every step's length times 1,
// plain ground), by Dijkstra over the n × n grid; -1 without one.
double ShortestWorldRoute(const std::vector<uint8_t>& sea, int n, int a, int b, bool diagonals) {
    std::vector<double> best(sea.size(), -1);
    using TEntry = std::pair<double, int>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> open;
    best[size_t(a)] = 0;
    open.push({0, a});
    while (!open.empty()) {
        const auto [d, c] = open.top();
        open.pop();
        if (d > best[size_t(c)]) continue;
        if (c == b) return d;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = c % n + dx, y = c / n + dy, m = y * n + x;
                if ((!dx && !dy) || (dx && dy && !diagonals) || x < 0 || y < 0 || x >= n || y >= n || sea[size_t(m)])
                    continue;
                const double nd = d + (dx && dy ? std::sqrt(2.0) : 1.0) * TGameWorld::kSizeCase;
                if (best[size_t(m)] < 0 || nd < best[size_t(m)]) {
                    best[size_t(m)] = nd;
                    open.push({nd, m});
                }
            }
    }
    return -1;
}

// What is wrong with a path from a to b over world cells ("" when nothing): its ends, a step
// that is no neighbour's for the mover, a refused cell between its ends; its length goes to `length`.
std::string WorldRouteFault(const TPathControlerWayPath* path, TPathControlerCase* a, TPathControlerCase* b,
                            TPathControlerCaseEvaluator* e, double& length) {
    length = 0;
    if (!path || path->Count() < 1 || path->Get(0) != a || path->Get(path->Count() - 1) != b) return "ends";
    for (int i = 1; i < path->Count(); ++i) {
        const TPathControlerCase* p = path->Get(i - 1);
        const TPathControlerCase* c = path->Get(i);
        const int dx = std::abs(c->GetCaseX() - p->GetCaseX()), dy = std::abs(c->GetCaseY() - p->GetCaseY());
        if (dx > 1 || dy > 1 || dx + dy == 0 || (dx + dy == 2 && !e->AllowsDiagonal())) return "step " + std::to_string(i);
        if (i + 1 < path->Count() && !e->IsCasePassable(path->Get(i), nullptr)) return "refused " + std::to_string(i);
        length += std::hypot(double(c->GetCentreX() - p->GetCentreX()), double(c->GetCentreY() - p->GetCentreY()));
    }
    return "";
}
}  // namespace

TEST_F(GameWorldPathCellsTest, SearchesOverWorldCellsStayValidAndWithinTheirBound) {
    constexpr int n = 40;
    World(n);
    std::mt19937 rng(7);
    std::vector<uint8_t> sea(size_t(n * n));
    for (int i = 0; i < n * n; ++i) {
        sea[size_t(i)] = rng() % 4 == 0;
        TPathControlerCase::SetTopology(Cell(i % n, i / n), FindPathCaseTopology(sea[size_t(i)] ? "Mer" : "Plaine"));
    }
    auto* graph = XalNew<TXalStarGraphKardun>();
    for (const char* name : {"Soldat", "Vehicule"}) {
        SCOPED_TRACE(name);
        TPathControlerCaseEvaluator* e = FindPathCaseEvaluator(name);
        int found = 0;
        for (int k = 0; k < 30; ++k) {
            int a = 0, b = 0;
            while (sea[size_t(a)] || sea[size_t(b)] || a == b) {
                a = int(rng() % unsigned(n * n));
                b = int(rng() % unsigned(n * n));
            }
            TPathControlerWayPath* path = nullptr;
            const bool answer = graph->Search(Cell(a % n, a / n), Cell(b % n, b / n), 1 << 20, path, e, nullptr);
            const double best = ShortestWorldRoute(sea, n, a, b, e->AllowsDiagonal());
            ASSERT_EQ(answer, best >= 0) << a << " to " << b;
            if (answer) {
                ++found;
                double length = 0;
                EXPECT_EQ(WorldRouteFault(path, Cell(a % n, a / n), Cell(b % n, b / n), e, length), "");
                EXPECT_LE(length, 1.2 * best + 1e-2) << a << " to " << b;
            }
            XalFree(path);
        }
        EXPECT_GT(found, 20);
    }
    EXPECT_EQ(graph->GetState(TAStarGraph::kImmediate)->Status, TPRStar::kIdle);
    XalFree(graph);
}

TEST_F(GameWorldPathCellsTest, TheEstimateFollowsTheMoversNeighbourRuleOverWorldCellsOnly) {
    World(4);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    EXPECT_EQ(TAStar::EstimateFor(Cell(0, 0), Cell(3, 2), soldat), TAStar::kEstimateOctile);
    EXPECT_EQ(TAStar::EstimateFor(Cell(0, 0), Cell(3, 2), FindPathCaseEvaluator("Vehicule")), TAStar::kEstimateManhattan);
    EXPECT_EQ(TAStar::EstimateFor(Cell(0, 0), Cell(3, 2), nullptr), TAStar::kEstimateEuclid);
    Cell(2, 2)->Expand();
    EXPECT_EQ(TAStar::EstimateFor(Cell(0, 0), Small(2, 2, 1, 1), soldat), TAStar::kEstimateOctile);
    // A floor's cells may lie any way round: the straight line.
    TPathControlerCasePlancher* floorCell =
        TPathControlerCasePlancher::CreateAt(FindPathCaseTopology("Plancher"), 50, 50, 0, 0, nullptr);
    EXPECT_EQ(TAStar::EstimateFor(floorCell, Cell(3, 2), soldat), TAStar::kEstimateEuclid);
    EXPECT_EQ(TAStar::EstimateFor(Cell(3, 2), floorCell, soldat), TAStar::kEstimateEuclid);
    floorCell->Kill();

    // A search started for one mover and sliced for another takes the other's estimate.
    auto* graph = XalNew<TXalStarGraphKardun>();
    graph->Evaluator = soldat;
    graph->StartSearch(Cell(0, 0), Cell(3, 3));
    EXPECT_EQ(graph->Current()->Estimate, TAStar::kEstimateOctile);
    graph->Evaluator = FindPathCaseEvaluator("Vehicule");
    int32_t expansions = 0;
    TPathControlerWayPath* path = nullptr;
    graph->RunSlice(1, expansions, path);
    EXPECT_EQ(graph->Current()->Estimate, TAStar::kEstimateManhattan);
    graph->Evaluator = soldat;
    graph->RunSlice(1, expansions, path);
    EXPECT_EQ(graph->Current()->Estimate, TAStar::kEstimateOctile);
    XalFree(path);
    XalFree(graph);
}

// Path orders give a search 5000 expansions: vehicles, which only step along the sides, must
// cross an open arena within them, on routes no longer than 1.2× the shortest.
TEST_F(GameWorldPathCellsTest, MoversCrossAnOpenArenaWithinThePathOrdersLimit) {
    constexpr int n = 128;
    World(n);
    auto* graph = XalNew<TXalStarGraphKardun>();
    std::mt19937 rng(11);
    for (const char* name : {"Vehicule", "Soldat"}) {
        SCOPED_TRACE(name);
        TPathControlerCaseEvaluator* e = FindPathCaseEvaluator(name);
        graph->Evaluator = e;
        for (int k = 0; k < 200; ++k) {
            auto pick = [&rng] { return int(rng() % unsigned(n)); };
            const int ax = pick(), ay = pick(), bx = pick(), by = pick();
            TPathControlerWayPath* path = nullptr;
            ASSERT_EQ(graph->SearchNow(Cell(ax, ay), Cell(bx, by), 5000, path), 1)
                << "(" << ax << ", " << ay << ") to (" << bx << ", " << by << ")";
            const double dx = std::abs(ax - bx), dy = std::abs(ay - by);
            const double best = TGameWorld::kSizeCase * (e->AllowsDiagonal() ? std::max(dx, dy) +
                                                                                    (std::sqrt(2.0) - 1) * std::min(dx, dy)
                                                                              : dx + dy);
            double length = 0;
            EXPECT_EQ(WorldRouteFault(path, Cell(ax, ay), Cell(bx, by), e, length), "");
            EXPECT_LE(length, 1.2 * best + 1e-2);
            XalFree(path);
        }
    }
    XalFree(graph);
}

// The graph's answers are the plain search's, cell for cell, over world cells: sea, cells split
// into small cells (up to twelve neighbours), occupants that come and go between searches, both
// neighbour rules. One graph for all, so that what a search keeps must follow the changes.
TEST_F(GameWorldPathCellsTest, AnswersAsThePlainSearchWhileTheCellsChange) {
    constexpr int n = 24;
    World(n);
    std::mt19937 rng(5);
    for (int i = 0; i < n * n; ++i)
        if (rng() % 5 == 0) TPathControlerCase::SetTopology(Cell(i % n, i / n), FindPathCaseTopology("Mer"));
    auto* graph = XalNew<TXalStarGraphKardun>();
    // Each stage starts with the mover the last one ended with (foot soldiers, who enter small
    // cells, after the cells are split): what its searches kept from the cells before the
    // change must not serve after it.
    bool soldatFirst = false;
    auto compare = [&](const char* stage) {
        SCOPED_TRACE(stage);
        const char* order[2] = {"Soldat", "Vehicule"};
        if (!soldatFirst) std::swap(order[0], order[1]);
        soldatFirst = !soldatFirst;
        for (const char* name : order) {
            SCOPED_TRACE(name);
            TPathControlerCaseEvaluator* e = FindPathCaseEvaluator(name);
            std::mt19937 pick(3);
            for (int k = 0; k < 60; ++k) {
                TPathControlerCase* a = Cell(int(pick() % n), int(pick() % n));
                TPathControlerCase* b = Cell(int(pick() % n), int(pick() % n));
                if (a->IsExpanded()) a = a->GetPetiteCase(2, 2);
                if (b->IsExpanded()) b = b->GetPetiteCase(1, 3);
                const std::vector<TPathControlerCase*> plain = AStarPlainSearch(a, b, e);
                TPathControlerWayPath* path = nullptr;
                ASSERT_EQ(graph->Search(a, b, 1 << 20, path, e, nullptr), !plain.empty()) << k;
                if (!path) continue;
                std::vector<TPathControlerCase*> cells;
                for (int i = 0; i < path->Count(); ++i) cells.push_back(path->Get(i));
                EXPECT_EQ(cells, plain) << k;
                XalFree(path);
            }
        }
    };
    compare("sea");
    for (int i = 0; i < 12; ++i) Cell(3 + int(rng() % (n - 6)), 3 + int(rng() % (n - 6)))->Expand();
    compare("expanded cells");
    // World cells held by occupants, and small cells within the expanded ones.
    for (int i = 0; i < 40; ++i) Mark(Cell(int(rng() % n), int(rng() % n)), 100);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            if (Cell(x, y)->IsExpanded()) Mark(Small(x, y, 2, int(rng() % 5)), 10);
    compare("occupants");
    for (TPathControlerCaseModificator* m : FMods)
        if (m->Cell) TPathControlerCase::RemoveModificator(m->Cell, m);
    compare("occupants gone");
    XalFree(graph);
}

// A background search whose cells change between its slices: the expanded cell's old record
// must not be taken for its replacements', and the path found is a valid one.
TEST_F(GameWorldPathCellsTest, ASearchGoesOnOverCellsExpandedBetweenItsSlices) {
    constexpr int n = 16;
    World(n);
    auto* graph = XalNew<TXalStarGraphKardun>();
    TPathControlerCaseEvaluator* e = FindPathCaseEvaluator("Soldat");
    graph->Evaluator = e;
    graph->StartSearch(Cell(0, 8), Cell(15, 8));
    TPathControlerWayPath* path = nullptr;
    int32_t expansions = 0;
    ASSERT_EQ(graph->RunSlice(4, expansions, path), 2);
    // Cells the search has met and cells ahead of it.
    Cell(1, 8)->Expand();
    Cell(8, 8)->Expand();
    int answer = 2;
    for (int slices = 0; answer == 2 && slices < 1000; ++slices) answer = graph->RunSlice(4, expansions, path);
    // The chain may run through a cell that died: then no path, else a valid one.
    if (answer == 1) {
        ASSERT_EQ(path->Get(0), Cell(0, 8));
        ASSERT_EQ(path->Get(path->Count() - 1), Cell(15, 8));
        for (int i = 1; i < path->Count(); ++i) {
            std::vector<TPathControlerCase*> around(40);
            around.resize(size_t(path->Get(i - 1)->CollectVoisins(e, around.data(), int(around.size()))));
            EXPECT_NE(std::find(around.begin(), around.end(), path->Get(i)), around.end()) << "step " << i;
        }
        XalFree(path);
    } else {
        EXPECT_EQ(answer, 0);
    }
    graph->ReleaseNodes();
    // A fresh search over the changed cells answers as the plain one.
    const std::vector<TPathControlerCase*> plain = AStarPlainSearch(Cell(0, 7), Cell(15, 9), e);
    ASSERT_EQ(graph->SearchNow(Cell(0, 7), Cell(15, 9), 1 << 20, path), 1);
    std::vector<TPathControlerCase*> cells;
    for (int i = 0; i < path->Count(); ++i) cells.push_back(path->Get(i));
    EXPECT_EQ(cells, plain);
    XalFree(path);
    XalFree(graph);
}

#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/CFFlags.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathCaseTypes.h"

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

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/trajectory/RasterSegment.h"

namespace {
std::vector<TRasterCell> RasterWalkSingle(TD3DVector a, TD3DVector b, float size) {
    TXalRasterSegment r(size);
    r.Start(a, b);
    std::vector<TRasterCell> cells;
    for (int guard = 0; !r.Finished() && guard < 1000; ++guard) {
        TRasterCell c;
        r.Next(c);
        cells.push_back(c);
    }
    return cells;
}

struct TRasterPiece {
    TRasterCell Cell;
    TD3DVector P, Q;
};

std::vector<TRasterPiece> RasterWalkDouble(TD3DVector a, TD3DVector b, double size) {
    TNewXalRasterSegment r(a, b, size);
    std::vector<TRasterPiece> pieces;
    for (int guard = 0; !r.PreviousFinished() && guard < 1000; ++guard) {
        TRasterPiece p;
        r.CurrentCell(p.Cell);
        r.CurrentPiece(p.P, p.Q);
        pieces.push_back(p);
        r.Next();
    }
    return pieces;
}

std::vector<TRasterCell> RasterCellsOf(const std::vector<TRasterPiece>& pieces) {
    std::vector<TRasterCell> cells;
    for (const TRasterPiece& p : pieces) cells.push_back(p.Cell);
    return cells;
}
}  // namespace

TEST(XalRasterSegment, WalksTheCellsASegmentCrosses) {
    struct {
        const char* name;
        TD3DVector a, b;
        std::vector<TRasterCell> cells;
    } cases[] = {
        {"inside one cell", {1, 1, 0}, {5, 5, 0}, {{0, 0}}},
        {"horizontal", {5, 5, 0}, {35, 5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"backwards", {35, 5, 0}, {5, 5, 0}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {"through a grid corner: X first", {5, 5, 0}, {15, 15, 0}, {{0, 0}, {1, 0}, {1, 1}}},
        {"below zero", {-5, -5, 0}, {5, -15, 0}, {{-1, -1}, {0, -1}, {0, -2}}},
        {"vertical, Z ignored", {5, 5, 100}, {5, 25, -40}, {{0, 0}, {0, 1}, {0, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RasterWalkSingle(c.a, c.b, 10), c.cells) << c.name;
}

// Points that are not numbers end the walks at once instead of never.
TEST(XalRasterSegment, WalksWithPointsThatAreNotNumbersEnd) {
    EXPECT_LE(RasterWalkSingle({NAN, 5, 0}, {35, 5, 0}, 10).size(), 10u);
    EXPECT_LE(RasterWalkSingle({5, 5, 0}, {INFINITY, 5, 0}, 10).size(), 1000u);
    EXPECT_LE(RasterWalkDouble({NAN, 5, 0}, {35, 5, 0}, 10).size(), 1u);
}

TEST(NewXalRasterSegment, GivesEachCellWithThePieceInsideIt) {
    // One cell, once, with its piece in the cell's unit square.
    std::vector<TRasterPiece> one = RasterWalkDouble({1, 1, 0}, {5, 5, 0}, 10);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Cell, (TRasterCell{0, 0}));
    EXPECT_NEAR(one[0].P.x, 0.1, 1e-6);
    EXPECT_NEAR(one[0].Q.y, 0.5, 1e-6);
    // A point: its cell once.
    EXPECT_EQ(RasterCellsOf(RasterWalkDouble({25, 5, 0}, {25, 5, 0}, 10)), (std::vector<TRasterCell>{{2, 0}}));

    struct {
        const char* name;
        TD3DVector a, b;
        std::vector<TRasterCell> cells;
    } cases[] = {
        {"horizontal", {5, 5, 0}, {35, 5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Walked from the end with the smaller X whatever the order given.
        {"reversed", {35, 5, 0}, {5, 5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"vertical from the smaller Y", {5, 35, 0}, {5, 5, 0}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        // Ends on grid lines belong to the lower cell: no cell 3 for an end at X = 30.
        {"ends on grid lines", {10, 5, 0}, {30, 5, 0}, {{1, 0}, {2, 0}}},
        // Along a grid line: the row above it, whose floor the points share.
        {"along a grid line", {5, 10, 0}, {25, 10, 0}, {{0, 1}, {1, 1}, {2, 1}}},
        {"below zero", {-15, -5, 0}, {5, -5, 0}, {{-2, -1}, {-1, -1}, {0, -1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RasterCellsOf(RasterWalkDouble(c.a, c.b, 10)), c.cells) << c.name;

    std::vector<TRasterPiece> h = RasterWalkDouble({5, 5, 0}, {35, 5, 0}, 10);
    EXPECT_NEAR(h[0].P.x, 0.5, 1e-6);
    EXPECT_NEAR(h[0].Q.x, 1.0, 1e-6);
    EXPECT_NEAR(h[1].P.x, 0.0, 1e-6);
    EXPECT_NEAR(h[3].Q.x, 0.5, 1e-6);
}

TEST(MappingQuadrilatere, CoversTheCellsOfAConvexShape) {
    auto* m = XalNew<TMappingQuadrilatere>();
    auto cells = [&] {
        std::vector<TRasterCell> v;
        for (int i = 0; i < m->Count(); ++i) {
            TRasterCell c;
            m->GetCell(i, c);
            v.push_back(c);
        }
        return v;
    };
    // Smaller than a cell: its cell.
    m->Map({2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}, 10);
    EXPECT_EQ(cells(), (std::vector<TRasterCell>{{0, 0}}));
    // 3 × 2 cells on the grid: its six cells and those its right and top edges touch, by X then Y.
    m->Map({0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, 10);
    EXPECT_EQ(cells(), (std::vector<TRasterCell>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1},
                                                 {2, 2}, {3, 0}, {3, 1}}));
    // A diamond: its middle is filled, its bounding box's corners are not.
    m->Map({50, 0, 0}, {100, 50, 0}, {50, 100, 0}, {0, 50, 0}, 10);
    const std::vector<TRasterCell> d = cells();
    EXPECT_NE(std::find(d.begin(), d.end(), TRasterCell{5, 5}), d.end());
    EXPECT_EQ(std::find(d.begin(), d.end(), TRasterCell{0, 0}), d.end());
    EXPECT_EQ(std::find(d.begin(), d.end(), TRasterCell{9, 9}), d.end());
    // Wider than any grid before it: the scratch grid grows instead of writing past its end.
    m->Map({0, 0, 0}, {2000, 0, 0}, {2000, 1500, 0}, {0, 1500, 0}, 10);
    EXPECT_EQ(m->Count(), 201 * 151 - 1);
    // Beyond any footprint, or not a number: nothing, and no giant marking grid.
    m->Map({0, 0, 0}, {1e7f, 0, 0}, {1e7f, 10, 0}, {0, 10, 0}, 10);
    EXPECT_EQ(m->Count(), 0);
    m->Map({0, 0, 0}, {NAN, 0, 0}, {10, 10, 0}, {0, 10, 0}, 10);
    EXPECT_EQ(m->Count(), 0);
    XalFree(m);
}

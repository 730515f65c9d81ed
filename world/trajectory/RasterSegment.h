#pragma once
// Grid walkers in the horizontal plane (Z ignored): the cells a segment crosses, in single
// precision or in double precision with the piece of the segment inside each cell, and every
// cell a convex quadrilateral covers (formations, rectangle floors, ground occupation).

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalObject.h"

struct TRasterCell {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TRasterCell& o) const { return X == o.X && Y == o.Y; }
};

// A grid traversal from the start cell to the end cell; ties between an X and a Y crossing
// step along X first.
class TXalRasterSegment : public TSuperXalObject {
    XAL_CLASS(TXalRasterSegment, TSuperXalObject)
    XAL_CELL_ALLOCATED(TXalRasterSegment, TCellPages::Page4K)
public:
    TXalRasterSegment() = default;
    explicit TXalRasterSegment(float cellSize) : FSize(cellSize) {}

    void Start(const TD3DVector& a, const TD3DVector& b);
    // Gives the current cell and moves on.
    void Next(TRasterCell& cell);
    bool Finished() const { return FFinished; }
    float GetLength() const { return FLength; }

private:
    float FSize = 1;
    float FStepX = 0, FStepY = 0;
    int32_t FSignX = 0, FSignY = 0;
    TRasterCell FCurrent, FEnd;
    float FNextX = 0, FNextY = 0;
    float FLast = 0;
    bool FFinished = true;
    float FLength = 0;
    // Cells left before the end cell must have been reached: a walk that rounding (or a point
    // that is not a number) keeps from its end still stops.
    int64_t FStepsLeft = 0;
};

// Walks from the end with the smaller X (the smaller Y on equal X): loop with
// `while (!r.PreviousFinished()) { r.CurrentCell(c); r.CurrentPiece(p, q); r.Next(); }`.
class TNewXalRasterSegment : public TSuperXalObject {
    XAL_CLASS(TNewXalRasterSegment, TSuperXalObject)
    XAL_CELL_ALLOCATED(TNewXalRasterSegment, TCellPages::Page4K)
public:
    TNewXalRasterSegment() = default;
    TNewXalRasterSegment(const TD3DVector& a, const TD3DVector& b, double cellSize);

    void Next();
    // True once the last piece has been given.
    bool PreviousFinished() const { return FPreviousFinished; }
    bool Finished() const { return FFinished; }
    // The cell of the piece between the previous and the current parameter; a point on a grid
    // line belongs to the lower of the two cells.
    void CurrentCell(TRasterCell& cell) const;
    // The piece's two ends in the cell's own unit square, Z 0.
    void CurrentPiece(TD3DVector& p, TD3DVector& q) const;
    double GetCellSize() const { return FSize; }

private:
    void PointAt(double t, double& x, double& y) const;

    double FSize = 1;
    double FEndX = 0, FEndY = 0;
    double FStartX = 0, FStartY = 0;
    double FAdvanceX = 0, FAdvanceY = 0;
    double FTotal = 0;
    double FCurrent = 0, FPrevious = 0;
    bool FPreviousFinished = false;
    bool FFinished = false;
    int32_t FOffsetX = 10, FOffsetY = 10;
};

// Every cell covered by the convex quadrilateral c1–c2–c3–c4, by increasing X then Y. A shape
// wider than kMaxSide cells (or with a corner that is not a number) covers nothing: footprints
// and small floors are a few cells wide, and the marking grid must stay small.
class TMappingQuadrilatere : public TSuperXalObject {
    XAL_CLASS(TMappingQuadrilatere, TSuperXalObject)
public:
    static constexpr int32_t kMaxSide = 1024;
    void Map(const TD3DVector& c1, const TD3DVector& c2, const TD3DVector& c3, const TD3DVector& c4, double cellSize);
    int Count() const { return FCount; }
    void GetCell(int i, TRasterCell& cell) const { cell = FCells[size_t(i)]; }

private:
    std::vector<TRasterCell> FCells;
    int FCount = 0;
    TD3DVector FCorners[4];
    double FSize = 1;
    int32_t FSide = 0;
    int32_t FOriginX = 0, FOriginY = 0;
    // The marking grid, kept from one call to the next so that mapping does not allocate; it
    // grows for a shape wider than any before it.
    std::vector<uint8_t> FScratch;
};

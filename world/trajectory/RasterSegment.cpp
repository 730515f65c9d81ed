/*
 * Turns segments in the horizontal plane into grid cells. The single-precision walker is set up by
 * Start and moves one cell per Next, comparing the distances to the next X and Y grid lines. The
 * double-precision walker cuts the segment at the grid lines it crosses and describes the piece
 * between its previous and current parameters. The quadrilateral mapper runs that second walker
 * along its four edges, marks the cells met in a scratch grid, then fills each row between its
 * outermost marks.
 */
#include "world/trajectory/RasterSegment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

XAL_IMPLEMENT_CLASS(TXalRasterSegment)
XAL_IMPLEMENT_CLASS(TNewXalRasterSegment)
XAL_IMPLEMENT_CLASS(TMappingQuadrilatere)
XAL_MARK_INTERNAL(TXalRasterSegment)
XAL_MARK_INTERNAL(TNewXalRasterSegment)
XAL_MARK_INTERNAL(TMappingQuadrilatere)

// ---- single precision ----
void TXalRasterSegment::Start(const TD3DVector& a, const TD3DVector& b) {
    FFinished = false;
    FLast = 0;
    FCurrent = {FloorInt(a.x / FSize), FloorInt(a.y / FSize)};
    FEnd = {FloorInt(b.x / FSize), FloorInt(b.y / FSize)};
    FLength = 0;
    // Each move changes X or Y by one, so this is the number of moves to the end plus one: from
    // (0,0) to (2,1) the budget is 4, and three moves arrive with 1 left.
    FStepsLeft = std::llabs(int64_t(FEnd.X) - FCurrent.X) + std::llabs(int64_t(FEnd.Y) - FCurrent.Y) + 1;
    // Within one cell the length stays 0 and the crossing fields are left unset; Next finishes
    // before it would read them.
    if (FCurrent == FEnd) return;
    TD3DVector d{b.x - a.x, b.y - a.y, 0};
    FLength = VecLength(d);
    VecNormalize(d);
    if (d.x != 0) {
        // FStepX is the distance along the segment between two X grid lines, FNextX the distance
        // from a to the first one: with cell size 2, a.x = 1 and direction (1,0) they are 2 and 1.
        FStepX = FSize / d.x;
        if (FStepX > 0) {
            FSignX = 1;
            FNextX = ((float(FCurrent.X) + 1) * FSize - a.x) / std::fabs(d.x);
        } else {
            FSignX = -1;
            FStepX = -FStepX;
            FNextX = (FSize * float(FCurrent.X) - a.x) / d.x;
        }
    } else {
        FStepX = 0;
        FSignX = 0;
        FNextX = 1e8f;
    }
    if (d.y != 0) {
        FStepY = FSize / d.y;
        if (FStepY > 0) {
            FSignY = 1;
            FNextY = ((float(FCurrent.Y) + 1) * FSize - a.y) / std::fabs(d.y);
        } else {
            FSignY = -1;
            FStepY = -FStepY;
            FNextY = (FSize * float(FCurrent.Y) - a.y) / d.y;
        }
    } else {
        FStepY = 0;
        FSignY = 0;
        FNextY = 1e7f;
    }
}

void TXalRasterSegment::Next(TRasterCell& cell) {
    cell = FCurrent;
    if (FFinished) return;
    if (FCurrent == FEnd) {
        FFinished = true;
        return;
    }
    // The signs are tested as well as the distances, so a horizontal segment longer than the 1e7
    // given to FNextY still steps along X.
    if (FSignX != 0 && (FNextX <= FNextY || FSignY == 0)) {
        FCurrent.X += FSignX;
        FLast = FNextX;
        FNextX += FStepX;
    } else {
        FCurrent.Y += FSignY;
        FLast = FNextY;
        FNextY += FStepY;
    }
    // Rounding may walk past the end cell on a corner; a whole cell beyond the segment stops it.
    if (FLast > FLength + FSize || --FStepsLeft <= 0) FFinished = true;
}

// ---- double precision ----
namespace {
double RasterRoundTo5Decimals(double v) { return std::floor(v * 100000.0 + 0.5) / 100000.0; }
}  // namespace

TNewXalRasterSegment::TNewXalRasterSegment(const TD3DVector& a, const TD3DVector& b, double cellSize)
    : FSize(cellSize) {
    double ax = double(a.x) / cellSize + FOffsetX, ay = double(a.y) / cellSize + FOffsetY;
    double bx = double(b.x) / cellSize + FOffsetX, by = double(b.y) / cellSize + FOffsetY;
    if (bx < ax || (bx == ax && by < ay)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    FStartX = ax;
    FStartY = ay;
    FEndX = bx;
    FEndY = by;
    const double dx = bx - ax, dy = by - ay;
    // The parameter t counts cells along the longer axis, whose rate is 1 or -1. From (0.5,0.5) to
    // (2.5,1) with cell size 1 the rates are 1 and 0.25 and FTotal is 2.
    if (std::fabs(dx) > std::fabs(dy)) {
        FAdvanceX = 1;
        FAdvanceY = dy / dx;
        FTotal = std::fabs(dx);
    } else if (dy != 0) {
        FAdvanceX = dx / std::fabs(dy);
        FAdvanceY = dy > 0 ? 1 : -1;
        FTotal = std::fabs(dy);
    } else {
        FAdvanceX = 1;
        FAdvanceY = 0;
        FTotal = 0;
    }
    // A point that is not a number gives a walk of nothing rather than one without end.
    if (!std::isfinite(FTotal) || !std::isfinite(FAdvanceX) || !std::isfinite(FAdvanceY)) FTotal = 0;
    // The first piece is made ready here, so a loop reads before it calls Next. A zero-length
    // segment still gives one cell, because FPreviousFinished stays false until the first Next.
    if (FTotal != 0)
        Next();
    else
        FFinished = true;
}

void TNewXalRasterSegment::PointAt(double t, double& x, double& y) const {
    x = FStartX + t * FAdvanceX;
    y = FStartY + t * FAdvanceY;
}

void TNewXalRasterSegment::Next() {
    FPreviousFinished = FFinished;
    if (FFinished) return;
    FPrevious = FCurrent;
    double x, y;
    PointAt(FCurrent, x, y);
    double fx = -100000, fy = -100000;
    if (FAdvanceX > 0) fx = std::floor(x) + 1 - x;
    else if (FAdvanceX < 0) fx = std::ceil(x) - 1 - x;
    if (FAdvanceY > 0) fy = std::floor(y) + 1 - y;
    else if (FAdvanceY < 0) fy = std::ceil(y) - 1 - y;
    if (FAdvanceX != 0 && FAdvanceY != 0) {
        // o is the X travel at which the next Y line is met; the nearer line wins and the other
        // offset is scaled to the same point.
        const double o = FAdvanceX * (fy / FAdvanceY);
        if (std::fabs(fx) >= std::fabs(o))
            fx = o;
        else
            fy = FAdvanceY * (fx / FAdvanceX);
    }
    // The offset along the axis of rate 1 or -1 is itself the step in t, so the -100000 of a
    // motionless axis is not used. The constructor's example goes 0, 0.5, 1.5, 2.
    FCurrent += FAdvanceX != 1 ? std::fabs(fy) : std::fabs(fx);
    if (!(FCurrent < FTotal)) {
        FCurrent = FTotal;
        FFinished = true;
    }
}

void TNewXalRasterSegment::CurrentCell(TRasterCell& cell) const {
    double xp, yp, xc, yc;
    PointAt(FPrevious, xp, yp);
    PointAt(FCurrent, xc, yc);
    // Brings a crossing computed as 10.9999999 back to 11; without it the floor below would name
    // the neighbouring cell.
    xp = RasterRoundTo5Decimals(xp);
    yp = RasterRoundTo5Decimals(yp);
    xc = RasterRoundTo5Decimals(xc);
    yc = RasterRoundTo5Decimals(yc);
    cell.X = FloorInt(std::min(xp, xc)) - FOffsetX;
    cell.Y = FloorInt(std::min(yp, yc)) - FOffsetY;
}

void TNewXalRasterSegment::CurrentPiece(TD3DVector& p, TD3DVector& q) const {
    TRasterCell c;
    CurrentCell(c);
    auto local = [&](double t, TD3DVector& out) {
        double x, y;
        PointAt(t, x, y);
        const double lx = RasterRoundTo5Decimals(x) - FOffsetX - c.X;
        const double ly = RasterRoundTo5Decimals(y) - FOffsetY - c.Y;
        out = {float(std::clamp(lx, 0.0, 1.0)), float(std::clamp(ly, 0.0, 1.0)), 0};
    };
    local(FPrevious, p);
    local(FCurrent, q);
}

// ---- quadrilateral ----
void TMappingQuadrilatere::Map(const TD3DVector& c1, const TD3DVector& c2, const TD3DVector& c3,
                               const TD3DVector& c4, double cellSize) {
    FCorners[0] = c1;
    FCorners[1] = c2;
    FCorners[2] = c3;
    FCorners[3] = c4;
    FSize = cellSize;
    double minX = c1.x, minY = c1.y, maxX = c1.x, maxY = c1.y;
    for (const TD3DVector& c : FCorners) {
        minX = std::min(minX, double(c.x));
        minY = std::min(minY, double(c.y));
        maxX = std::max(maxX, double(c.x));
        maxY = std::max(maxY, double(c.y));
    }
    FCount = 0;
    FCells.clear();
    bool finite = true;
    for (const TD3DVector& c : FCorners) finite = finite && std::isfinite(c.x) && std::isfinite(c.y);
    const double spanX = maxX / cellSize - minX / cellSize, spanY = maxY / cellSize - minY / cellSize;
    // The comparisons are phrased so that a NaN fails them. The margin of 4 keeps FSide, border
    // cells included, below kMaxSide.
    if (!finite || !(cellSize > 0) || !(spanX >= 0 && spanX < kMaxSide - 4) || !(spanY >= 0 && spanY < kMaxSide - 4)) {
        FSide = 0;
        return;
    }
    FOriginX = FloorInt(minX / cellSize) - 1;
    FOriginY = FloorInt(minY / cellSize) - 1;
    // The grid is square with a free border: corners from 0.5 to 2.5 on both axes at cell size 1
    // give origin -1 and side 5, so cells -1 to 3.
    FSide = std::max(FloorInt(maxX / cellSize) - FOriginX + 1, FloorInt(maxY / cellSize) - FOriginY + 1) + 1;
    const size_t side = size_t(FSide);
    if (FScratch.size() < side * side) FScratch.resize(side * side);
    std::fill(FScratch.begin(), FScratch.begin() + std::ptrdiff_t(side * side), uint8_t(0));
    auto mark = [&](int32_t x, int32_t y) {
        const int32_t rx = x - FOriginX, ry = y - FOriginY;
        if (rx >= 0 && ry >= 0 && rx < FSide && ry < FSide) FScratch[size_t(rx) * side + size_t(ry)] = 1;
    };
    for (int e = 0; e < 4; ++e) {
        TNewXalRasterSegment r(FCorners[e], FCorners[(e + 1) % 4], cellSize);
        TRasterCell c;
        while (!r.PreviousFinished()) {
            r.CurrentCell(c);
            mark(c.X, c.Y);
            r.Next();
        }
    }
    // In a convex shape each row is a single run of cells, so its outermost edge marks bound it; a
    // concave shape would have its gaps filled too.
    for (int32_t y = 0; y < FSide; ++y) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < FSide; ++x)
            if (FScratch[size_t(x) * side + size_t(y)]) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        for (int32_t x = first; x <= last; ++x) FScratch[size_t(x) * side + size_t(y)] = 1;
        FCount += last - first + 1;
    }
    // Each row is now solid, so FCount equals the number of marks and the loop below writes
    // exactly that many cells.
    FCells.resize(size_t(FCount));
    size_t k = 0;
    for (int32_t x = 0; x < FSide; ++x)
        for (int32_t y = 0; y < FSide; ++y)
            if (FScratch[size_t(x) * side + size_t(y)]) FCells[k++] = {FOriginX + x, FOriginY + y};
}

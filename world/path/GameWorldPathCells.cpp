/*
 * Lays the path grid over the game world, one cell to a world square, and splits a square into 5 ×
 * 5 small cells where movers need finer room. Splitting and merging swap one cell object for
 * another in the world floor, carry the links over, and move the cells' generation on so that
 * remembered neighbours are read again. The reducer task looks at the split cells a few per turn
 * and merges those left unused. The spirals walk outward ring by ring to find a free place near a
 * point. The layer at the end builds the grid, ties its cells to macro blocks and turns those
 * beyond the arena radius to sea.
 */
#include "world/path/GameWorldPathCells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/tasks/TaskControler.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalSort.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/TerrainTopology.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/trajectory/RasterSegment.h"

XAL_IMPLEMENT_CLASS(TPathControlerCaseGameWorld)
XAL_IMPLEMENT_CLASS(TPathControlerCaseGameWorldExpanded)
XAL_IMPLEMENT_CLASS(TPathControlerCaseGameWorldPetite)
XAL_IMPLEMENT_CLASS(TTaskReducePathControlerCaseExpanded)
XAL_IMPLEMENT_CLASS(TSpiraleGameWorld)
XAL_IMPLEMENT_CLASS(TSpiralePlancher)
XAL_IMPLEMENT_CLASS(THelperSpiraleGameWorld)
XAL_MARK_INTERNAL(TPathControlerCaseGameWorld)
XAL_MARK_INTERNAL(TPathControlerCaseGameWorldExpanded)
XAL_MARK_INTERNAL(TPathControlerCaseGameWorldPetite)
XAL_MARK_INTERNAL(TTaskReducePathControlerCaseExpanded)
XAL_MARK_INTERNAL(TSpiraleGameWorld)
XAL_MARK_INTERNAL(TSpiralePlancher)
XAL_MARK_INTERNAL(THelperSpiraleGameWorld)

namespace {
// A world case is always 680 units on a side; the constant spares the searches a lookup of the
// world at every centre they read.
constexpr float PathWorldCaseSize() { return TGameWorld::kSizeCase; }

// Without the flags the clock reads 0; CanBeReduced then asks for -2 > LastUse, so a cell last
// used at 0 or later stays split.
double GameWorldPathNow() { return CFFlags() ? CFFlags()->FGameTime : 0; }

// Goes from the name of a whole cell's topology to that topology's small-cell counterpart; nil for
// a name that is not found.
TPathControlerCaseTopology* PathSmallTopologyOf(const char* name) {
    TPathControlerCaseTopology* t = FindPathCaseTopology(name);
    return t ? t->PathControlerCaseTopologyPetiteCase : nullptr;
}
}  // namespace

// ---- world cells ----
TPathControlerCaseGameWorld* TPathControlerCaseGameWorld::CreateAt(TPathControlerCaseTopology* topology,
                                                                   TGameWorldCase* worldCase) {
    auto* c = XalNew<TPathControlerCaseGameWorld>(topology);
    c->SetWorldCase(worldCase);
    return c;
}

TPlancher* TPathControlerCaseGameWorld::GetPlancher() const { return WorldContext().WorldFloor; }
// The row and column are copied out of the world case, so that centres and neighbour look-ups need
// not touch it. A nil case gives -1 for both. GetCaseX answers the row and GetCaseY the column;
// mixing them up would mirror the grid.
void TPathControlerCaseGameWorld::SetWorldCase(TGameWorldCase* worldCase) {
    FCase = worldCase;
    FCaseRow = worldCase ? worldCase->GetRow() : -1;
    FCaseColumn = worldCase ? worldCase->GetColumn() : -1;
}
int32_t TPathControlerCaseGameWorld::GetCaseX() const { return FCaseRow; }
int32_t TPathControlerCaseGameWorld::GetCaseY() const { return FCaseColumn; }
// The middle of the square: row 3 gives 3 × 680 + 340 = 2380.
float TPathControlerCaseGameWorld::GetCentreX() const {
    return float(FCaseRow) * PathWorldCaseSize() + PathWorldCaseSize() / 2;
}
float TPathControlerCaseGameWorld::GetCentreY() const {
    return float(FCaseColumn) * PathWorldCaseSize() + PathWorldCaseSize() / 2;
}
float TPathControlerCaseGameWorld::GetTaille() const { return PathWorldCaseSize(); }

// The offsets count whole world cells, also when asked of a small cell, since a small cell carries
// the row and column of the square it lies in. Nil when there is no world floor.
TPathControlerCase* TPathControlerCaseGameWorld::WorldCellAt(int32_t dx, int32_t dy) const {
    TPlancherGameWorld* floor = WorldContext().WorldFloor;
    return floor ? floor->GetCaseChecked(GetCaseX() + dx, GetCaseY() + dy) : nullptr;
}

// What lies across one side: nothing, one whole cell, or the five small cells along the shared
// edge of a split one. The index given to the GetVoisin operations of that side runs over this
// count.
int TPathControlerCaseGameWorld::SideCount(int32_t dx, int32_t dy) const {
    TPathControlerCase* n = WorldCellAt(dx, dy);
    if (!n) return 0;
    return n->IsExpanded() ? 5 : 1;
}

int TPathControlerCaseGameWorld::GetNbVoisinsXMinus() { return SideCount(-1, 0); }
int TPathControlerCaseGameWorld::GetNbVoisinsXPlus() { return SideCount(1, 0); }
int TPathControlerCaseGameWorld::GetNbVoisinsYMinus() { return SideCount(0, -1); }
int TPathControlerCaseGameWorld::GetNbVoisinsYPlus() { return SideCount(0, 1); }

namespace {
// A diagonal counts for one step when the evaluator allows diagonals and the cell there is whole.
// A split cell is not offered across a corner; it is reached through its sides.
int PathDiagonalCount(TPathControlerCase* diagonal, TPathControlerCaseEvaluator* evaluator) {
    return evaluator && evaluator->AllowsDiagonal() && diagonal && !diagonal->IsExpanded() ? 1 : 0;
}

// The i-th small cell of an expanded neighbour along the edge it shares, for a neighbour on side
// s (0: X − 1, 1: Y + 1, 2: X + 1, 3: Y − 1).
TPathControlerCase* PathEdgeSmallCell(TPathControlerCase* n, int s, int i) {
    // A whole neighbour answers itself whatever i is, and a missing one answers nil.
    if (!n || !n->IsExpanded()) return n;
    // One small coordinate is fixed to the neighbour's row or column that touches this cell; i
    // runs along it. Sides 2 and 3 count backwards, so that sides 0 to 3 with i from 0 to 4 make
    // one continuous round of the cell: for side 2, i = 1 is the small cell (0, 3).
    switch (s) {
        case 0: return n->GetPetiteCase(4, i);
        case 1: return n->GetPetiteCase(i, 0);
        case 2: return n->GetPetiteCase(0, 4 - i);
        default: return n->GetPetiteCase(4 - i, 4);
    }
}
}  // namespace

int TPathControlerCaseGameWorld::HasDiagonalXMinusYMinus(TPathControlerCaseEvaluator* e) {
    return PathDiagonalCount(GetDiagonalXMinusYMinus(), e);
}
int TPathControlerCaseGameWorld::HasDiagonalXPlusYMinus(TPathControlerCaseEvaluator* e) {
    return PathDiagonalCount(GetDiagonalXPlusYMinus(), e);
}
int TPathControlerCaseGameWorld::HasDiagonalXMinusYPlus(TPathControlerCaseEvaluator* e) {
    return PathDiagonalCount(GetDiagonalXMinusYPlus(), e);
}
int TPathControlerCaseGameWorld::HasDiagonalXPlusYPlus(TPathControlerCaseEvaluator* e) {
    return PathDiagonalCount(GetDiagonalXPlusYPlus(), e);
}

TPathControlerCase* TPathControlerCaseGameWorld::GetVoisinXMinus(int i) { return PathEdgeSmallCell(WorldCellAt(-1, 0), 0, i); }
TPathControlerCase* TPathControlerCaseGameWorld::GetVoisinYPlus(int i) { return PathEdgeSmallCell(WorldCellAt(0, 1), 1, i); }
TPathControlerCase* TPathControlerCaseGameWorld::GetVoisinXPlus(int i) { return PathEdgeSmallCell(WorldCellAt(1, 0), 2, i); }
TPathControlerCase* TPathControlerCaseGameWorld::GetVoisinYMinus(int i) { return PathEdgeSmallCell(WorldCellAt(0, -1), 3, i); }
TPathControlerCase* TPathControlerCaseGameWorld::GetDiagonalXMinusYMinus() { return WorldCellAt(-1, -1); }
TPathControlerCase* TPathControlerCaseGameWorld::GetDiagonalXPlusYMinus() { return WorldCellAt(1, -1); }
TPathControlerCase* TPathControlerCaseGameWorld::GetDiagonalXMinusYPlus() { return WorldCellAt(-1, 1); }
TPathControlerCase* TPathControlerCaseGameWorld::GetDiagonalXPlusYPlus() { return WorldCellAt(1, 1); }

// What the side and diagonal operations above answer, each of the eight cells around read from
// the floor once: the search collects them at every expansion. The cells lie far apart in
// memory; asking for all eight at once lets their loads overlap instead of waiting for each.
int TPathControlerCaseGameWorld::CollectGridNeighbours(TPathControlerCaseEvaluator* e, TPathControlerCase** out) {
    const TPlancherGameWorld* floor = WorldContext().WorldFloor;
    if (!floor || !FCase) return 0;
    const int32_t x = FCaseRow, y = FCaseColumn;
    // The X − 1, Y + 1, X + 1 and Y − 1 sides, then the diagonals.
    static constexpr int32_t kDX[8] = {-1, 0, 1, 0, -1, 1, -1, 1}, kDY[8] = {0, 1, 0, -1, -1, -1, 1, 1};
    // The four sides come first in the offset tables, so that stopping at 4 leaves out exactly the
    // diagonals.
    const int around = e && e->AllowsDiagonal() ? 8 : 4;
    TPathControlerCase* cells[8];
    for (int k = 0; k < around; ++k) {
        cells[k] = floor->GridCase(x + kDX[k], y + kDY[k]);
        if (cells[k]) {
            // Two prefetches 64 bytes apart bring in the start of the cell and what follows it.
            // They are hints alone and change no result.
            __builtin_prefetch(cells[k]);
            __builtin_prefetch(reinterpret_cast<const char*>(cells[k]) + 64);
        }
    }
    // The sides are written first and the diagonals after them, in the tables' order. Four split
    // sides give 20 cells and the diagonals up to 4 more, so `out` must have room for 24; nothing
    // here checks it.
    int n = 0;
    for (int s = 0; s < 4; ++s) {
        TPathControlerCase* c = cells[s];
        if (!c) continue;
        if (!c->IsExpanded())
            out[n++] = c;
        else
            for (int i = 0; i < 5; ++i) out[n++] = PathEdgeSmallCell(c, s, i);
    }
    for (int k = 4; k < around; ++k)
        if (cells[k] && !cells[k]->IsExpanded()) out[n++] = cells[k];
    return n;
}

// The grid neighbours come first, then the extra links, in the order GetVoisin numbers them. The
// answer is the full count even when `capacity` was smaller, so a caller must compare the two
// before reading `out`: with capacity 6, four grid neighbours and three links, out[4] and out[5]
// take two links and the answer is 7.
int TPathControlerCaseGameWorld::CollectVoisins(TPathControlerCaseEvaluator* e, TPathControlerCase** out,
                                                int capacity) {
    TPathControlerCase* grid[kMaxGridNeighbours];
    // The collector writes without a bound, so it fills the caller's array directly when that can
    // hold the largest grid answer, and otherwise a local one from which the part that fits is
    // copied.
    const bool room = capacity >= kMaxGridNeighbours;
    const int n = CollectGridNeighbours(e, room ? out : grid);
    if (!room)
        for (int i = 0; i < n && i < capacity; ++i) out[i] = grid[i];
    const int extra = GetExtraVoisinCount();
    for (int i = 0; i < extra && n + i < capacity; ++i) out[n + i] = GetExtraVoisin(i);
    return n + extra;
}

// Holds the neighbours of one cell for the whole path context, so that a loop calling GetVoisin
// index by index collects them once. The reference stays good until another cell or evaluator is
// asked about, which overwrites the same entry.
const TPathContext::TNeighbourCache& TPathControlerCaseGameWorld::GridNeighbours(TPathControlerCaseEvaluator* e) {
    TPathContext& ctx = WorldContext().Path;
    TPathContext::TNeighbourCache& c = ctx.NeighbourCache;
    // The generation is part of the key because splitting or merging a cell nearby changes the
    // list while this cell and the evaluator stay the same.
    if (c.Cell != this || c.Evaluator != e || c.Generation != ctx.CellGeneration) {
        c.Count = CollectGridNeighbours(e, c.Items);
        c.Cell = this;
        c.Evaluator = e;
        c.Generation = ctx.CellGeneration;
    }
    return c;
}

int TPathControlerCaseGameWorld::GetNbVoisins(TPathControlerCaseEvaluator* e) {
    return GridNeighbours(e).Count + GetExtraVoisinCount();
}

// Indices run over the grid neighbours and then the extra links: with 8 grid neighbours, index 9
// is link 1. Nil below zero and past the last link.
TPathControlerCase* TPathControlerCaseGameWorld::GetVoisin(int index, TPathControlerCaseEvaluator* e) {
    if (index < 0) return nullptr;
    const TPathContext::TNeighbourCache& grid = GridNeighbours(e);
    if (index < grid.Count) return grid.Items[index];
    index -= grid.Count;
    return index < GetExtraVoisinCount() ? GetExtraVoisin(index) : nullptr;
}

// Mode 1 answers the centre of the fifth of the square that holds the point, whether the cell is
// split or not; other modes answer the centre of the whole square. In row 0, x = 300 gives 300 /
// 136 = 2.2, so fifth 2, centred at 68 + 2 × 136 = 340. The clamp takes a point outside the square
// to its nearest border fifth.
void TPathControlerCaseGameWorld::GetPetiteCaseAt(const TD3DVector& point, int mode, TD3DVector& out) {
    if (mode != 1) {
        out = {GetCentreX(), GetCentreY(), 0};
        return;
    }
    const float size = PathWorldCaseSize(), small = size / 5;
    const int x = std::clamp(FloorInt((point.x - float(GetCaseX()) * size) / small), 0, 4);
    const int y = std::clamp(FloorInt((point.y - float(GetCaseY()) * size) / small), 0, 4);
    out = {float(GetCaseX()) * size + small / 2 + float(x) * small, float(GetCaseY()) * size + small / 2 + float(y) * small, 0};
}

// A cell with no occupation record counts as free for the unit.
bool TPathControlerCaseGameWorld::CanBeExpanded(TKillableXalObject* unit) {
    return IsSimpleCase() && (!GetOccupation() || GetOccupation()->IsFreeFor(unit));
}

// Splitting is worth it when others already take some of the cell but still leave it free for this
// unit: small cells can then tell the taken part from the rest. An empty cell is left whole.
bool TPathControlerCaseGameWorld::NeedsExpansion(TKillableXalObject* unit) {
    return CanBeExpanded(unit) && GetOccupation() && GetOccupation()->GetOccupationByOthers(unit) > 0;
}

namespace {
// The new cell takes the place of the old in the world floor and keeps its extra links (lifts,
// passages), which the old one's death would otherwise take away.
void ReplacePathWorldCell(TPathControlerCase* old, TPathControlerCaseGameWorld* fresh) {
    if (auto* general = dynamic_cast<TPathControlerCaseGeneral*>(old)) {
        for (int i = 0; i < general->GetExtraVoisinCount(); ++i) {
            TPathControlerCase* n = general->GetExtraVoisin(i);
            // A link to the old cell itself is dropped, as it would lead the new cell to one about
            // to die.
            if (!n || n == old) continue;
            fresh->AddVoisin(n);
            // The link back is made only where the neighbour listed the old cell, so a one-way
            // link stays one-way.
            if (auto* g = dynamic_cast<TPathControlerCaseGeneral*>(n); g && g->Voisins && g->Voisins->IndexOf(old) >= 0)
                n->AddVoisin(fresh);
        }
    }
    // The new cell enters the floor before the old one is killed, so the square is not left
    // holding a dying cell. The coordinates come from the new cell, which must have its world case
    // by now.
    if (TPlancherGameWorld* floor = WorldContext().WorldFloor) floor->SetCase(fresh->GetCaseX(), fresh->GetCaseY(), fresh);
    // The neighbours every cell around sees have changed.
    ++WorldContext().Path.CellGeneration;
    // Killing a split cell takes its small cells with it, through its OnKill.
    old->Kill();
}
}  // namespace

// Replaces this cell and kills it: a caller must stop using its pointer and take the new cell from
// the floor, as BuildPathCases does. The topology, macro block and extra links carry over. Nothing
// happens for a cell that is not simple.
void TPathControlerCaseGameWorld::Expand() {
    if (!IsSimpleCase()) return;
    ReplacePathWorldCell(this, TPathControlerCaseGameWorldExpanded::CreateFrom(GetTopology(), FCase, GetMacro()));
}

bool TPathControlerCaseGameWorld::IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                                            TPathControlerCaseEvaluator* evaluator) {
    if (!a || !b) return false;
    TPlancher* floor = GetPlancher();
    // Cells of one scale on this floor go to the general test. A mix of whole and small cells is
    // first brought to the scale of whole cells below.
    const bool sameFloor = a->GetPlancher() == floor && b->GetPlancher() == floor;
    const bool allSmall = a->IsPetiteCase() && b->IsPetiteCase() && IsPetiteCase();
    const bool noneSmall = !a->IsPetiteCase() && !b->IsPetiteCase() && !IsPetiteCase();
    if (sameFloor && (allSmall || noneSmall)) return TPathControlerCase::IsBetween(a, b, unit, evaluator);
    auto* ga = dynamic_cast<TPathControlerCaseGameWorld*>(a);
    auto* gb = dynamic_cast<TPathControlerCaseGameWorld*>(b);
    if (ga && gb) {
        // Each small cell stands for its expanded cell; the question goes to this cell's stand-in.
        auto up = [](TPathControlerCase* c) -> TPathControlerCase* {
            auto* s = dynamic_cast<TPathControlerCaseGameWorldPetite*>(c);
            return s ? s->GetExpanded() : c;
        };
        TPathControlerCase* self = up(this);
        TPathControlerCase* ua = up(a);
        TPathControlerCase* ub = up(b);
        // When this cell stands for itself the base test is called directly, since asking `self`
        // again would recurse without end. A small cell passes the question to its expanded cell,
        // where the three are whole, and it ends there.
        if (self == this) return TPathControlerCase::IsBetween(ua, ub, unit, evaluator);
        return self->IsBetween(ua, ub, unit, evaluator);
    }
    return TPathControlerCase::IsBetween(a, b, unit, evaluator);
}

// ---- expanded cells ----
TPathControlerCaseGameWorldExpanded* TPathControlerCaseGameWorldExpanded::CreateFrom(
    TPathControlerCaseTopology* topology, TGameWorldCase* worldCase, TPathControlerCaseMacro* macro) {
    auto* e = XalNew<TPathControlerCaseGameWorldExpanded>(topology);
    // The world case comes first: the coordinates read below, and those the small cells take over,
    // depend on it.
    e->SetWorldCase(worldCase);
    e->SetMacro(macro);
    TGameWorld* w = CurrentGameWorld();
    TTerrainTopology* terrain = w ? w->GetTerrainTopology() : nullptr;
    const int32_t cx = e->GetCaseX(), cy = e->GetCaseY();
    // The corner pockets stay walkable beyond the radius, split or not: a second unit walking
    // into one must not turn it to sea under the first.
    const bool beyond = w && w->IsBeyondArenaRadius(cx, cy) && !TGameWorld::IsCornerPocket(cx, cy);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            const char* name = "Plaine";
            // Without terrain, or without an answer for the small square, the ground is taken as
            // plain.
            if (terrain) {
                TBasicCaseTopology* t = terrain->GetSmallCaseOfCase(cx, cy, x, y);
                // The terrain's answer belongs to this loop and is freed as soon as its name has
                // been read.
                if (t) name = TGameWorld::PathTopologyNameOf(*t);
                XalFree(t);
            }
            TPathControlerCaseTopology* small = beyond ? PathSmallTopologyOf("Mer") : PathSmallTopologyOf(name);
            // Small cell (x, y) lies at x × 5 + y, so (2, 3) is at 13. GetPetiteCase and
            // GetPetiteCaseAtPoint read the same layout.
            e->FSmall[x * 5 + y] = TPathControlerCaseGameWorldPetite::CreateIn(small, e, x, y);
            e->FSmall[x * 5 + y]->SetMacro(macro);
        }
    // The reducer will look at the cell from now on. With no reducer running, the cell is on no
    // list and stays split.
    if (TTaskReducePathControlerCaseExpanded* r = TTaskReducePathControlerCaseExpanded::Global()) r->Add(e);
    return e;
}

// Called both when the cell is killed and when its resources go. The slots are emptied as they are
// visited, so the second call finds nothing to do, and a small cell already dead or dying is not
// killed again.
void TPathControlerCaseGameWorldExpanded::KillSmallCells() {
    for (TPathControlerCaseGameWorldPetite*& s : FSmall) {
        if (s && s->IsXalAlive() && !s->IsDying()) s->Kill();
        s = nullptr;
    }
}

void TPathControlerCaseGameWorldExpanded::OnKill() {
    KillSmallCells();
    inherited::OnKill();
}

void TPathControlerCaseGameWorldExpanded::ReleaseResources() {
    KillSmallCells();
    inherited::ReleaseResources();
}

TPathControlerCase* TPathControlerCaseGameWorldExpanded::GetPetiteCase(int x, int y) const {
    if (x < 0 || y < 0 || x > 4 || y > 4) return nullptr;
    return FSmall[x * 5 + y];
}

// (u, v) is measured from the square's lower corner, not from the world's origin. With a side of
// 680, u = 300 gives 5 × 300 / 680 = 2.2, so column 2; u = 680 would give 5 and is clamped to 4.
TPathControlerCaseGameWorldPetite* TPathControlerCaseGameWorldExpanded::GetPetiteCaseAtPoint(float u, float v) const {
    const float size = GetTaille();
    const int x = std::clamp(FloorInt(5 * u / size), 0, 4);
    const int y = std::clamp(FloorInt(5 * v / size), 0, 4);
    return FSmall[x * 5 + y];
}

// The square as a whole can be entered only if its 25 small cells all can. An emptied slot counts
// as blocked.
bool TPathControlerCaseGameWorldExpanded::IsPassableExpanded(TPathControlerCaseEvaluator* evaluator,
                                                              TKillableXalObject* unit) {
    for (TPathControlerCaseGameWorldPetite* s : FSmall)
        if (!s || !evaluator->IsCasePassable(s, unit)) return false;
    return true;
}

// Starts the unused time again; CanBeReduced measures from here.
void TPathControlerCaseGameWorldExpanded::MarkUsed() { LastUse = GameWorldPathNow(); }

// The cell must have gone unused for more than 2 units of game time: last used at 10, it is kept
// at 12 and may go at 12.1. One split when the world was built stays split, and so does one with
// an occupation record on a small cell, which the merge would lose.
bool TPathControlerCaseGameWorldExpanded::CanBeReduced() const {
    if (ExpandedAtBuild || !(GameWorldPathNow() - 2 > LastUse)) return false;
    for (TPathControlerCaseGameWorldPetite* s : FSmall)
        if (s && s->GetOccupation()) return false;
    return true;
}

// The reverse of Expand, with the same rule: this cell is killed on the way, its small cells too.
// The whole cell takes the topology and macro block of the split one, not those of its small
// cells.
void TPathControlerCaseGameWorldExpanded::Reduce() {
    TPathControlerCaseGameWorld* plain = TPathControlerCaseGameWorld::CreateAt(GetTopology(), FCase);
    plain->SetMacro(GetMacro());
    ReplacePathWorldCell(this, plain);
}

// ---- small cells ----
TPathControlerCaseGameWorldPetite* TPathControlerCaseGameWorldPetite::CreateIn(
    TPathControlerCaseTopology* topology, TPathControlerCaseGameWorldExpanded* expanded, int x, int y) {
    // The small cell keeps a plain pointer to its expanded cell, which kills it in turn when it
    // dies. Its world case is the whole square's, so GetCaseX and GetCaseY answer the square,
    // while FX and FY, from 0 to 4, give the place within it.
    auto* s = XalNew<TPathControlerCaseGameWorldPetite>(topology);
    s->FExpanded = expanded;
    s->SetWorldCase(expanded->GetWorldCase());
    s->FX = int16_t(x);
    s->FY = int16_t(y);
    return s;
}

float TPathControlerCaseGameWorldPetite::GetTaille() const { return PathWorldCaseSize() / 5; }
// A tenth of the side reaches the middle of the first fifth, then a fifth is added for each step:
// in row 1 with FX = 2, 680 + 68 + 272 = 1020, which is also the middle of the whole square.
float TPathControlerCaseGameWorldPetite::GetCentreX() const {
    const float size = PathWorldCaseSize();
    return float(GetCaseX()) * size + size / 10 + float(FX) * size / 5;
}
float TPathControlerCaseGameWorldPetite::GetCentreY() const {
    const float size = PathWorldCaseSize();
    return float(GetCaseY()) * size + size / 10 + float(FY) * size / 5;
}

// The use is noted on the cell that now holds the square in the floor, as the time that delays
// merging is kept there and not on small cells.
void TPathControlerCaseGameWorldPetite::MarkUsed() {
    if (TPlancherGameWorld* floor = WorldContext().WorldFloor)
        if (TPathControlerCase* c = floor->GetCaseChecked(GetCaseX(), GetCaseY())) c->MarkUsed();
}

TPathControlerCase* TPathControlerCaseGameWorldPetite::Side(int s) const {
    static constexpr int kDX[4] = {-1, 0, 1, 0}, kDY[4] = {0, 1, 0, -1};
    // Inside the square the neighbour is a sister cell. A coordinate of -1 or 5 means the step
    // crosses into the next square: from FX = 4 towards X + 1, x is 5 and the small cell at 0 of
    // that square answers, with y unchanged. A whole square there answers itself.
    const int x = FX + kDX[s], y = FY + kDY[s];
    if (x >= 0 && x <= 4 && y >= 0 && y <= 4) return FExpanded->GetPetiteCase(x, y);
    TPathControlerCase* n = WorldCellAt(kDX[s], kDY[s]);
    if (!n || !n->IsExpanded()) return n;
    // Across the edge: the facing small cell of the expanded neighbour.
    return n->GetPetiteCase(x < 0 ? 4 : x > 4 ? 0 : x, y < 0 ? 4 : y > 4 ? 0 : y);
}

int TPathControlerCaseGameWorldPetite::CollectGridNeighbours(TPathControlerCaseEvaluator* e,
                                                              TPathControlerCase** out) {
    (void)e;
    int n = 0;
    // Four sides and no diagonals, whatever the evaluator allows, so at most four entries. The
    // order of the sides is that of whole cells.
    for (int s = 0; s < 4; ++s)
        if (TPathControlerCase* c = Side(s)) out[n++] = c;
    return n;
}

// For two small cells of this floor the answer tells whether the mover can pass along the straight
// line from a to b. This cell then gives only its floor and its size; its own place is not looked
// at. Other pairs go to the whole-cell version.
bool TPathControlerCaseGameWorldPetite::IsBetween(TPathControlerCase* a, TPathControlerCase* b,
                                                  TKillableXalObject* unit, TPathControlerCaseEvaluator* evaluator) {
    auto* sa = dynamic_cast<TPathControlerCaseGameWorldPetite*>(a);
    auto* sb = dynamic_cast<TPathControlerCaseGameWorldPetite*>(b);
    TPlancher* floor = GetPlancher();
    if (!sa || !sb || sa->GetPlancher() != floor || sb->GetPlancher() != floor)
        return TPathControlerCaseGameWorld::IsBetween(a, b, unit, evaluator);
    auto* world = dynamic_cast<TPlancherGameWorld*>(floor);
    if (!world || !evaluator) return false;
    // Every world cell between the two must be split, or small cells cannot say what lies there.
    for (int32_t i = std::min(sa->GetCaseX(), sb->GetCaseX()); i <= std::max(sa->GetCaseX(), sb->GetCaseX()); ++i)
        for (int32_t j = std::min(sa->GetCaseY(), sb->GetCaseY()); j <= std::max(sa->GetCaseY(), sb->GetCaseY()); ++j) {
            TPathControlerCase* c = world->GetCaseChecked(i, j);
            if (!c || !c->IsExpanded()) return false;
        }
    const float size = GetTaille();
    // The raster's step is the side of a small cell, 136, so each of its squares is one small cell
    // of the world.
    TXalRasterSegment r(size);
    r.Start({sa->GetCentreX(), sa->GetCentreY(), 0}, {sb->GetCentreX(), sb->GetCentreY(), 0});
    while (!r.Finished()) {
        TRasterCell cell;
        r.Next(cell);
        // The middle of the raster square is looked up rather than its corner, so that rounding
        // cannot fall into the next cell: X = 7 gives 7.5 × 136 = 1020.
        TPathControlerCase* c = world->GetCaseAt({(float(cell.X) + 0.5f) * size, (float(cell.Y) + 0.5f) * size, 0});
        if (!c || !evaluator->IsCasePassable(c, unit)) return false;
    }
    return true;
}

// ---- reducer ----
void TTaskReducePathControlerCaseExpanded::AfterConstruction() {
    FCurrent = XalNew<TKillableList>();
    FNext = XalNew<TKillableList>();
    inherited::AfterConstruction();
    TTaskReducePathControlerCaseExpanded*& slot = WorldContext().Path.Reducer;
    // One reducer serves a world, the newest. The cells listed by the one it replaces are not
    // taken over; its own lists start empty.
    if (slot && slot != this) slot->Kill();
    slot = this;
}

void TTaskReducePathControlerCaseExpanded::Leave() {
    // The slot is cleared only by the task that holds it, so an old reducer released late does not
    // unseat its successor.
    if (WorldContext().Path.Reducer == this) WorldContext().Path.Reducer = nullptr;
}

void TTaskReducePathControlerCaseExpanded::OnKill() {
    Leave();
    inherited::OnKill();
}

void TTaskReducePathControlerCaseExpanded::ReleaseResources() {
    Leave();
    XalFreeAndNil(FCurrent);
    XalFreeAndNil(FNext);
    inherited::ReleaseResources();
}

TTaskReducePathControlerCaseExpanded* TTaskReducePathControlerCaseExpanded::Global() { return WorldContext().Path.Reducer; }

void TTaskReducePathControlerCaseExpanded::Add(TPathControlerCaseGameWorldExpanded* cell) {
    // The lists are gone once the resources are released; a cell added after that is ignored.
    if (cell && FCurrent) FCurrent->AddLast(cell);
}

int TTaskReducePathControlerCaseExpanded::CurrentCount() const { return FCurrent ? FCurrent->Count() : 0; }
int TTaskReducePathControlerCaseExpanded::NextCount() const { return FNext ? FNext->Count() : 0; }

// A copy in list order, which stays usable while the lists change. Members that are nil or no
// expanded cells are left out.
std::vector<TPathControlerCaseGameWorldExpanded*> TTaskReducePathControlerCaseExpanded::GetCells(bool next) const {
    std::vector<TPathControlerCaseGameWorldExpanded*> cells;
    TKillableList* list = next ? FNext : FCurrent;
    for (TXalListNode* n = list ? list->Nodes()->Head() : nullptr; n; n = n->GetNext())
        if (auto* c = dynamic_cast<TPathControlerCaseGameWorldExpanded*>(static_cast<TXalObjectItem*>(n)->GetMember()))
            cells.push_back(c);
    return cells;
}

void TTaskReducePathControlerCaseExpanded::RestoreLists(const std::vector<TPathControlerCaseGameWorldExpanded*>& current,
                                                        const std::vector<TPathControlerCaseGameWorldExpanded*>& next) {
    if (!FCurrent || !FNext) return;
    // The cells now listed are gathered before the lists are cleared, so that those named by
    // neither argument can be put back at the end of the current list; otherwise they would stay
    // split for good. With A and B current and C next, restoring current {C} and next {C, A} gives
    // current {C, B} and next {A}: a cell named in both goes to the current list once.
    std::vector<TPathControlerCaseGameWorldExpanded*> others = GetCells(false);
    for (TPathControlerCaseGameWorldExpanded* c : GetCells(true)) others.push_back(c);
    FCurrent->Clear();
    FNext->Clear();
    for (TPathControlerCaseGameWorldExpanded* c : current)
        if (c && !FCurrent->Contains(c)) FCurrent->AddLast(c);
    for (TPathControlerCaseGameWorldExpanded* c : next)
        if (c && !FCurrent->Contains(c) && !FNext->Contains(c)) FNext->AddLast(c);
    for (TPathControlerCaseGameWorldExpanded* c : others)
        if (!FCurrent->Contains(c) && !FNext->Contains(c)) FCurrent->AddLast(c);
}

void TTaskReducePathControlerCaseExpanded::Execute() {
    TTaskControler* tc = TaskControler();
    // Without a task controller a turn of 0.05 s is assumed, which makes a round of 100 turns.
    Run(tc ? tc->GetDureeTourPrecedentEnSec() : 0.05);
    // Runs again at the next step, unless the task has died in the meantime.
    if (!IsTaskDead()) ScheduleIn(1);
}

void TTaskReducePathControlerCaseExpanded::Run(double previousTurnSeconds) {
    // The number of turns that fill about five seconds: 100 at 0.05 s a turn. The floor of 0.001 s
    // keeps the division from zero, and a turn longer than ten seconds, which would round to 0,
    // still gives 1.
    const int32_t k = std::max(1, RoundHalfUp(5.0 / std::max(0.001, previousTurnSeconds)));
    // The share of this turn, so that a round over both lists takes about five seconds: 250 cells
    // over 100 turns make 2. At least one is looked at, so that short lists move on, and no more
    // than the current list holds, which is none when it is empty.
    int32_t n = (CurrentCount() + NextCount()) / k;
    n = std::min(std::max(n, 1), CurrentCount());
    for (int32_t i = 0; i < n && FCurrent->Count() > 0; ++i) {
        FCurrent->First();
        auto* cell = static_cast<TPathControlerCaseGameWorldExpanded*>(FCurrent->GetCurrent());
        // The cell leaves the list before it is judged, because Reduce kills it. One that must
        // stay goes to the other list and is not looked at again in this round.
        FCurrent->Remove(cell);
        if (cell->CanBeReduced())
            cell->Reduce();
        else
            FNext->AddLast(cell);
    }
    // The current list is used up, so the cells put aside become the next round.
    if (FCurrent->Count() == 0 && FNext->Count() > 0) std::swap(FCurrent, FNext);
}

// ---- spirals ----
TSpiraleGameWorld::TSpiraleGameWorld() { FSort = XalNew<TXalSort>(); }

void TSpiraleGameWorld::ReleaseResources() {
    XalFreeAndNil(FSort);
    inherited::ReleaseResources();
}

// Keeps both the exact point, from which the cells of a ring are sorted, and the square it falls
// in, around which the rings are drawn.
TSpiraleGameWorld* TSpiraleGameWorld::CreateAt(const TD3DVector& point, int32_t maxRing) {
    auto* s = XalNew<TSpiraleGameWorld>();
    s->FCentre = point;
    s->FMaxRing = maxRing;
    const float size = PathWorldCaseSize();
    s->FCX = FloorInt(point.x / size);
    s->FCY = FloorInt(point.y / size);
    s->Restart();
    return s;
}

// The walk starts on the centre cell at offset (0, 0), which GetCase answers before the first
// Next. The sorted list is left empty on purpose: the first Next finds it done and builds ring 1.
void TSpiraleGameWorld::Restart() {
    FRing = 0;
    FDX = FDY = 0;
    FSort->Clear();
    FSort->First();
}


namespace {
// The cells of the square ring at distance r around (cx, cy): two full rows, then the two
// columns between them.
template <class TAdd>
void ForEachRingCell(int32_t cx, int32_t cy, int32_t r, TAdd&& add) {
    // The rows include the corners and the columns leave them out, so a ring of radius 1 or more
    // gives each cell once: for r = 2, 2 × 5 + 2 × 3 = 16. Radius 0 would give the centre twice;
    // the spirals start building at 1.
    for (int32_t b = -r; b <= r; ++b) {
        add(cx + b, cy + r);
        add(cx + b, cy - r);
    }
    for (int32_t d = -r + 1; d <= r - 1; ++d) {
        add(cx + r, cy + d);
        add(cx - r, cy + d);
    }
}
}  // namespace

void TSpiraleGameWorld::BuildRing(int32_t r) {
    FRing = r;
    FSort->Clear();
    TGameWorld* w = CurrentGameWorld();
    const float size = PathWorldCaseSize();
    auto add = [&](int32_t x, int32_t y) {
        TGameWorldCase* c = w ? w->GetCaseChecked(x, y) : nullptr;
        // Squares off the map are left out, so a ring at the border is shorter and may even be
        // empty.
        if (!c) return;
        // The distance runs from the square's middle to the exact point, not to the centre square,
        // so that squares of one ring come out in a different order as the point moves within its
        // square.
        const float dx = (float(x) + 0.5f) * size - FCentre.x, dy = (float(y) + 0.5f) * size - FCentre.y;
        FSort->Add(c, std::sqrt(dx * dx + dy * dy));
    };
    ForEachRingCell(FCX, FCY, r, add);
    FSort->First();
}

void TSpiraleGameWorld::Next() {
    if (!FSort->IsDone()) FSort->Next();
    if (FSort->IsDone()) {
        // Past the last ring the offset is set beyond FMaxRing, and this alone is what IsFinished
        // reads. Inside the walk an offset does not exceed the ring's number, so the two cannot be
        // confused.
        if (FRing + 1 > FMaxRing) {
            FDX = FDY = FMaxRing + 1;
            return;
        }
        BuildRing(FRing + 1);
        // An empty ring ends the walk. From a centre on the map this loses nothing: once a square
        // ring lies wholly outside the map, the larger ones do too.
        if (FSort->IsDone()) {
            FDX = FDY = FMaxRing + 1;
            return;
        }
    }
    auto* c = static_cast<TGameWorldCase*>(FSort->GetCurrent());
    FDX = c->GetRow() - FCX;
    FDY = c->GetColumn() - FCY;
}

bool TSpiraleGameWorld::IsFinished() const { return std::abs(FDX) > FMaxRing || std::abs(FDY) > FMaxRing; }

TGameWorldCase* TSpiraleGameWorld::GetCase() const {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetCaseChecked(FCX + FDX, FCY + FDY) : nullptr;
}

TSpiralePlancher::TSpiralePlancher() { FSort = XalNew<TXalSort>(); }

void TSpiralePlancher::ReleaseResources() {
    XalFreeAndNil(FSort);
    inherited::ReleaseResources();
}

// The same walk over the cells of a floor. The centre cell is asked of the floor, and (0, 0) is
// taken when the floor has none at the point.
TSpiralePlancher* TSpiralePlancher::CreateAt(const TD3DVector& point, int32_t maxRing, TPlancher* floor) {
    auto* s = XalNew<TSpiralePlancher>();
    s->FPlancher = floor;
    s->FCentre = point;
    s->FMaxRing = maxRing;
    TPathControlerCase* c = floor ? floor->GetCaseAt(point) : nullptr;
    s->FCX = c ? c->GetCaseX() : 0;
    s->FCY = c ? c->GetCaseY() : 0;
    s->Restart();
    return s;
}

void TSpiralePlancher::Restart() {
    FRing = 0;
    FDX = FDY = 0;
    FSort->Clear();
    FSort->First();
}

void TSpiralePlancher::BuildRing(int32_t r) {
    FRing = r;
    FSort->Clear();
    auto add = [&](int32_t x, int32_t y) {
        TPathControlerCase* c = FPlancher ? FPlancher->GetCaseChecked(x, y) : nullptr;
        if (!c) return;
        // The cell's own centre is used, so that nothing is assumed about the size or placing of a
        // floor's cells.
        const float dx = c->GetCentreX() - FCentre.x, dy = c->GetCentreY() - FCentre.y;
        FSort->Add(c, std::sqrt(dx * dx + dy * dy));
    };
    ForEachRingCell(FCX, FCY, r, add);
    FSort->First();
}

void TSpiralePlancher::Next() {
    if (!FSort->IsDone()) FSort->Next();
    if (FSort->IsDone()) {
        if (FRing + 1 > FMaxRing) {
            // Also beyond FMaxRing, as IsFinished needs: 51 for a last ring of 5, and 1 for a last
            // ring of 0.
            FDX = FDY = 10 * FMaxRing + 1;
            return;
        }
        BuildRing(FRing + 1);
        if (FSort->IsDone()) {
            FDX = FDY = 10 * FMaxRing + 1;
            return;
        }
    }
    auto* c = static_cast<TPathControlerCase*>(FSort->GetCurrent());
    FDX = c->GetCaseX() - FCX;
    FDY = c->GetCaseY() - FCY;
}

bool TSpiralePlancher::IsFinished() const { return std::abs(FDX) > FMaxRing || std::abs(FDY) > FMaxRing; }

TPathControlerCase* TSpiralePlancher::GetCase() const {
    return FPlancher ? FPlancher->GetCaseChecked(FCX + FDX, FCY + FDY) : nullptr;
}

// ---- free positions ----
TPathControlerCase* THelperSpiraleGameWorld::FindFreeCase(const TD3DVector& point, TPlancher* floor, bool avoidOccupied,
                                                          TKillableXalObject* unit,
                                                          TPathControlerCaseEvaluator* evaluator) {
    TPlancherGameWorld* world = WorldContext().WorldFloor;
    if (!floor) floor = world;
    if (!floor || !evaluator) return nullptr;
    // Both walks start from the point brought inside the floor asked for, so that the centre lies
    // on it.
    const TD3DVector p = floor->ClampInside(point);
    // A cell must let the unit in; being occupied rules it out only when the caller asks for that.
    auto accepts = [&](TPathControlerCase* c) {
        return c && evaluator->IsCasePassable(c, unit) && (!avoidOccupied || !evaluator->IsCaseOccupied(c, unit));
    };
    // Another floor is searched before the world. If it has no cell to offer, the world floor is
    // searched from the same point, so the answer may lie on a different floor from the one asked
    // for.
    if (floor != world) {
        TSpiralePlancher* s =
            TSpiralePlancher::CreateAt(p, std::max(floor->GetNbCaseX(), floor->GetNbCaseY()) + 1, floor);
        TPathControlerCase* found = nullptr;
        // The walk stops at the first cell accepted, the first in the innermost ring that has one,
        // which need not be the nearest of all. With the point at the right edge of its square, a
        // left corner of ring 1 is about 1226 away and the square straight right in ring 2 only
        // 1020, yet ring 1 wins.
        for (; !s->IsFinished() && !found; s->Next())
            if (accepts(s->GetCase())) found = s->GetCase();
        XalFree(s);
        if (found) return found;
    }
    TGameWorld* w = CurrentGameWorld();
    if (!world || !w) return nullptr;
    // One ring more than the longer side of the map, so that from a centre on the map the rings
    // reach its far end.
    TSpiraleGameWorld* s = TSpiraleGameWorld::CreateAt(p, std::max(w->GetSizeInCaseX(), w->GetSizeInCaseY()) + 1);
    TPathControlerCase* found = nullptr;
    for (; !s->IsFinished() && !found; s->Next()) {
        TGameWorldCase* wc = s->GetCase();
        TPathControlerCase* c = wc ? world->GetCaseChecked(wc->GetRow(), wc->GetColumn()) : nullptr;
        if (!c) continue;
        if (c->IsExpanded()) {
            // The start value is not compared with: the first small cell that can be entered is
            // taken because nothing is found yet, and later ones must be nearer to the point.
            float best = 0;
            for (int x = 0; x < 5; ++x)
                for (int y = 0; y < 5; ++y) {
                    TPathControlerCase* sc = c->GetPetiteCase(x, y);
                    if (!sc || !evaluator->IsCasePassable(sc, unit)) continue;
                    const float d = VecDistanceXYFast({sc->GetCentreX(), sc->GetCentreY(), 0}, p);
                    if (!found || d < best) {
                        found = sc;
                        best = d;
                    }
                }
        } else if (accepts(c))
            found = c;
    }
    XalFree(s);
    return found;
}

bool THelperSpiraleGameWorld::FindFreePosition(const TD3DVector& point, TPlancher* floor, bool avoidOccupied,
                                               TKillableXalObject* unit, TPlancher*& outFloor, TD3DVector& outPoint,
                                               TPathControlerCaseEvaluator* evaluator) {
    if (!floor) floor = WorldContext().WorldFloor;
    // The outputs are set before the search, so a failed call still leaves the floor and the point
    // brought inside it.
    outFloor = floor;
    outPoint = floor ? floor->ClampInside(point) : point;
    if (!floor) return false;
    TPathControlerCase* c = FindFreeCase(outPoint, floor, avoidOccupied, unit, evaluator);
    if (!c) return false;
    // The cell under the point is itself free: the point is kept as it is, rather than moved to
    // the cell's centre.
    if (c == floor->GetCaseAt(outPoint)) return true;
    outPoint = {c->GetCentreX(), c->GetCentreY(), 0};
    // Taken from the cell found, as the search may have left the floor asked for and ended on the
    // world's.
    outFloor = c->GetPlancher();
    return true;
}

// ---- the game world's path cells ----
void RegisterGameWorldPathCells() { WorldContext().PathCells = &WorldContext().Path.PathCellsLayer; }

void TGameWorldPathCellsLayer::SetCaseSize(float size) { SetPathCaseSize(size); }

void TGameWorldPathCellsLayer::BuildPathCases(TGameWorld& world) {
    EnsurePathCaseTypes();
    SetPathCaseSize(world.GetSizeCase());
    TPlancherGameWorld* floor = world.GetPlancher();
    TTerrainTopology* terrain = world.GetTerrainTopology();
    if (!floor) return;
    // The index takes its room once, with a sixteenth more for the cells split and the point
    // cells of the paths, rather than moving as it grows.
    const size_t cases = size_t(std::max(0, world.GetSizeInCaseX())) * size_t(std::max(0, world.GetSizeInCaseY()));
    // For 100 × 100 squares this is room for 10000 + 625 + 1024 = 11649 numbers beyond those in
    // use.
    WorldContext().Path.CellIndex.Reserve(WorldContext().Path.CellIndex.Size() + cases + cases / 16 + 1024);
    for (int32_t r = 0; r < world.GetSizeInCaseX(); ++r)
        for (int32_t k = 0; k < world.GetSizeInCaseY(); ++k) {
            TBasicCaseTopology* t = terrain ? terrain->GetCaseTopology(r, k) : nullptr;
            const char* name = t ? TGameWorld::PathTopologyNameOf(*t) : "Plaine";
            TPathControlerCaseGameWorld* cell = TPathControlerCaseGameWorld::CreateAt(FindPathCaseTopology(name),
                                                                                      world.GetCase(r, k));
            // The grid may be built over an earlier one, whose cells are killed as they are
            // replaced.
            if (TPathControlerCase* old = floor->GetCase(r, k)) old->Kill();
            floor->SetCase(r, k, cell);
            // Neighbour lists read before this cell was in place no longer hold.
            ++WorldContext().Path.CellGeneration;
            if (t && TGameWorld::IsExpandedAtBuild(*t)) {
                cell->Expand();
                // Expand has killed `cell` and put another in its place, so the split cell is read
                // back from the floor. The mark keeps the reducer from ever merging it.
                if (auto* e = dynamic_cast<TPathControlerCaseGameWorldExpanded*>(floor->GetCase(r, k)))
                    e->ExpandedAtBuild = true;
            }
            // Freed last, since the test for a split at build still reads it.
            XalFree(t);
        }
}

void TGameWorldPathCellsLayer::BindMacroBlockGraph(TGameWorld& world) {
    TQDLDatabase* db = TQDLDatabase::Global();
    TPlancherGameWorld* floor = world.GetPlancher();
    if (!db || !floor) return;
    TNewList* blocks = db->ListNamespace("MacroBlockGraph", false);
    if (!blocks) return;
    // Whole cases first, for every block: a case split at build puts its small cells in its
    // block too, unless a block lists them (second pass). Else a lift or a path starting on
    // such a small cell would find no block and no route.
    for (int i = 0; i < blocks->GetCount(); ++i) {
        auto* block = dynamic_cast<TPathControlerCaseMacro*>(blocks->GetItem(i));
        if (!block || !block->ListeGrandeCase) continue;
        for (int k = 0; k < block->ListeGrandeCase->GetCount(); ++k)
            if (auto* c = dynamic_cast<TCoordonneeGrandeCase*>(block->ListeGrandeCase->GetItem(k)))
                if (TPathControlerCase* cell = floor->GetCaseChecked(c->PosX, c->PosY)) {
                    cell->SetMacro(block);
                    for (int x = 0; x < 5; ++x)
                        for (int y = 0; y < 5; ++y)
                            if (TPathControlerCase* small = cell->GetPetiteCase(x, y)) small->SetMacro(block);
                }
        // The coordinates are used up once the cells know their block. The list is freed and its
        // pointer cleared, so a later call skips it.
        TSuperXalContainer::FreeWithItems(block->ListeGrandeCase);
        block->ListeGrandeCase = nullptr;
    }
    // Runs after the first pass is complete for the blocks: a small cell listed here replaces the
    // block it took from its whole case, even when that case belongs to a later block.
    for (int i = 0; i < blocks->GetCount(); ++i) {
        auto* block = dynamic_cast<TPathControlerCaseMacro*>(blocks->GetItem(i));
        if (!block) continue;
        if (block->ListePetiteCase) {
            for (int k = 0; k < block->ListePetiteCase->GetCount(); ++k)
                if (auto* c = dynamic_cast<TCoordonneePetiteCase*>(block->ListePetiteCase->GetItem(k)))
                    if (TPathControlerCase* cell = floor->GetCaseChecked(c->PosX, c->PosY))
                        if (TPathControlerCase* small = cell->GetPetiteCase(c->PosGCX, c->PosGCY)) small->SetMacro(block);
            TSuperXalContainer::FreeWithItems(block->ListePetiteCase);
            block->ListePetiteCase = nullptr;
        }
    }
    XalFree(blocks);
}

void TGameWorldPathCellsLayer::CreateMacroBlockCache(TGameWorld& world) {
    (void)world;
    // The old cache goes before the new one is made, so that the two do not exist together and
    // paths remembered from an earlier graph are not kept.
    XalFree(TCacheMacroBlockPath::Global());
    XalNew<TCacheMacroBlockPath>();
}

void TGameWorldPathCellsLayer::ApplyArenaRadius(TGameWorld& world) {
    TPlancherGameWorld* floor = world.GetPlancher();
    if (!floor) return;
    TPathControlerCaseTopology* mer = FindPathCaseTopology("Mer");
    for (int32_t r = 0; r < world.GetSizeInCaseX(); ++r)
        for (int32_t k = 0; k < world.GetSizeInCaseY(); ++k) {
            TPathControlerCase* c = floor->GetCase(r, k);
            if (!c) continue;
            if (c->IsExpanded()) {
                TPathControlerCase::SetTopology(c, mer);
                // The test CreateFrom makes for its small cells, corner pockets spared, so that a
                // cell split before the radius is applied gets the same sea as one split after.
                if (world.IsBeyondArenaRadius(r, k) && !TGameWorld::IsCornerPocket(r, k))
                    for (int x = 0; x < 5; ++x)
                        for (int y = 0; y < 5; ++y)
                            TPathControlerCase::SetTopology(c->GetPetiteCase(x, y), PathSmallTopologyOf("Mer"));
            } else if (world.IsBeyondArenaRadius(r, k) && !TGameWorld::IsCornerPocket(r, k))
                TPathControlerCase::SetTopology(c, mer);
        }
}

// The offsets are measured from the cell's lower corner. They choose a small cell in a split cell;
// any other cell answers itself, nil included.
TPathControlerCase* TGameWorldPathCellsLayer::CellAtOffset(TPathControlerCase* cell, float offsetX, float offsetY) {
    if (auto* e = dynamic_cast<TPathControlerCaseGameWorldExpanded*>(cell)) return e->GetPetiteCaseAtPoint(offsetX, offsetY);
    return cell;
}

// Does nothing for nil or for a cell already dead or dying, so it may be called twice for the same
// living object without killing it again.
void TGameWorldPathCellsLayer::KillPathCase(TPathControlerCase* cell) {
    if (cell && cell->IsXalAlive() && !cell->IsDying()) cell->Kill();
}

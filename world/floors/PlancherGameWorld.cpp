/*
 * Holds the path cells of the world ground in one flat array and finds them by index or by point.
 * Beside them it keeps a coarse count of vision-blocking marks per 4 × 4 block, kept in step when
 * a cell is replaced or a mark comes or goes, so that HasVisionBlockerIn can rule out whole
 * blocks. The grid size is copied at creation, while the world's bounds are asked of the game
 * world each time. Detaching the world therefore turns the bounds queries neutral but leaves the
 * cells readable until release.
 */
#include "world/floors/PlancherGameWorld.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/NewList.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/grid/GameWorldPathCells.h"
#include "world/path/PathControlerCase.h"

XAL_IMPLEMENT_CLASS(TPlancherGameWorld)

TPlancherGameWorld* TPlancherGameWorld::CreateForGameWorld(TGameWorld* world, TXalArraySingle* highField, float scale) {
    auto* f = XalNew<TPlancherGameWorld>();
    f->CreateWithHighField(highField, scale);
    f->FGameWorld = world;
    // Copied once, so the index checks do not need the world later. A null world gives an empty
    // grid.
    f->FNbX = world ? world->GetSizeInCaseX() : 0;
    f->FNbY = world ? world->GetSizeInCaseY() : 0;
    f->FCases.assign(size_t(f->FNbX) * size_t(f->FNbY), nullptr);
    // Rounded up so that a partial block at the edge has its counter: 10 cases give (10 + 3) / 4 =
    // 3 blocks, the last one covering cases 8 and 9.
    f->FBlocksY = (f->FNbY + 3) / 4;
    f->FVisionBlockers.assign(size_t((f->FNbX + 3) / 4) * size_t(f->FBlocksY), 0);
    f->FWorkList = XalNew<TNewList>();
    return f;
}

void TPlancherGameWorld::DetachFromGameWorld() { FGameWorld = nullptr; }

int32_t TPlancherGameWorld::GetNbCaseX() const { return FGameWorld ? FGameWorld->GetSizeInCaseX() : 0; }
int32_t TPlancherGameWorld::GetNbCaseY() const { return FGameWorld ? FGameWorld->GetSizeInCaseY() : 0; }
float TPlancherGameWorld::GetSizeCaseX() const { return TGameWorld::kSizeCase; }
float TPlancherGameWorld::GetSizeCaseY() const { return TGameWorld::kSizeCase; }

// The upper bounds are excluded: a point at exactly the world's size is outside.
bool TPlancherGameWorld::IsInside(float x, float y) const {
    return FGameWorld && x >= 0 && x < FGameWorld->GetWorldSizeX() && y >= 0 && y < FGameWorld->GetWorldSizeY();
}

TD3DVector TPlancherGameWorld::ClampInside(const TD3DVector& point) const {
    if (IsInside(point.x, point.y) || !FGameWorld) return point;
    TD3DVector p = point;
    const float mx = FGameWorld->GetWorldSizeX() - 0.01f, my = FGameWorld->GetWorldSizeY() - 0.01f;
    // The negated test also catches NaN, which fails every comparison and so becomes 0.01.
    if (!(p.x >= 0.01f)) p.x = 0.01f;
    if (!(p.y >= 0.01f)) p.y = 0.01f;
    if (p.x > mx) p.x = mx;
    if (p.y > my) p.y = my;
    return p;
}

TPathControlerCase* TPlancherGameWorld::GetCaseChecked(int32_t i, int32_t j) const { return GetCase(i, j); }

TPathControlerCase* TPlancherGameWorld::GetCase(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= FNbX || j >= FNbY) return nullptr;
    // Cases of equal i are contiguous: with FNbY = 10, case (2, 3) is slot 23.
    return FCases[size_t(i) * size_t(FNbY) + size_t(j)];
}

void TPlancherGameWorld::SetCase(int32_t i, int32_t j, TPathControlerCase* cell) {
    if (i < 0 || j < 0 || i >= FNbX || j >= FNbY) return;
    TPathControlerCase*& slot = FCases[size_t(i) * size_t(FNbY) + size_t(j)];
    if (slot == cell) return;
    // A cell is counted where its own indices say; one put elsewhere leaves the counts unsure.
    if (cell && (cell->GetCaseX() != i || cell->GetCaseY() != j)) FVisionBlockersUnsure = true;
    // The marks of the cell that leaves stop counting, those of the one that comes start.
    CountCellVisionBlockers(slot, false);
    // The slot changes between the two counts because CountVisionBlocker ignores a cell that is
    // not the one held at its indices: the old cell must still be in place, the new one already.
    slot = cell;
    CountCellVisionBlockers(cell, true);
}

void TPlancherGameWorld::CountCellVisionBlockers(TPathControlerCase* cell, bool counted) {
    TPathControlerCaseOccupation* o = cell ? cell->GetOccupation() : nullptr;
    TNewListModificatorList* marks = o ? o->Modificators() : nullptr;
    for (int k = 0; marks && k < marks->Count(); ++k) CountVisionBlocker(cell, marks->Get(k), counted);
}

// VisionCounted remembers whether the mark is in the total, so repeated calls change nothing. The
// height is tested only when adding, so a mark whose height has since dropped to 0 can still be
// taken out.
void TPlancherGameWorld::CountVisionBlocker(TPathControlerCase* cell, TPathControlerCaseModificator* mark, bool added) {
    if (!cell || !mark || mark->VisionCounted == added || (added && !(mark->VisionBlockHeight > 0))) return;
    const int32_t i = cell->GetCaseX(), j = cell->GetCaseY();
    // Only the cells the floor holds are read by a line of sight.
    if (GetCase(i, j) != cell) return;
    // With FNbY = 10 there are 3 blocks along j, so case (5, 9) falls in block (1, 2), counter 1 *
    // 3 + 2 = 5.
    int32_t& n = FVisionBlockers[size_t(i / 4) * size_t(FBlocksY) + size_t(j / 4)];
    n += added ? 1 : -1;
    mark->VisionCounted = added;
}

// False is certain, true only means "perhaps": whole blocks are tested, so a mark on case (3, 3)
// also answers for case (0, 0). Unsure or released counts answer true, which makes the caller look
// at the cells.
bool TPlancherGameWorld::HasVisionBlockerIn(int32_t i1, int32_t j1, int32_t i2, int32_t j2) const {
    if (FVisionBlockersUnsure || FVisionBlockers.empty()) return true;
    i1 = std::max(i1, 0) / 4, j1 = std::max(j1, 0) / 4;
    i2 = std::min(i2, FNbX - 1) / 4, j2 = std::min(j2, FNbY - 1) / 4;
    for (int32_t bi = i1; bi <= i2; ++bi)
        for (int32_t bj = j1; bj <= j2; ++bj)
            if (FVisionBlockers[size_t(bi) * size_t(FBlocksY) + size_t(bj)] != 0) return true;
    return false;
}

TPathControlerCase* TPlancherGameWorld::GetCaseAt(const TD3DVector& point) const {
    // Rounded down rather than truncated, so -0.5 becomes -1 and is refused. The range is tested
    // on the floats, before the conversion, which huge values or NaN would not survive.
    const float fi = std::floor(point.x / TGameWorld::kSizeCase), fj = std::floor(point.y / TGameWorld::kSizeCase);
    if (!(fi >= 0 && fj >= 0 && fi < float(FNbX) && fj < float(FNbY))) return nullptr;
    const int32_t i = int32_t(fi), j = int32_t(fj);
    TPathControlerCase* cell = GetCase(i, j);
    IIGameWorldPathCells* layer = WorldContext().PathCells;
    if (!cell || !layer) return cell;
    // The layer receives the offset from the case's low corner, not the world position.
    return layer->CellAtOffset(cell, point.x - TGameWorld::kSizeCase * float(i), point.y - TGameWorld::kSizeCase * float(j));
}

void TPlancherGameWorld::ReleaseResources() {
    XalFreeAndNil(FWorkList);
    IIGameWorldPathCells* layer = WorldContext().PathCells;
    // Cells are killed through the path-cell layer; when no layer is set, the pointers are just
    // dropped.
    for (TPathControlerCase*& c : FCases) {
        if (c && layer) layer->KillPathCase(c);
        c = nullptr;
    }
    FCases.clear();
    FVisionBlockers.clear();
    TPlancherWithHighField::ReleaseResources();
}

/*
 * Turns a rectangle in a building's frame into marks on the world floor's path cells, and takes
 * them back when the son goes. The builder maps the rotated rectangle to a list of cells and hands
 * it to a new son as a pending list; the son then turns each cell into a mark that it registers on
 * the cell and keeps in its own list. Vision is applied before occupation, because only the
 * occupation pass looks for a mark already on the cell. The builder's scratch lists are shared by
 * successive collections, so each one clears them before use.
 */
#include "world/occupation/MobileSonOccupeCaseAuSol.h"

#include <algorithm>

#include "foundation/containers/NewList.h"
#include "foundation/containers/NewPointList.h"
#include "foundation/services/XalLogger.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/trajectory/RasterSegment.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TMobileSonOccupeCaseAuSol)
XAL_IMPLEMENT_CLASS(TOccupeRectangleBuilder)
XAL_MARK_INTERNAL(TOccupeRectangleBuilder)

// ---- the son ----
void TMobileSonOccupeCaseAuSol::SetPendingVisionCells(TNewList* cells, float height, bool transparentWhenNear) {
    // A list still pending is freed when another replaces it; the pointer test keeps a list handed
    // in twice from being freed while still in use.
    if (FPendingVision != cells) XalFree(FPendingVision);
    FPendingVision = cells;
    FVisionBlockHeight = height;
    FTransparentSiProche = transparentWhenNear;
}

void TMobileSonOccupeCaseAuSol::SetPendingOccupationCells(TNewList* cells, bool autoriseAuxSoldats) {
    if (FPendingOccupation != cells) XalFree(FPendingOccupation);
    FPendingOccupation = cells;
    FAutoriseAuxSoldats = autoriseAuxSoldats;
}

void TMobileSonOccupeCaseAuSol::SetBounds(const TD3DVector& a, const TD3DVector& b) {
    // Sorted axis by axis, so the corners may come in either order: (4, 1, 0) and (-2, 3, 0) give
    // a minimum of (-2, 1, 0) and a maximum of (4, 3, 0).
    FMin = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    FMax = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

int TMobileSonOccupeCaseAuSol::CountMarks() const { return FMarks ? FMarks->GetCount() : 0; }

TPathControlerCaseModificator* TMobileSonOccupeCaseAuSol::GetMark(int i) const {
    if (!FMarks || i < 0 || i >= FMarks->GetCount()) return nullptr;
    return static_cast<TPathControlerCaseModificator*>(FMarks->GetItem(i));
}

void TMobileSonOccupeCaseAuSol::EnsureMarks() {
    // Created even when no cell is pending, so the code after this call can use the list without a
    // nil test.
    if (!FMarks) FMarks = XalNew<TNewList>();
}

void TMobileSonOccupeCaseAuSol::TrimMarks() {
    // Gives back the spare slots left by the additions, as the list seldom changes once the marks
    // are applied.
    if (FMarks) FMarks->SetCapacity(FMarks->GetCount());
}

TPathControlerCaseModificator* TMobileSonOccupeCaseAuSol::NewMark(uint16_t level, float height, bool transparent) {
    return XalNew<TPathControlerCaseModificator>(level, 0.0f, height, transparent, this, GetUnitBalise());
}

void TMobileSonOccupeCaseAuSol::ApplyVisionMarks() {
    EnsureMarks();
    if (FPendingVision) {
        for (int i = 0; i < FPendingVision->GetCount(); ++i) {
            auto* cell = static_cast<TPathControlerCase*>(FPendingVision->GetItem(i));
            if (!cell) continue;
            TPathControlerCaseModificator* m = NewMark(0, FVisionBlockHeight, FTransparentSiProche);
            // The mark is held in two places: on the cell, where it takes effect, and in FMarks,
            // through which RemoveMarks finds it again. Both entries must be made and undone
            // together.
            TPathControlerCase::AddModificator(cell, m);
            FMarks->Add(m);
        }
    }
    FVisionApplied = true;
    // Dropping the list makes a second call harmless: it finds nothing pending and adds no marks.
    XalFreeAndNil(FPendingVision);
    TrimMarks();
}

void TMobileSonOccupeCaseAuSol::ApplyOccupationMarks() {
    EnsureMarks();
    const uint16_t level = FAutoriseAuxSoldats ? 1 : 100;
    if (FPendingOccupation) {
        for (int i = 0; i < FPendingOccupation->GetCount(); ++i) {
            auto* cell = static_cast<TPathControlerCase*>(FPendingOccupation->GetItem(i));
            if (!cell) continue;
            TPathControlerCaseModificator* own = nullptr;
            // Linear search through this son's marks only, so those of other sons on the same cell
            // are left alone. It also sees marks added earlier in this loop, so a cell listed
            // twice still gets one occupation mark.
            for (int k = 0; k < FMarks->GetCount() && !own; ++k) {
                auto* m = static_cast<TPathControlerCaseModificator*>(FMarks->GetItem(k));
                if (m->Cell == cell) own = m;
            }
            if (own) {
                // Only the level changes; the vision height and transparency already in the mark
                // stay, which lets one mark block both sight and passage.
                own->Level = level;
                continue;
            }
            TPathControlerCaseModificator* m = NewMark(level, 0, false);
            TPathControlerCase::AddModificator(cell, m);
            FMarks->Add(m);
        }
    }
    FOccupationApplied = true;
    XalFreeAndNil(FPendingOccupation);
    TrimMarks();
}

void TMobileSonOccupeCaseAuSol::RemoveMarks() {
    FVisionApplied = false;
    if (!FMarks) return;
    TNewList* marks = FMarks;
    // The member is cleared before the cells are touched, so a call to
    // OnPathControleurCaseDetruite during the loop finds no list and cannot free a mark still
    // being walked. It also makes a repeated call return early.
    FMarks = nullptr;
    for (int i = 0; i < marks->GetCount(); ++i) {
        auto* m = static_cast<TPathControlerCaseModificator*>(marks->GetItem(i));
        // A mark must leave its cell before it is freed below, or the cell would keep a dangling
        // pointer.
        if (m->Cell) TPathControlerCase::RemoveModificator(m->Cell, m);
    }
    marks->ClearAndFree();
    XalFree(marks);
}

void TMobileSonOccupeCaseAuSol::OnKill() {
    // Done before the inherited kill, while the son is still whole.
    if (FVisionApplied || FOccupationApplied) RemoveMarks();
    inherited::OnKill();
}

void TMobileSonOccupeCaseAuSol::ReleaseResources() {
    // A son freed without its kill still leaves no mark behind on the cells.
    RemoveMarks();
    // Lists that were set but never applied are still owned by the son and go here.
    XalFreeAndNil(FPendingVision);
    XalFreeAndNil(FPendingOccupation);
    inherited::ReleaseResources();
}

void TMobileSonOccupeCaseAuSol::OnPathControleurCaseDetruite(TPathControlerCaseModificator* mark) {
    // A mark that is not in the list is not this son's to free. One that is leaves the list first,
    // so RemoveMarks cannot meet it again.
    if (!FMarks || FMarks->Remove(mark) < 0) return;
    XalFree(mark);
}

// ---- the builder ----
void TOccupeRectangleBuilder::ReleaseResources() {
    XalFreeAndNil(FMapper);
    XalFreeAndNil(FCells);
    XalFreeAndNil(FGroup);
    inherited::ReleaseResources();
}

void TOccupeRectangleBuilder::CollectCells(const TD3DVector w[4], bool caseEntiere, TNewList* out) {
    TGameWorld* world = CurrentGameWorld();
    TPlancherGameWorld* floor = WorldContext().WorldFloor;
    // Without a world, a world floor or an output list, nothing is appended and the caller's list
    // stays as it was.
    if (!world || !floor || !out) return;
    if (!FMapper) FMapper = XalNew<TMappingQuadrilatere>();
    if (!FCells) FCells = XalNew<TNewPointList>();
    if (!FGroup) FGroup = XalNew<TNewPointList>();
    const float size = world->GetSizeCase();
    const float small = size / 5;
    // The grid step decides what the mapper's coordinates mean: world cases with the full size,
    // small cells with a fifth of it. With a case size of 100, small cells are 20 wide.
    FMapper->Map(w[0], w[1], w[2], w[3], caseEntiere ? size : small);
    FCells->Clear();
    TRasterCell rc;
    for (int i = 0; i < FMapper->Count(); ++i) {
        FMapper->GetCell(i, rc);
        FCells->Add({rc.X, rc.Y});
    }
    if (caseEntiere) {
        for (int i = 0; i < FCells->Count(); ++i) {
            const TPointInt p = FCells->GetItem(i);
            if (!world->GetCaseChecked(p.x, p.y)) continue;
            TPathControlerCase* cell = floor->GetCaseChecked(p.x, p.y);
            if (!cell) continue;
            // An expanded case is represented by its small cells, so these are listed in its
            // place; a missing one is skipped.
            if (!cell->IsExpanded()) {
                out->Add(cell);
                continue;
            }
            for (int x = 0; x < 5; ++x)
                for (int y = 0; y < 5; ++y)
                    if (TPathControlerCase* s = cell->GetPetiteCase(x, y)) out->Add(s);
        }
        return;
    }
    // Small cells by world case: the first remaining one with all the others of its case, which
    // leave the list (marked invalid, then dropped in one pass) so the next group starts after.
    while (FCells->Count() > 0) {
        const TPointInt first = FCells->GetItem(0);
        // Truncated toward zero, as the small-cell grouping always was: the cases it mixes up
        // lie outside the grid and are dropped.
        const int32_t cx = first.x / 5, cy = first.y / 5;
        FGroup->Clear();
        for (int k = 0; k < FCells->Count(); ++k) {
            const TPointInt p = FCells->GetItem(k);
            if (p.x / 5 != cx || p.y / 5 != cy) continue;
            FGroup->Add(p);
            FCells->SetItem(k, kInvalidPointInt);
        }
        // Must come before the test that may skip this case. The first cell always belongs to its
        // own group, so each pass shortens the list and the loop ends; skipping the removal would
        // repeat the same group forever.
        FCells->RemoveInvalid();
        if (!world->GetCaseChecked(cx, cy)) continue;
        // Expanded before the lookups below, so that they can find small cells; a case already
        // expanded by an earlier collection is left as it is.
        if (TPathControlerCase* c = floor->GetCaseChecked(cx, cy); c && !c->IsExpanded()) c->Expand();
        for (int k = 0; k < FGroup->Count(); ++k) {
            const TPointInt s = FGroup->GetItem(k);
            // The centre of the small cell is used, which keeps the lookup off the borders between
            // cells. With small cells 20 wide, cell (7, 3) gives the point (150, 70).
            const TD3DVector p{(float(s.x) + 0.5f) * small, (float(s.y) + 0.5f) * small, 0};
            if (!floor->IsPointInside(p)) continue;
            if (TPathControlerCase* cell = floor->GetCaseAt(p)) out->Add(cell);
        }
    }
}

TMobileSonOccupeCaseAuSol* TOccupeRectangleBuilder::Build(TMobile* parent, IIBuildOnMobile* factory,
                                                          const TOccupeRectangleShape& shape) {
    const bool vision = shape.HauteurDeBloquageDeLaVision > 0;
    // Tested before the son is created, so a rectangle with no effect leaves no empty son under
    // the parent.
    if (!parent || (!vision && shape.LaisseLePassageLibre)) return nullptr;
    const float x0 = std::min(shape.Corner1.x, shape.Corner2.x), x1 = std::max(shape.Corner1.x, shape.Corner2.x);
    const float y0 = std::min(shape.Corner1.y, shape.Corner2.y), y1 = std::max(shape.Corner1.y, shape.Corner2.y);
    TD3DVector w[4];
    // The corners follow the outline in turn, as the mapper takes a quadrilateral; each is
    // converted separately so that the parent's rotation is kept. Their height in the parent's
    // frame is 0, whatever the shape's corners say.
    parent->LocalToWorld(w[0], {x0, y0, 0});
    parent->LocalToWorld(w[1], {x1, y0, 0});
    parent->LocalToWorld(w[2], {x1, y1, 0});
    parent->LocalToWorld(w[3], {x0, y1, 0});

    auto* son = parent->CreateSonQuiet<TMobileSonOccupeCaseAuSol>();
    son->Carac = factory;
    if (vision) {
        TNewList* cells = XalNew<TNewList>();
        CollectCells(w, shape.CaseEntiere, cells);
        son->SetPendingVisionCells(cells, shape.HauteurDeBloquageDeLaVision, shape.TransparentSiProche);
        son->ApplyVisionMarks();
    }
    if (!shape.LaisseLePassageLibre) {
        TNewList* cells = XalNew<TNewList>();
        // Collected afresh, because applying the vision marks freed the first list. Small cells
        // expanded by that pass are found again here, so their marks are raised and not doubled.
        CollectCells(w, shape.CaseEntiere, cells);
        son->SetPendingOccupationCells(cells, shape.AutoriseAuxSoldats);
        son->ApplyOccupationMarks();
    }
    // The bounds stay in the building's frame, unlike the world corners used to collect the cells.
    son->SetBounds(shape.Corner1, shape.Corner2);
    son->UpdateVisibility();
    SendDebugMessage("Ground occupation : " + UnitLogName(parent->GetUnitBalise()) + " marks " +
                     std::to_string(son->CountMarks()) + (shape.CaseEntiere ? " whole" : " small") + " cell(s)");
    return son;
}

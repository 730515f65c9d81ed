/*
 * Keeps the world case under a position up to date and files the position's service grids in the
 * lists of the world's cells. The end of creation and each move refresh the cached case first,
 * then go on to the base class. TServiceGridGW reads that cached case, so the order matters, while
 * the scanner grid asks the world for its block itself. Both refile only when the cell differs or
 * their node has lost its list.
 */
#include "world/mobiles/MobilePositionGW.h"

#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TPlancherOptimContainer_ForMobilePosition)
XAL_IMPLEMENT_CLASS(TMobilePositionGW)
XAL_IMPLEMENT_CLASS(TServiceGridWithNode)
XAL_IMPLEMENT_CLASS(TServiceGridGW)
XAL_IMPLEMENT_CLASS(TServiceGridScanner)
XAL_IMPLEMENT_CLASS(TServiceGridGWforVisibility)

void TPlancherOptimContainer_ForMobilePosition::Clear() {
    TPlancherOptimContainer::Clear();
    if (Position) Position->NotifyPlancherChanged();
}

// ---------------------------------------------------------------------------------------------
// TMobilePositionGW

TGameWorldCase* TMobilePositionGW::GetWorldCase() const {
    return (FWorldCase && FWorldOfCase == CurrentGameWorld()) ? FWorldCase : nullptr;
}

void TMobilePositionGW::UpdateWorldCase() {
    TGameWorldCase* current = GetWorldCase();
    // After a change of world GetWorldCase answers nil, which forces a new lookup even if the
    // position has not moved.
    if (current && current->ContainsPoint(FPos)) return;
    TGameWorld* w = CurrentGameWorld();
    FWorldOfCase = w;
    FWorldCase = w ? w->GetCaseAt(FPos) : nullptr;
}

TPlancher* TMobilePositionGW::GetInitialPlancher() { return WorldContext().WorldFloor; }

void TMobilePositionGW::AfterCreate() {
    UpdateWorldCase();
    TMobilePosition::AfterCreate();
}

void TMobilePositionGW::OnMoved() {
    UpdateWorldCase();
    TMobilePosition::OnMoved();
}

bool TMobilePositionGW::IsVisibleFromManager(bool answer) {
    return answer && !FHidden && (!FUnit || FUnit->IsShown());
}

int32_t TMobilePositionGW::GetPositionCellX(const TMobilePositionGW* position) {
    TGameWorldCase* c = position ? position->GetWorldCase() : nullptr;
    return c ? c->GetRow() : -1;
}

int32_t TMobilePositionGW::GetPositionCellY(const TMobilePositionGW* position) {
    TGameWorldCase* c = position ? position->GetWorldCase() : nullptr;
    return c ? c->GetColumn() : -1;
}

// ---------------------------------------------------------------------------------------------
// Service grids of the world

void TServiceGridWithNode::AfterConstruction() {
    TServiceGrid::AfterConstruction();
    FNode = XalNew<TXalListNode>(this);
}

void TServiceGridWithNode::FileIn(TGameWorldCaseBalise* cell) {
    // A node no longer in a list was let go by a world released meanwhile: its old cell is gone.
    if (FNode->GetOwner() && FCell) FCell->RemoveService(FNode);
    FCell = cell;
    if (cell) cell->AddService(FNode);
}

void TServiceGridWithNode::ReleaseResources() {
    if (FNode) {
        // The node leaves the list before it is freed, or the cell would keep a link to freed
        // memory.
        if (FNode->GetOwner() && FCell) FCell->RemoveService(FNode);
        XalFreeAndNil(FNode);
    }
    FCell = nullptr;
    TServiceGrid::ReleaseResources();
}

void TServiceGridGW::Update() {
    auto* p = dynamic_cast<TMobilePositionGW*>(FPosition);
    TGameWorldCaseBalise* c = p ? p->GetWorldCase() : nullptr;
    // The same case is not enough: a node that is in no list has to be filed again.
    if (c == FCell && FNode->GetOwner()) return;
    if (c == FCell && !c) return;
    // Filing comes before the hook, so OnCellChanged finds FCell already at the new case, or nil
    // outside the world.
    FileIn(c);
    OnCellChanged();
}

void TServiceGridScanner::Update() {
    TGameWorld* w = CurrentGameWorld();
    TGameWorldCaseBalise* b = (w && FPosition) ? w->GetBlockAt(FPosition->Position()) : nullptr;
    if (b == FCell && (FNode->GetOwner() || !b)) return;
    FileIn(b);
}

void TServiceGridGWforVisibility::OnCellChanged() {
    if (FPosition) FPosition->UpdateVisibility();
}

/*
 * Files floors by world case, so that a point lookup tests the floors of one cell only. Ensure
 * makes a cell and files it in the shared quadtree, and AddPlancher lists a floor in it. When a
 * floor leaves, the list calls its cell back, which unfiles and kills itself once empty.
 */
#include "world/floors/CaseXY.h"

#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/quadtree/QuadTree.h"

XAL_IMPLEMENT_CLASS(TCaseXY)
XAL_MARK_INTERNAL(TCaseXY)
XAL_IMPLEMENT_CLASS(TKillableListForCaseXYWithKillableList)
XAL_IMPLEMENT_CLASS(TCaseXYWithKillableList)
XAL_IMPLEMENT_CLASS(TCaseXYForPlancherQuadTree)

TQuadTreeHead* GetPlancherQuadTree() {
    TWorldContext& w = WorldContext();
    if (!w.PlancherQuadTree) w.PlancherQuadTree = TQuadTreeHead::CreatePlain(256);
    return w.PlancherQuadTree;
}

void TKillableListForCaseXYWithKillableList::OnRemove(TKillableXalObject* member) {
    // The base removal runs first: OnMemberLeft tests whether the list is empty and must not count
    // this member.
    TKillableList::OnRemove(member);
    if (Cell) Cell->OnMemberLeft();
}

void TCaseXYWithKillableList::CreateAt(int32_t x, int32_t y) {
    TCaseXY::CreateAt(x, y);
    if (!FList) {
        FList = XalNew<TKillableListForCaseXYWithKillableList>();
        FList->Cell = this;
    }
}

void TCaseXYWithKillableList::ReleaseResources() {
    if (FList) {
        // Cut before the list is freed, so that a removal during its destruction cannot call back
        // into a cell being released.
        FList->Cell = nullptr;
        XalFreeAndNil(FList);
    }
    TCaseXY::ReleaseResources();
}

void TCaseXYForPlancherQuadTree::AddPlancher(TPlancher* floor) {
    if (FList && floor) FList->AddUnique(floor);
}

void TCaseXYForPlancherQuadTree::OnMemberLeft() {
    if (!FList || !FList->IsEmpty() || IsDying() || IsXalDead()) return;
    TQuadTreeHead* qt = WorldContext().PlancherQuadTree;
    // Only this cell's own entry is removed, never another cell filed at the same place. It goes
    // before the kill, so Find does not return a dying cell.
    if (qt && qt->GetCellObject(X, Y) == this) qt->RemoveCell(X, Y);
    Kill();
}

TCaseXYForPlancherQuadTree* TCaseXYForPlancherQuadTree::Find(int32_t x, int32_t y) {
    TQuadTreeHead* qt = WorldContext().PlancherQuadTree;
    return qt ? static_cast<TCaseXYForPlancherQuadTree*>(qt->GetCellObject(x, y)) : nullptr;
}

TCaseXYForPlancherQuadTree* TCaseXYForPlancherQuadTree::Ensure(int32_t x, int32_t y) {
    TQuadTreeHead* qt = GetPlancherQuadTree();
    if (x < 0 || y < 0 || x >= qt->GetSize() || y >= qt->GetSize()) return nullptr;
    if (auto* c = Find(x, y)) return c;
    auto* c = XalNew<TCaseXYForPlancherQuadTree>();
    c->CreateAt(x, y);
    qt->MarkCellObject(x, y, c);
    return c;
}

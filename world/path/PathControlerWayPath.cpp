/*
 * Keeps a path as an ordered list of cells that stays usable while the cells in it can die. FCells
 * holds the order and may hold a cell more than once, FWatch holds the living cells whose death
 * matters, and FOwned holds the cells to be killed along with the path. Edits change FCells and
 * FWatch together. A death travels from the watch list's OnRemove to OnCellKilled, which shortens
 * the path and sets the valid or cut flag. The derived class turns the cell centres into points,
 * markers and debug lines.
 */
#include "world/path/PathControlerWayPath.h"

#include "foundation/containers/NewList.h"
#include "foundation/math/NewD3DVectorList.h"
#include "foundation/services/XalLogger.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/path/PathControlerCase.h"

XAL_IMPLEMENT_CLASS(TKillableListForWayPath)
XAL_IMPLEMENT_CLASS(TPathControlerWayPath)
XAL_IMPLEMENT_CLASS(TPathControlerWayPathKardun)
XAL_MARK_INTERNAL(TKillableListForWayPath)
XAL_MARK_INTERNAL(TPathControlerWayPath)
XAL_MARK_INTERNAL(TPathControlerWayPathKardun)

void TKillableListForWayPath::OnRemove(TKillableXalObject* member) {
    // Delete and ReplaceCell also take cells off this list, but those cells are not being killed,
    // so they must not cut the path.
    if (Path && member && member->IsBeingKilled())
        if (auto* cell = dynamic_cast<TPathControlerCase*>(member)) Path->OnCellKilled(cell);
}

TPathControlerWayPath::TPathControlerWayPath() {
    FCells = XalNew<TNewList>(100);
    FWatch = XalNew<TKillableListForWayPath>();
    // Without this back pointer OnRemove would ignore the deaths it is told of.
    FWatch->Path = this;
    // FOwned waits for a first owned cell: most paths own none, and every search makes one.
}

void TPathControlerWayPath::ReleaseResources() {
    if (FWatch) {
        // The link is cut before the list is emptied, so that no removal can reach a path that is
        // half released.
        FWatch->Path = nullptr;
        FWatch->Clear();
        XalFreeAndNil(FWatch);
    }
    // ReplaceCell may have taken out the last owned cell; an empty list needs no kill loop.
    if (FOwned && FOwned->Count() == 0) XalFreeAndNil(FOwned);
    if (FOwned) {
        // The kills walk a separate list, taken before FOwned is emptied and freed, so a dying
        // cell cannot change the list being walked.
        TNewList* owned = FOwned->ToNewList();
        FOwned->Clear();
        XalFreeAndNil(FOwned);
        for (int i = 0; i < owned->GetCount(); ++i)
            if (auto* c = dynamic_cast<TKillableXalObject*>(owned->GetItem(i))) c->Kill();
        XalFree(owned);
    }
    XalFreeAndNil(FCells);
    inherited::ReleaseResources();
}

int TPathControlerWayPath::Count() const { return FCells->GetCount(); }

TPathControlerCase* TPathControlerWayPath::Get(int i) const {
    return static_cast<TPathControlerCase*>(FCells->GetItem(i));
}

int TPathControlerWayPath::IndexOf(const TPathControlerCase* cell) const { return FCells->IndexOf(cell); }

void TPathControlerWayPath::Add(TPathControlerCase* cell) { Insert(Count(), cell); }

void TPathControlerWayPath::AddNew(TPathControlerCase* cell) {
    if (!cell) return;
    if (cell->IsXalAlive() && !cell->IsDying()) FWatch->Add(cell);
    // A dead or dying cell still gets its place in the path; only the watching is skipped.
    FCells->Insert(Count(), cell);
}

void TPathControlerWayPath::Insert(int i, TPathControlerCase* cell) {
    if (!cell) return;
    // One watch entry serves all positions of a cell, because OnCellKilled looks up the first
    // position itself.
    if (cell->IsXalAlive() && !cell->IsDying()) FWatch->AddUnique(cell);
    FCells->Insert(i, cell);
}

void TPathControlerWayPath::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    TPathControlerCase* cell = Get(i);
    FCells->Delete(i);
    // The watch ends with the last occurrence. In A B A, deleting index 0 leaves A at index 1 and
    // still watched; deleting that one too unwatches it.
    if (IndexOf(cell) < 0 && FWatch->Contains(cell)) FWatch->Remove(cell);
    // A path that was never cut may shrink to one cell or none here and stay valid.
    if (FCut && Count() < 2) FValid = false;
}

void TPathControlerWayPath::Own(TPathControlerCase* cell) {
    if (!cell) return;
    if (!FOwned) FOwned = XalNew<TKillableList>();
    FOwned->AddUnique(cell);
}

bool TPathControlerWayPath::IsOwned(TPathControlerCase* cell) const { return FOwned && FOwned->Contains(cell); }

void TPathControlerWayPath::OnCellKilled(TPathControlerCase* cell) {
    // With a repeated cell the first position counts, so the path ends before its earliest use.
    const int at = IndexOf(cell);
    if (at < 0) return;
    // The dropped cells that still live stay watched until the path goes: removing members
    // from the watch list while it reports a death is not safe, and a watched cell that is no
    // longer in the path is ignored.
    while (Count() > at) FCells->Delete(Count() - 1);
    // With five cells, the death of the one at index 2 drops indices 4, 3 and 2 and leaves a cut
    // path of two. The death of the one at index 1 leaves a single cell, and the path is invalid.
    if (Count() <= 1)
        FValid = false;
    else
        FCut = true;
}

void TPathControlerWayPath::Append(const TPathControlerWayPath* other) {
    if (!other) return;
    for (int i = 0; i < other->Count(); ++i) {
        TPathControlerCase* c = other->Get(i);
        // An owned cell dies with the other path, so this path takes a copy and owns that. When no
        // copy can be made, the original is shared, and its death cuts this path like any other.
        if (other->IsOwned(c)) {
            if (TPathControlerCase* copy = c->CloneCase()) {
                Add(copy);
                Own(copy);
                continue;
            }
        }
        Add(c);
    }
}

TPathControlerWayPath* TPathControlerWayPath::CloneWayPath() const {
    // Creating through the class type gives a derived path a clone of its own class. The flags are
    // not carried over: the clone starts valid and uncut.
    auto* p = dynamic_cast<TPathControlerWayPath*>(GetClassType()->Create());
    p->Append(this);
    return p;
}

TPathControlerWayPath* TPathControlerWayPath::ReversedWayPath() const {
    TPathControlerWayPath* p = CloneWayPath();
    const int n = p->Count();
    // Swaps from both ends; with five cells 0 and 4, then 1 and 3 change places and 2 stays. The
    // set of cells is the same, so the watch and owned lists need no update.
    for (int i = 0; i < n / 2; ++i) {
        TSuperXalObject* a = p->FCells->GetItem(i);
        p->FCells->SetItem(i, p->FCells->GetItem(n - 1 - i));
        p->FCells->SetItem(n - 1 - i, a);
    }
    return p;
}

namespace {
TPathControlerCase* MakeWayPathPointCell(const TD3DVector& point, TPlancher* floor) {
    // Without a floor, or with no cell under the point, both indices become -1 while the exact x
    // and y are kept.
    TPathControlerCase* under = floor ? floor->GetCaseAt(point) : nullptr;
    return TPathControlerCaseSimulee::CreateAt(under ? under->GetCaseX() : -1, point.x, point.y,
                                               under ? under->GetCaseY() : -1, floor);
}
}  // namespace

void TPathControlerWayPath::AddPointLast(const TD3DVector& point, TPlancher* floor) {
    InsertPoint(Count(), point, floor);
}

void TPathControlerWayPath::InsertPoint(int i, const TD3DVector& point, TPlancher* floor) {
    TPathControlerCase* c = MakeWayPathPointCell(point, floor);
    Own(c);
    Insert(i, c);
}

void TPathControlerWayPath::ReplaceByPoint(int i, const TD3DVector& point, TPlancher* floor) {
    TPathControlerCase* c = MakeWayPathPointCell(point, floor);
    // Owned before the replacement, so that with an index out of range the unused cell is still
    // killed with the path.
    Own(c);
    ReplaceCell(i, c);
}

void TPathControlerWayPath::ReplaceCell(int i, TPathControlerCase* cell) {
    if (i < 0 || i >= Count() || !cell) return;
    TPathControlerCase* old = Get(i);
    // The slot is overwritten first, so that the search below tells whether the old cell stands
    // elsewhere. Replacing a cell by itself therefore kills nothing.
    FCells->SetItem(i, cell);
    if (cell->IsXalAlive() && !cell->IsDying()) FWatch->AddUnique(cell);
    if (IndexOf(old) < 0) {
        if (FWatch->Contains(old)) FWatch->Remove(old);
        if (FOwned && FOwned->Contains(old)) {
            // Taken off the owned list before the kill, so the release of the path does not kill
            // it again.
            FOwned->Remove(old);
            old->Kill();
        }
    }
}

// ---- developers' views ----

const char* TPathControlerWayPathKardun::KindText(const TPathControlerCase* cell) {
    if (dynamic_cast<const TPathControlerCaseSimulee*>(cell)) return "S ";
    if (dynamic_cast<const TPathControlerCasePlancher*>(cell)) return "P ";
    if (cell->IsPetiteCase()) return "GWP ";
    if (cell->IsExpanded()) return "GWE ";
    return "GW ";
}

TNewD3DVectorList* TPathControlerWayPathKardun::GetPolyline() {
    auto* l = XalNew<TNewD3DVectorList>();
    for (int i = 0; i + 1 < Count(); ++i) {
        TD3DVector a, b;
        Get(i)->GetCentre(a);
        Get(i + 1)->GetCentre(b);
        // Three cells give 2 × 11 = 22 points, with the middle centre twice: at fraction 1 of the
        // first stretch and 0 of the second.
        for (int k = 0; k <= 10; ++k) {
            TD3DVector p;
            VecLerp(a, b, p, float(k) / 10.0f);
            p.z = 0;
            l->Add(p);
        }
    }
    return l;
}

void TPathControlerWayPathKardun::ShowPath(int kind) {
    TGameWorld* world = CurrentGameWorld();
    TPlancher* ground = world ? world->GetPlancher() : nullptr;
    TNewD3DVectorList* points = GetPolyline();
    for (int i = 0; i < points->GetCount(); ++i) {
        const TD3DVector& p = points->Item(i);
        if (kind == 0)
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvtForce>(p, nullptr, ground);
        else if (kind == 1)
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(p, nullptr, ground);
        else
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderAttaque>(p, nullptr, ground);
    }
    XalFree(points);
}

void TPathControlerWayPathKardun::DumpPath() {
    for (int i = 0; i < Count(); ++i) {
        TD3DVector c;
        Get(i)->GetCentre(c);
        SendDebugMessage(std::string(KindText(Get(i))) + VecToText(c));
    }
}

/*
 * Finds a path for a unit in three stages, run by child orders of one parent: an asynchronous
 * search, a cleaning that turns cells into a short list of exact points, and the delivery to the
 * way-path handler. The stages talk only through the parent, which owns the path between them and
 * holds a copy of the handler's route. A search that fails leaves the parent without a path, and
 * the delivery then hands the handler a null one. The cleaner edits the path in place, in passes
 * whose order matters.
 */
#include "world/movement/PathSearchOrders.h"

#include <algorithm>

#include "world/WorldContext.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/movement/WayPathHandler.h"
#include "world/movement/WayPathUnit.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"
#include "world/trajectory/Trajectoire.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TOrderWithWayPath)
XAL_IMPLEMENT_CLASS(TOrderSearchAndCleanPath)
XAL_IMPLEMENT_CLASS(TOrderSearchPath)
XAL_IMPLEMENT_CLASS(TOrderCleanPath)
XAL_IMPLEMENT_CLASS(TOrderSendPath)
XAL_IMPLEMENT_CLASS(TPathControlerWayPathCleaner)
XAL_MARK_INTERNAL(TOrderWithWayPath)
XAL_MARK_INTERNAL(TOrderSearchAndCleanPath)
XAL_MARK_INTERNAL(TOrderSearchPath)
XAL_MARK_INTERNAL(TOrderCleanPath)
XAL_MARK_INTERNAL(TOrderSendPath)
XAL_MARK_INTERNAL(TPathControlerWayPathCleaner)

// ---- the order with a path ----

void TOrderWithWayPath::OnKill() {
    XalFreeAndNil(FPath);
    inherited::OnKill();
}

void TOrderWithWayPath::ReleaseResources() {
    XalFreeAndNil(FPath);
    inherited::ReleaseResources();
}

void TOrderWithWayPath::SetPath(TPathControlerWayPath* path) {
    // Setting the path already held must change nothing: going on would free it and keep the dead
    // pointer.
    if (path == FPath) return;
    XalFree(FPath);
    FPath = path;
}

// The caller becomes the owner. The field is emptied so that OnKill and ReleaseResources do not
// free a path that has been handed on.
TPathControlerWayPath* TOrderWithWayPath::TakePath() {
    TPathControlerWayPath* p = FPath;
    FPath = nullptr;
    return p;
}

// ---- search and clean ----

TOrderSearchAndCleanPath* TOrderSearchAndCleanPath::Create(TContainerOrder* brain, TWayPathHandler* handler,
                                                           const TPathControlerWayPath* route, TPlancher* goalFloor,
                                                           const TD3DVector& goalPoint, TPlancher* startFloor,
                                                           const TD3DVector& startPoint) {
    auto* o = CreateWithPere<TOrderSearchAndCleanPath>(brain);
    o->Handler = handler;
    // A copy: the handler may drop its route while the search waits.
    o->Route = route ? route->CloneWayPath() : nullptr;
    // The children are made in the order their work depends on: the search fills the parent's
    // path, the cleaning edits it and the sending takes it away.
    auto* search = CreateWithPere<TOrderSearchPath>(o);
    search->StartPoint = startPoint;
    search->StartFloor = startFloor;
    search->GoalPoint = goalPoint;
    search->GoalFloor = goalFloor;
    CreateWithPere<TOrderCleanPath>(o);
    CreateWithPere<TOrderSendPath>(o);
    return o;
}

void TOrderSearchAndCleanPath::OnKill() {
    XalFreeAndNil(Route);
    Handler = nullptr;
    inherited::OnKill();
}

void TOrderSearchAndCleanPath::ReleaseResources() {
    XalFreeAndNil(Route);
    inherited::ReleaseResources();
}

namespace {
TOrderSearchAndCleanPath* SearchParentOf(TContainerOrder* o) {
    return dynamic_cast<TOrderSearchAndCleanPath*>(o->GetPere());
}
}  // namespace

// ---- search ----

void TOrderSearchPath::Start() {
    TOrderSearchAndCleanPath* parent = SearchParentOf(this);
    auto* unit = dynamic_cast<TunitBalise*>(GetUnit());
    TPathControler* controler = TPathControler::Global();
    TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(unit);
    // Without a parent, a controler or both floors no request can be made. The order still
    // finishes, with the parent's path emptied, so that no earlier result is taken for this
    // search's.
    if (!parent || !controler || !StartFloor || !GoalFloor) {
        if (parent) parent->SetPath(nullptr);
        Finish();
        return;
    }
    // Both ends on free positions of their floors.
    THelperSpiraleGameWorld* spirale = WorldContext().Movement.Spirale;
    // Stands in when no shared helper has been made; it lasts only for this call, which is as long
    // as it is needed.
    THelperSpiraleGameWorld local;
    if (!spirale) spirale = &local;
    TPlancher* f = StartFloor;
    TD3DVector p = StartPoint;
    // The result goes to f and p first, so a search without success leaves the given start as it
    // was. EndsFixed skips the search and keeps both ends exactly as given.
    if (!EndsFixed && spirale->FindFreePosition(StartPoint, StartFloor, false, unit, f, p, ev)) {
        StartFloor = f;
        StartPoint = p;
    }
    // f and p still hold the start's values here and must be set to the goal before the second
    // search.
    f = GoalFloor;
    p = GoalPoint;
    if (!EndsFixed && spirale->FindFreePosition(GoalPoint, GoalFloor, false, unit, f, p, ev)) {
        GoalFloor = f;
        GoalPoint = p;
    }
    FPlugIn = XalNew<TAsynchroneWorkPlugIn>(0);
    TPathControlerTicket* t =
        controler->RequestPath(FPlugIn, StartPoint, StartFloor, GoalPoint, GoalFloor, ev, unit);
    t->Camp = unit ? unit->GetCamp() : nullptr;
    // The callback keeps a bare pointer to this order. That holds because OnKill and
    // ReleaseResources free the plug-in, and the ticket with it. It is set, like the other fields,
    // before Submit.
    t->OnCompleted = [this](TWorkerAsynchroneTicket* done) { OnTicketDone(done); };
    t->Limit = 5000;
    t->Submit(!EndsFixed && unit && unit->IsVisible());
}

// Null before Start has made the plug-in, after it is freed, and while it has no ticket. An order
// makes one request, so the first ticket is the one.
TPathControlerTicket* TOrderSearchPath::GetTicket() const {
    if (!FPlugIn || FPlugIn->TicketCount() == 0) return nullptr;
    return dynamic_cast<TPathControlerTicket*>(FPlugIn->GetTicket(0));
}

void TOrderSearchPath::OnTicketDone(TWorkerAsynchroneTicket* ticket) {
    // A completion that reaches an order already on its way out must not touch the parent or
    // finish a second time.
    if (IsDying() || IsXalDead()) return;
    TOrderSearchAndCleanPath* parent = SearchParentOf(this);
    auto* t = static_cast<TPathControlerTicket*>(ticket);
    if (WorldContext().Movement.ShowPath) {
        // Developers see at the unit how its search ended.
        auto* unit = dynamic_cast<TunitBalise*>(GetUnit());
        TD3DVector at{};
        if (unit) unit->GetPosition(at);
        TCamp* camp = unit ? unit->GetCamp() : nullptr;
        TPlancher* floor = unit ? WayPathUnit::FloorOf(unit) : nullptr;
        if (!t->Failed && t->Path)
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(at, camp, floor);
        else if (t->TooLong)
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderAttaque>(at, camp, floor);
        else
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderAttaqueForcee>(at, camp, floor);
    }
    if (parent) {
        if (t->Failed || !t->Path) {
            // MaxCout is cleared with the path, so the parent never pairs an old cost with a
            // failed search.
            parent->SetPath(nullptr);
            parent->MaxCout = 0;
        } else {
            // The path changes owner here: the parent takes it and the ticket's pointer is
            // cleared, so that the two do not both hold it.
            parent->SetPath(t->Path);
            t->Path = nullptr;
            parent->MaxCout = t->MaxCout;
        }
    }
    Finish();
}

void TOrderSearchPath::OnKill() {
    // The ticket goes with its plug-in, without a completion.
    XalFreeAndNil(FPlugIn);
    inherited::OnKill();
}

void TOrderSearchPath::ReleaseResources() {
    XalFreeAndNil(FPlugIn);
    inherited::ReleaseResources();
}

// ---- clean ----

void TOrderCleanPath::Start() {
    TOrderSearchAndCleanPath* parent = SearchParentOf(this);
    TPathControlerWayPath* path = parent ? parent->GetPath() : nullptr;
    // A path of one or two cells has nothing between its ends to clean and goes on untouched, its
    // cells not replaced by points either.
    if (path && path->Count() > 2) {
        auto* unit = dynamic_cast<TunitBalise*>(GetUnit());
        TPathControlerWayPath* route = parent->Route;
        TPathControlerCaseMacro* block = nullptr;
        bool extraEnd = false;
        if (route) {
            // Looks for the first cell, after the starting one, whose block lies on the old route
            // beyond its first entry. The path is cut there, since the route can be taken up again
            // from that block. In a path of 10 cells with the match at index 4, cells 5 to 9 go
            // and 5 cells remain.
            for (int i = 1; i < path->Count(); ++i) {
                TPathControlerCase* c = path->Get(i);
                if (!c->GetPlancher() || !c->GetMacro()) continue;
                if (route->IndexOf(c->GetMacro()) > 0) {
                    block = c->GetMacro();
                    while (path->Count() > i + 1) path->Delete(path->Count() - 1);
                    // The cell before has no floor, so the path was cut just after a lift. A
                    // second point on the same centre lets the cleaner's straight run go from the
                    // lift's exit past this cell.
                    if (!path->Get(i - 1)->GetPlancher()) {
                        TD3DVector centre;
                        c->GetCentre(centre);
                        path->AddPointLast(centre, c->GetPlancher());
                        extraEnd = true;
                    }
                    break;
                }
            }
        }
        TPathControlerWayPathCleaner::Clean(WayPathUnit::Evaluator(unit), unit, path);
        // The helper point goes again. If the straight run swallowed the matched cell, the path
        // now ends at the lift's exit.
        if (extraEnd && path->Count() > 0) path->Delete(path->Count() - 1);
        if (block && path->Count() > 0) {
            TPathControlerCase* last = path->Get(path->Count() - 1);
            // Cleaning may have put a bare point in place of the matched cell, so the block is
            // tied to it again. A last cell of another kind keeps its own macro.
            if (dynamic_cast<TPathControlerCaseSimulee*>(last)) last->SetMacro(block);
        }
    }
    Finish();
}

// ---- send ----

void TOrderSendPath::Start() {
    TOrderSearchAndCleanPath* parent = SearchParentOf(this);
    // Taken and not just read: from here the path belongs to the handler, or is freed below when
    // there is none.
    TPathControlerWayPath* path = parent ? parent->TakePath() : nullptr;
    TWayPathHandler* handler = parent ? parent->Handler : nullptr;
    if (handler)
        handler->OnPathFound(path);
    else
        XalFree(path);
    // The handler's answer may have ended this order during the call, and then it must not finish
    // again.
    if (!IsDying() && !IsXalDead()) Finish();
}

// ---- the cleaner ----

namespace {
TD3DVector CleanerCentreOf(TPathControlerWayPath* path, int i) {
    TD3DVector c;
    path->Get(i)->GetCentre(c);
    return c;
}

bool CleanerIsGameWorldCell(TPathControlerCase* c) { return dynamic_cast<TPathControlerCaseGameWorld*>(c) != nullptr; }

TPlancher* CleanerWorldFloor() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetPlancher() : nullptr;
}
}  // namespace

// Passes 1 to 4 are skipped when the evaluator is inactive; pass 5 runs for any path. Lift ends
// are placed before the straight runs so that the runs start and stop at them, and corners are
// rounded afterwards, because the straight-run pass could merge the curve's points away.
void TPathControlerWayPathCleaner::Clean(TPathControlerCaseEvaluator* evaluator, TunitBalise* unit,
                                         TPathControlerWayPath* path) {
    if (!path) return;
    if (!evaluator || evaluator->IsActive()) {
        // 1. Two lift cells around one cell get a point on that cell before it.
        for (bool changed = true; changed;) {
            // An insertion shifts the indexes, so the scan starts over. It ends because lift,
            // cell, lift becomes lift, point, cell, lift, where neither middle one has lifts on
            // both sides any more.
            changed = false;
            for (int i = 1; i + 1 < path->Count(); ++i)
                if (!path->Get(i - 1)->GetPlancher() && !path->Get(i + 1)->GetPlancher() && path->Get(i)->GetPlancher()) {
                    path->InsertPoint(i, CleanerCentreOf(path, i), path->Get(i)->GetPlancher());
                    changed = true;
                    break;
                }
        }
        // 2. Lift entries and exits: the lift's entry (bottom side) and exit (top side) descriptors
        // place them where the path crosses them, from the cells two before and two after the lift
        // cell, near its centre. A lift without its building's look keeps its cell's own ends.
        for (int i = 1; i + 1 < path->Count(); ++i) {
            auto* cell = dynamic_cast<TPathControlerCaseAscenseur*>(path->Get(i));
            if (!cell) continue;
            TAscenseur* lift = cell->GetAscenseur();
            TunitBalise* building = lift && lift->Passage ? lift->Passage->GetPassageBuilding() : nullptr;
            TD3DVector in, out;
            TPlancher *inFloor, *outFloor;
            if (building && lift->Entree && lift->Sortie) {
                const bool fromBottom = path->Get(i - 1)->GetPlancher() == lift->GetPlancherBas();
                // Near the ends of the path the cell two away may not exist: for a lift at index
                // 1, index -1 becomes 0.
                const TD3DVector from = CleanerCentreOf(path, std::max(i - 2, 0));
                const TD3DVector to = CleanerCentreOf(path, std::min(i + 2, path->Count() - 1));
                const TD3DVector centre = CleanerCentreOf(path, i);
                (fromBottom ? lift->Entree : lift->Sortie)->GetCrossingPoint(from, to, centre, building, in);
                (fromBottom ? lift->Sortie : lift->Entree)->GetCrossingPoint(from, to, centre, building, out);
                inFloor = fromBottom ? lift->GetPlancherBas() : lift->GetPlancherHaut();
                outFloor = fromBottom ? lift->GetPlancherHaut() : lift->GetPlancherBas();
            } else {
                // The cell before the lift tells the direction of travel; one that is not on floor
                // A counts as coming from B.
                const bool fromA = path->Get(i - 1)->GetPlancher() == cell->GetFloorA();
                in = fromA ? cell->GetEndA() : cell->GetEndB();
                out = fromA ? cell->GetEndB() : cell->GetEndA();
                inFloor = fromA ? cell->GetFloorA() : cell->GetFloorB();
                outFloor = fromA ? cell->GetFloorB() : cell->GetFloorA();
            }
            in.z = out.z = 0;
            path->InsertPoint(i, in, inFloor);
            path->InsertPoint(i + 2, out, outFloor);
            // A lift at index 4 gives the entry at 4, the lift at 5 and the exit at 6. With the
            // loop's own step the scan goes on at 7, so the same lift is not met twice.
            i += 2;
        }
        // 3. Straight runs on one floor.
        for (int i = 0; i + 2 < path->Count(); ++i) {
            int n = i + 1;
            TPlancher* f = path->Get(i)->GetPlancher();
            // Grows the run while the next cell is on the same floor and in a passable straight
            // line from cell i. It stops at the first failure without trying farther cells. A lift
            // cell has no floor, so no run starts at it or crosses it.
            while (n < path->Count() - 1 && f && path->Get(n + 1)->GetPlancher() == f &&
                   f->IsSegmentPassable(CleanerCentreOf(path, i), CleanerCentreOf(path, n + 1), unit))
                ++n;
            // Deleting from the far end keeps the lower indexes valid. A run from 0 to 5 drops 4,
            // 3, 2 and 1, and the old cell 5 starts the next run at index 1.
            for (int k = n - 1; k > i; --k) path->Delete(k);
        }
        // 4. Rounded corners for big units, on the world floor only.
        TPlancher* ground = CleanerWorldFloor();
        if (WayPathUnit::Encombrement(unit) >= 2 && ground) {
            const float size = CurrentGameWorld()->GetSizeCase();
            TFourPointBezierCurve* curve = XalNew<TFourPointBezierCurve>();
            for (int k = 1; k + 1 < path->Count(); ++k) {
                if (path->Get(k - 1)->GetPlancher() != ground || path->Get(k)->GetPlancher() != ground ||
                    path->Get(k + 1)->GetPlancher() != ground)
                    continue;
                const TD3DVector P = CleanerCentreOf(path, k);
                auto toward = [&](const TD3DVector& other) {
                    const float len = VecDistance(P, other);
                    // The curve leaves the leg at most one case from the corner and never past its
                    // middle. With cases of 100, a leg of 500 gives 100 and a leg of 120 gives 60.
                    const float d = std::min(size, len / 2);
                    TD3DVector out = P;
                    if (len > 0) VecLerp(P, other, out, d / len);
                    return out;
                };
                const TD3DVector A = toward(CleanerCentreOf(path, k - 1)), B = toward(CleanerCentreOf(path, k + 1));
                // The corner serves as both inner control points, which pulls the curve toward it
                // while the curve still starts at A and ends at B.
                curve->SetPoints(A, P, P, B);
                path->Delete(k);
                for (int s = 0; s <= 14; ++s) {
                    TD3DVector q = curve->PointAt(float(s) / 14.0f);
                    q.z = 0;
                    path->InsertPoint(k + s, q, ground);
                }
                // Fifteen points took the place of the corner. For a corner at index 3 they fill 3
                // to 17, and the loop's own step goes on at 18, so the curve's points are not
                // rounded again.
                k += 14;
            }
            XalFree(curve);
        }
    }
    // 5. Exact points in place of the game world's cells.
    for (int i = 0; i < path->Count(); ++i)
        if (CleanerIsGameWorldCell(path->Get(i)))
            path->ReplaceByPoint(i, CleanerCentreOf(path, i), path->Get(i)->GetPlancher());
}

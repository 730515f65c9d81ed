/*
 * Takes one unit to a destination: an order gives a goal, the goal becomes a path, and the
 * follower walks that path step by step under a timer. GoTo, GoToOrderParam and MoveTowards take
 * in orders; StartSearch chooses between a straight line, one direct search and a search in stages
 * along a route of macro blocks. Searches run as child orders of the brain, and OnPathFound gives
 * the path to the follower, either in place of the old one or joined to its end. Update steps the
 * follower and reacts to its state, asking for the next stage, noting a block, arriving or giving
 * the order again. StopFollowing is the common reset, and has to come before a new route is stored
 * because it frees the old one.
 */
#include "world/movement/WayPathHandler.h"

#include <cmath>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/FormationListBase.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/movement/PathSearchOrders.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/WayPathUnit.h"
#include "world/orders/ContainerOrder.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"
#include "world/units/UnitBalise.h"
#include "world/cohort/UnitBaliseClick.h"

XAL_IMPLEMENT_CLASS(TWayPathHandler)
XAL_MARK_INTERNAL(TWayPathHandler)

IITaskLayer* WayPathHandlerTaskLayer() {
    if (TTaskControlerKardun* tasks = TTaskControlerKardun::Global())
        if (TCalqueTask* l = tasks->CalqueOrderMoveWithPilote()) return l;
    return WorldContext().Movement.MoveLayer;
}

namespace {
// The tolerances below are fractions of this size; without a world the class constant stands in.
float HandlerSizeCase() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetSizeCase() : TGameWorld::kSizeCase;
}

// Nil without a world, so a floor defaulted through here can still be nil.
TPlancher* HandlerWorldFloor() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetPlancher() : nullptr;
}
}  // namespace

TWayPathHandler::TWayPathHandler(TunitBalise* unit) {
    FUnit = XalNew<TKillableList_OneKillableXalObject>();
    FUnit->SetObject(unit);
    FHeldFloor = XalNew<TKillableList_OneKillableXalObject>();
    FBrain = TOrderCerveau::CreateWithUnitBalise(unit);
    FFollower = XalNew<TWayPathFollower>(unit);
    ResetGoal();
}

// StopFollowing comes first because it still uses the follower and the brain. Each pointer is set
// to nil once let go, and StopFollowing tests for nil, so a second call finds nothing left to
// release.
void TWayPathHandler::ReleaseResources() {
    StopFollowing();
    if (FBrain) {
        FBrain->Stop();
        FBrain->Kill();
        FBrain = nullptr;
    }
    if (FHeldFloor) FHeldFloor->Kill();
    FHeldFloor = nullptr;
    XalFreeAndNil(FFollower);
    if (FUnit) FUnit->Kill();
    FUnit = nullptr;
    inherited::ReleaseResources();
}

// A dying unit counts as none, so callers test the result even though the list may still hold the
// object.
TunitBalise* TWayPathHandler::GetUnit() const {
    auto* u = FUnit ? static_cast<TunitBalise*>(FUnit->GetObject()) : nullptr;
    return u && !u->IsDying() ? u : nullptr;
}

// A point far off any ordinary destination, so that the next order is not taken for a repeat of
// the current one.
void TWayPathHandler::ResetGoal() {
    FGoal.x = -10000;
    FGoal.y = -10000;
}

// Holding a floor also switches where the goal is read from: GetGoalPoint then returns FRequested
// and no longer looks at the unit's order block. A nil floor stands for the world's.
void TWayPathHandler::SetHeldFloor(TPlancher* floor) {
    FHoldsFloor = true;
    if (!floor) floor = HandlerWorldFloor();
    FHeldFloor->SetObject(floor);
}

TPlancher* TWayPathHandler::GetHeldFloor() const {
    return FHoldsFloor ? static_cast<TPlancher*>(FHeldFloor->GetObject()) : nullptr;
}

// Without a held floor the goal is read afresh from the order block at each call, so a search uses
// the point the block has at that moment.
void TWayPathHandler::GetGoalPoint(TD3DVector& out) const {
    if (FHoldsFloor) {
        out = FRequested;
        return;
    }
    if (TOrderInterfaceParam* block = WayPathUnit::OrderParam(GetUnit()))
        out = block->GetPointPicked();
    else
        out = FRequested;
}

TPlancher* TWayPathHandler::GetGoalPlancher() const {
    if (FHoldsFloor) {
        TPlancher* f = GetHeldFloor();
        return f ? f : HandlerWorldFloor();
    }
    TOrderInterfaceParam* block = WayPathUnit::OrderParam(GetUnit());
    TPlancher* f = block ? block->GetPlancherPicked() : nullptr;
    return f ? f : HandlerWorldFloor();
}

// Height is ignored, but the floor must match: two points one above the other on different floors
// are different places.
bool TWayPathHandler::UnitStandsAt(const TD3DVector& point, TPlancher* floor) const {
    TunitBalise* unit = GetUnit();
    if (!unit) return false;
    TD3DVector here;
    unit->GetPosition(here);
    return VecEqualsXY(here, point) && WayPathUnit::FloorOf(unit) == (floor ? floor : HandlerWorldFloor());
}

TPathControlerCaseMacro* TWayPathHandler::MacroUnder(const TD3DVector& point, TPlancher* floor) const {
    TPathControlerCase* c = floor ? floor->GetCaseAt(point) : nullptr;
    return c ? c->GetMacro() : nullptr;
}

// Called when an order repeats the current goal. A walk under way is left alone unless
// RequestRepath had paused it. After a block, Update has raised FBlockCount: counts 1 to 4 let the
// unit try again, and from 5 on it settles for where it stands.
void TWayPathHandler::SameDestination() {
    if (!FBlocked) {
        if (FRepathRequested) {
            FFollower->Resume();
            StartWaitTimer();
        }
        return;
    }
    if (FBlockCount < 5) {
        FBlocked = false;
        FFollower->Resume();
        StartWaitTimer();
    } else {
        ArriveInPlace();
    }
}

void TWayPathHandler::GoTo(const TD3DVector& point, TPlancher* floor) {
    TunitBalise* unit = GetUnit();
    if (!unit) return;
    if (!floor) floor = HandlerWorldFloor();
    TD3DVector here;
    unit->GetPosition(here);
    bool same;
    // With a route, a point inside the route's last macro block counts as the same destination;
    // the nil test keeps a point without a block from matching. Without one, the point must be
    // within a fifth of a cell of FGoal and the unit at least a hundredth of a cell from it: with
    // cells of 10, under 2 and at least 0.1.
    if (FRoute && FRoute->Count() > 0)
        same = MacroUnder(point, floor) != nullptr && MacroUnder(point, floor) == FRoute->Get(FRoute->Count() - 1);
    else
        same = VecDistanceXY(point, FGoal) < HandlerSizeCase() / 5 && VecDistanceXY(here, point) >= 0.01f * HandlerSizeCase();
    if (same) {
        SameDestination();
        return;
    }
    // The held floor and FRequested are set before the search starts, since GetGoalPoint and
    // GetGoalPlancher read them from there.
    SetHeldFloor(floor);
    FRequested = point;
    FGoal = point;
    if (UnitStandsAt(point, floor)) {
        ArriveInPlace();
        return;
    }
    FBlocked = false;
    FBlockCount = 0;
    StartSearch();
}

// Same task as GoTo, but the goal stays in the unit's order block: the held floor is dropped so
// that the goal getters read the block.
void TWayPathHandler::GoToOrderParam() {
    TOrderInterfaceParam* block = WayPathUnit::OrderParam(GetUnit());
    if (!block) return;
    const TD3DVector p = block->GetPointPicked();
    TPlancher* f = block->GetPlancherPicked();
    // The repeat test is on equal points here, not on nearness. GiveOrderAgain spoils FGoal.x so
    // that the same point passes this test and is searched again.
    if (VecEquals(p, FGoal)) {
        if (FBlocked)
            SameDestination();
        else if (FRepathRequested) {
            FFollower->Resume();
            StartWaitTimer();
        } else if (UnitStandsAt(FGoal, f)) {
            ArriveInPlace();
        }
        return;
    }
    FHoldsFloor = false;
    FHeldFloor->SetObject(nullptr);
    FGoal = p;
    if (UnitStandsAt(p, f)) {
        ArriveInPlace();
        return;
    }
    FBlocked = false;
    FBlockCount = 0;
    StartSearch();
}

// Steers along a direction without a search when the way ahead is open, and otherwise falls back
// on GoTo. The direction's length has no effect; a zero one leaves n at 0 and goes to the
// fallback.
void TWayPathHandler::MoveTowards(const TD3DVector& direction, const TD3DVector& fallback, TPlancher* floor) {
    TunitBalise* unit = GetUnit();
    if (!unit) return;
    if (!floor) floor = HandlerWorldFloor();
    const double now = WayPathUnit::Now();
    TD3DVector step = direction;
    step.z = 0;
    const float len = VecLengthXY(step);
    TD3DVector here;
    unit->GetPosition(here);
    TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(unit);
    int n = 0;
    if (len > 0) {
        VecScale(step, HandlerSizeCase() / 5 / len);
        // Samples the way every fifth of a cell, 19 times at most, so up to 3.8 cells ahead, and
        // stops at the first point off the floor or on a refused cell. With cells of 10 and the
        // eighth sample refused, n is 7 and the target lies 14 away.
        for (int k = 1; k < 20; ++k) {
            TD3DVector q{here.x + k * step.x, here.y + k * step.y, here.z};
            TPathControlerCase* c = floor->IsPointInside(q) ? floor->GetCaseAt(q) : nullptr;
            if (!c || (ev && !ev->IsCasePassable(c, unit))) break;
            n = k;
        }
    }
    if (n > 0 && floor == WayPathUnit::FloorOf(unit) && now - FRefusalTime >= 5) {
        const TD3DVector target{here.x + n * step.x, here.y + n * step.y, fallback.z};
        // The target moves along with the unit; when it has hardly changed, the present path is
        // kept and not built again.
        if (VecDistanceXY(target, FGoal) < HandlerSizeCase() / 5) return;
        SetHeldFloor(floor);
        FRequested = target;
        FGoal = target;
        DirectMove(target, floor);
        return;
    }
    // A refusal keeps direct moves off for 5 s, and its time is renewed only once it is over 10 s
    // old. Refused at 100, the unit uses GoTo until 105; a failed try at 107 leaves the time at
    // 100, so the next call may try directly again.
    if (now - FRefusalTime > 10) FRefusalTime = now;
    GoTo(fallback, floor);
}

// Pauses the walk by stopping the timer and leaves the path in place. The same order given again
// resumes it, and StartWaitTimer clears the flag.
void TWayPathHandler::RequestRepath() {
    FRepathRequested = true;
    StopWaitTimer();
}

std::string TWayPathHandler::GetStateText() const { return FFollower ? FFollower->GetStateText() : std::string(); }

std::string TWayPathHandler::GetDebugText() const {
    std::string text = GetStateText();
    if (FSearching) text += ", recherche";
    TD3DVector goal;
    GetGoalPoint(goal);
    text += ", but " + std::to_string(int(goal.x)) + " " + std::to_string(int(goal.y));
    TPathControlerWayPath* path = FFollower ? FFollower->GetPath() : nullptr;
    text += path ? ", " + std::to_string(path->Count()) + " case(s) restante(s)" : ", aucun chemin";
    return text;
}

// How much the unit weighs where it is: 1 once it has been idle for a second with its animation at
// rest, 0.4 when visible and at least 0.5 s into its path, otherwise 0. A visible unit that stops
// at 10 after a long walk still counts 0.4 until 11, then 1.
float TWayPathHandler::GetOccupationFactor() const {
    if (!FOccupationCounts) return 0;
    TunitBalise* unit = GetUnit();
    const double now = WayPathUnit::Now();
    if (WayPathUnit::AnimSpeed(unit) == 0 && IsArrivedIdle() && now - FStopTime >= 1) return 1;
    if (unit && unit->IsVisible() && now - FPathStart >= 0.5) return 0.4f;
    return 0;
}

// A route still held means more stages are to come, so the end of one stage's path is not an idle
// arrival.
bool TWayPathHandler::IsArrivedIdle() const {
    return FFollower && FFollower->GetState() == TWayPathFollower::kArrive && !FRoute;
}

// An appended path starts where the follower's path ends, not where the unit is now, so that the
// two pieces join.
void TWayPathHandler::GetStart(TMode mode, TD3DVector& point, TPlancher*& floor) const {
    if (mode == TMode::Append) {
        FFollower->GetEndPoint(point);
        floor = FFollower->GetEndPlancher();
        return;
    }
    TunitBalise* unit = GetUnit();
    point = kVecZero;
    if (unit) unit->GetPosition(point);
    floor = WayPathUnit::FloorOf(unit);
}

void TWayPathHandler::StartSearch() {
    TunitBalise* unit = GetUnit();
    if (!unit) return;
    ClearSearch();
    TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(unit);
    TPathControler* controler = TPathControler::Global();
    const bool active = ev && ev->IsActive();
    if (controler && controler->HasMacroGraph() && active && TCacheMacroBlockPath::Global()) {
        TD3DVector here, goal;
        unit->GetPosition(here);
        GetGoalPoint(goal);
        TPathControlerCaseMacro* a = MacroUnder(here, WayPathUnit::FloorOf(unit));
        TPathControlerCaseMacro* b = MacroUnder(goal, GetGoalPlancher());
        if (a && b) {
            TPathControlerWayPath* route = nullptr;
            // Any result but 1 is a failure, even if a route was handed back; that route is freed
            // here.
            if (TCacheMacroBlockPath::Global()->FindPath(a, b, ev, route) != 1 || !route) {
                XalFree(route);
                NoPath();
                return;
            }
            if (route->Count() > 2) {
                // The new route is the held one with the unit's present block still in front: held
                // B, C, D and new A, B, C, D. A is dropped, the new route replaces the held one,
                // and the next stage is appended so the unit walks on without a stop.
                if (FRoute && FRoute->Count() >= 2 && route->Count() >= 3 && FRoute->Get(0) == route->Get(1) &&
                    FRoute->Get(1) == route->Get(2)) {
                    // One block further along the same route.
                    route->Delete(0);
                    FreeRoute();
                    FRoute = route;
                    if (FSearching) ClearSearch();
                    SearchStage(TMode::Append);
                } else {
                    // Must come before the assignment, as it frees whatever FRoute holds.
                    StopFollowing();
                    FRoute = route;
                    SearchStage(TMode::Replace);
                    // Set after SearchStage, which clears it. It makes OnPathFound ask for the
                    // second stage as soon as the first is found, ahead of the unit.
                    FPipeline = true;
                }
                return;
            }
            ClearSearch();
            XalFree(route);
            SearchDirect(TMode::Replace);
            FreeRoute();
            return;
        }
    }
    // No macro route could be used. An active evaluator gets a direct search; without one the unit
    // gets a plain two-point path.
    if (active)
        SearchDirect(TMode::Replace);
    else
        StraightPath(TMode::Replace);
}

// The flags are set before the order is launched because OnPathFound reads them to know whether to
// append and whether a further stage may follow. The brain is launched only when it has no current
// child.
void TWayPathHandler::LaunchSearch(TMode mode, bool staged, const TD3DVector& target, TPlancher* targetFloor) {
    TD3DVector start;
    TPlancher* startFloor = nullptr;
    GetStart(mode, start, startFloor);
    FSearching = true;
    FStaged = staged;
    FAppend = mode == TMode::Append;
    ++FSearchCount;
    TOrderSearchAndCleanPath::Create(FBrain, this, staged ? FRoute : nullptr, targetFloor, target, startFloor, start);
    if (!FBrain->GetCurrentFils()) FBrain->Launch();
}

// Aims at the centre of the third block, or at the true goal once three blocks or fewer remain.
// With A to E, the first stage goes to C; A is dropped and the second goes to D; when the unit
// enters B, that goes too, and C, D, E leads to the final search from D.
void TWayPathHandler::SearchStage(TMode mode) {
    FPipeline = false;
    if (!FRoute || FRoute->Count() <= 3) {
        FreeRoute();
        SearchDirect(mode);
        return;
    }
    TPathControlerCase* third = FRoute->Get(2);
    TD3DVector target;
    third->GetCentre(target);
    LaunchSearch(mode, true, target, third->GetPlancher());
}

void TWayPathHandler::SearchDirect(TMode mode) {
    FreeRoute();
    TD3DVector start, goal;
    TPlancher* startFloor = nullptr;
    GetStart(mode, start, startFloor);
    GetGoalPoint(goal);
    TPlancher* goalFloor = GetGoalPlancher();
    // An open segment on a single floor needs no search: its two ends are the path.
    if (startFloor && startFloor == goalFloor && startFloor->IsSegmentPassable(start, goal, GetUnit())) {
        StraightPath(mode);
        return;
    }
    LaunchSearch(mode, false, goal, goalFloor);
}

// Builds the two-point path and passes it to OnPathFound at once, with the flags a launched search
// would have set. FStaged is false, so no further stage is started from it.
void TWayPathHandler::StraightPath(TMode mode) {
    FSearching = true;
    FStaged = false;
    FreeRoute();
    FAppend = mode == TMode::Append;
    ++FSearchCount;
    TD3DVector start, goal;
    TPlancher* startFloor = nullptr;
    GetStart(mode, start, startFloor);
    GetGoalPoint(goal);
    auto* path = XalNew<TPathControlerWayPathKardun>();
    path->AddPointLast(start, startFloor);
    path->AddPointLast(goal, GetGoalPlancher());
    OnPathFound(path);
}

// Needs a living unit, which MoveTowards has checked. The path goes to the follower directly,
// without OnPathFound.
void TWayPathHandler::DirectMove(const TD3DVector& point, TPlancher* floor) {
    ClearSearch();
    TunitBalise* unit = GetUnit();
    TD3DVector here;
    unit->GetPosition(here);
    auto* path = XalNew<TPathControlerWayPathKardun>();
    path->AddPointLast(here, floor);
    path->AddPointLast(point, floor);
    FPathStart = WayPathUnit::Now();
    FFollower->SetPath(path);
    StartWaitTimer();
}

void TWayPathHandler::NoPath() {
    if (WorldContext().Movement.ShowPath)
        if (TunitBalise* unit = GetUnit()) {
            TD3DVector at;
            unit->GetPosition(at);
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderAttaqueForcee>(at, unit->GetCamp(), WayPathUnit::FloorOf(unit));
        }
    StopFollowing();
}

// Receives a path, which the follower then owns, or nil for a failed search, which stops the unit.
// FPathStart changes only for a new path, so an appended stage does not restart the delay in
// GetOccupationFactor.
void TWayPathHandler::OnPathFound(TPathControlerWayPath* path) {
    FSearching = false;
    if (!path) {
        StopFollowing();
        return;
    }
    if (FAppend) {
        FFollower->AppendPath(path);
    } else {
        FFollower->SetPath(path);
        FPathStart = WayPathUnit::Now();
    }
    // The first stage is found: its block is dropped and the second stage begins while the unit
    // walks. SearchStage clears FPipeline, so this runs one stage ahead and no further. The brain
    // is stopped before the next order is added to it.
    if (FStaged && FPipeline && FRoute) {
        if (FRoute->Count() > 0) FRoute->Delete(0);
        FBrain->Stop();
        SearchStage(TMode::Append);
    }
    StartWaitTimer();
}

// Units out of sight are stepped less often. The follower measures its steps by game time elapsed,
// so they take longer steps, not slower ones.
int32_t TWayPathHandler::GetTimerWait() {
    TunitBalise* unit = GetUnit();
    return unit && unit->IsVisible() ? 1 : 3;
}

void TWayPathHandler::Update() {
    TunitBalise* unit = GetUnit();
    if (!unit) {
        // The unit died under its path: nothing more to follow.
        StopFollowing();
        return;
    }
    // An arrival already dealt with must not be handled again by a late timer call.
    if (FFollower->GetState() == TWayPathFollower::kArrive) return;
    FFollower->Step();
    switch (FFollower->GetState()) {
        case TWayPathFollower::kEnMouvement: {
            // A route that is no longer valid cannot guide further stages, so everything is
            // dropped and the order starts over.
            if (FRoute && !FRoute->IsValid()) {
                StopFollowing();
                GiveOrderAgain();
                break;
            }
            if (FRoute && !FSearching && FRoute->Count() > 0) {
                TD3DVector here;
                unit->GetPosition(here);
                TPathControlerCaseMacro* m = MacroUnder(here, WayPathUnit::FloorOf(unit));
                if (m && m == FRoute->Get(0)) {
                    FRoute->Delete(0);
                    SearchStage(TMode::Append);
                } else if (m && FRoute->Count() > 1 && m == FRoute->Get(1)) {
                    // The unit went past the first block between two steps and stands in the
                    // second. Deleting index 0 twice removes both, because the list closes up
                    // after the first.
                    FRoute->Delete(0);
                    FRoute->Delete(0);
                    SearchStage(TMode::Append);
                }
            }
            break;
        }
        case TWayPathFollower::kBloque:
            StopFollowing();
            // No retry is made here: the unit waits for its order to be repeated, and
            // SameDestination decides by this count.
            FBlocked = true;
            ++FBlockCount;
            break;
        case TWayPathFollower::kArrive: {
            StopFollowing();
            TD3DVector here, goal;
            unit->GetPosition(here);
            GetGoalPoint(goal);
            // The end of a path is not always the goal. Within a fifth of a cell it is an arrival;
            // farther off, the order is given again. With cells of 10, 1.5 away arrives and 3 away
            // does not.
            if (VecDistanceXY(here, goal) < HandlerSizeCase() / 5) {
                Arrive();
                FreeCollisionDetector();
                FDetector = XalNew<TCollisionDetector>(this);
                StopWaitTimer();
            } else {
                GiveOrderAgain();
            }
            break;
        }
        default:
            break;
    }
}

// Clears the walk, route, search, timer and detector, but leaves FGoal and the block count, so a
// repeated order is still recognised. FStopTime starts the one-second delay before a stopped unit
// weighs fully.
void TWayPathHandler::StopFollowing() {
    StopWaitTimer();
    if (FFollower) FFollower->Stop();
    FRepathRequested = false;
    FreeRoute();
    ClearSearch();
    FStopTime = WayPathUnit::Now();
    FreeCollisionDetector();
}

void TWayPathHandler::ClearSearch() {
    if (FBrain) FBrain->Stop();
    FSearching = false;
}

void TWayPathHandler::FreeRoute() { XalFreeAndNil(FRoute); }

void TWayPathHandler::FreeCollisionDetector() {
    if (FDetector) FDetector->Kill();
    FDetector = nullptr;
}

// The saved creation time replaces the new one, so the detector's 2 s run from when it was first
// made.
TCollisionDetector* TWayPathHandler::RestoreCollisionDetector(double created, int32_t checks) {
    FreeCollisionDetector();
    FDetector = XalNew<TCollisionDetector>(this);
    FDetector->RestoreState(created, checks);
    return FDetector;
}

TWayPathHandler::TSavedState TWayPathHandler::GetSavedState() const {
    TSavedState s;
    s.Requested = FRequested;
    s.Goal = FGoal;
    s.HoldsFloor = FHoldsFloor;
    s.HeldFloor = GetHeldFloor();
    s.PathStart = FPathStart;
    s.StopTime = FStopTime;
    s.RefusalTime = FRefusalTime;
    s.Searching = FSearching;
    s.Staged = FStaged;
    s.Append = FAppend;
    s.Pipeline = FPipeline;
    s.RepathRequested = FRepathRequested;
    s.OccupationCounts = FOccupationCounts;
    s.Blocked = FBlocked;
    s.BlockCount = FBlockCount;
    // The timer itself is not saved, just whether one was running; RestoreSavedState then starts a
    // new one.
    s.Stepping = FTimer != nullptr;
    return s;
}

// Takes over both paths: the route is freed by this handler, the path goes to the follower.
void TWayPathHandler::RestoreSavedState(const TSavedState& state, TPathControlerWayPath* route,
                                        TPathControlerWayPath* path, const TWayPathFollower::TSavedState& follower) {
    // Whatever the load's own orders started goes first.
    StopFollowing();
    FRequested = state.Requested;
    FGoal = state.Goal;
    FHoldsFloor = state.HoldsFloor;
    FHeldFloor->SetObject(state.HoldsFloor ? state.HeldFloor : nullptr);
    FRoute = route;
    FFollower->RestoreSavedState(follower, path);
    // Comes before the flags are restored, since StartWaitTimer clears FRepathRequested and would
    // lose the saved value.
    if (state.Stepping) StartWaitTimer();
    FPathStart = state.PathStart;
    FStopTime = state.StopTime;
    FRefusalTime = state.RefusalTime;
    FSearching = state.Searching;
    FStaged = state.Staged;
    FAppend = state.Append;
    FPipeline = state.Pipeline;
    FRepathRequested = state.RepathRequested;
    FOccupationCounts = state.OccupationCounts;
    FBlocked = state.Blocked;
    FBlockCount = state.BlockCount;
}

// Looks for a search that holds a ticket, inside a running parent order. A parent whose current
// child is something else is passed over.
TOrderSearchPath* TWayPathHandler::GetWaitingSearch() const {
    if (!FBrain || !FSearching) return nullptr;
    for (int i = 0; i < FBrain->CountFils(); ++i) {
        auto* parent = dynamic_cast<TOrderSearchAndCleanPath*>(FBrain->GetFils(i));
        if (!parent || parent->IsDying() || !parent->IsInRun()) continue;
        auto* search = dynamic_cast<TOrderSearchPath*>(parent->GetCurrentFils());
        if (search && search->GetTicket()) return search;
    }
    return nullptr;
}

// Puts back a saved search with its own ends, not ones worked out from the unit's present place.
// It leaves FSearching and the mode flags alone, so RestoreSavedState has to run first; that call
// also stops the brain, which would end a search launched earlier.
void TWayPathHandler::RestoreSearch(const TPathControlerWayPath* route, const TD3DVector& start,
                                    TPlancher* startFloor, const TD3DVector& goal, TPlancher* goalFloor) {
    TOrderSearchAndCleanPath* parent =
        TOrderSearchAndCleanPath::Create(FBrain, this, route, goalFloor, goal, startFloor, start);
    if (auto* search = dynamic_cast<TOrderSearchPath*>(parent->GetFirstFils())) search->EndsFixed = true;
    ++FSearchCount;
    if (!FBrain->GetCurrentFils()) FBrain->Launch();
}

// A move order becomes move-and-attack once the unit is there.
void TWayPathHandler::Arrive() {
    ++FArrivals;
    TOrderInterfaceParam* block = WayPathUnit::OrderParam(GetUnit());
    if (block && block->IsMove()) block->ConvertToMoveAndAttack();
}

// An arrival without a walk, for a unit already at its goal or blocked too many times.
void TWayPathHandler::ArriveInPlace() {
    Arrive();
    // The unit may have been sent to its own spot while the marks of units that had just
    // stopped there weighed nothing; the detector looks at the cell again once they weigh, and
    // moves the unit off a cell it may not hold.
    if (FFollower && !FFollower->GetPath()) {
        FreeCollisionDetector();
        FDetector = XalNew<TCollisionDetector>(this);
    }
}

void TWayPathHandler::GiveOrderAgain() {
    FReissuing = true;
    // Makes FGoal differ from the point about to be ordered, or the order would be taken for a
    // repeat and no search started. Update and Reset stop following first, because GoTo compares
    // with a route's last block while one is held.
    FGoal.x = -1;
    IIWayPathUnit* u = WayPathUnit::Of(GetUnit());
    // A unit without an order block is sent again to the point it was asked to reach, or to the
    // free place nearest it, as the cohort helper gives each unit a free destination.
    if (!u || !u->GiveOrderAgain()) {
        TPlancher* floor = GetHeldFloor() ? GetHeldFloor() : HandlerWorldFloor();
        TD3DVector point = FRequested;
        if (THelperSpiraleGameWorld* spirale = WorldContext().Movement.Spirale) {
            TPlancher* freeFloor = floor;
            TD3DVector freePoint = point;
            // If no free place is found, the point and floor first asked for are used.
            if (spirale->FindFreePosition(point, floor, true, GetUnit(), freeFloor, freePoint,
                                          WayPathUnit::Evaluator(GetUnit()))) {
                floor = freeFloor;
                point = freePoint;
            }
        }
        GoTo(point, floor);
    }
    FReissuing = false;
}

void TWayPathHandler::Reset() {
    FreeCollisionDetector();
    StopFollowing();
    ClearSearch();
    GiveOrderAgain();
}

// Keeps at most one timer: a running one is left as it is. In both cases a pending repath request
// is over.
void TWayPathHandler::StartWaitTimer() {
    if (!FTimer) FTimer = TMicroTimer_IIOnTimer_IIGetTimerWait::Create(this, this, WayPathHandlerTaskLayer());
    FRepathRequested = false;
}

void TWayPathHandler::StopWaitTimer() {
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

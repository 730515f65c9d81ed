/*
 * Runs path searches in slices, so that a long one does not hold up the game, and answers
 * immediate searches over the same graph. RequestPath makes a ticket, Submit queues it, and DoWork
 * advances it through RunOneSlice until it is found, failed or over its limit; OnEnd then puts the
 * real end points on the path, OnCompleted is called and the ticket is freed. A plug-in holds one
 * requester's tickets, so that they can be cancelled together without that call. The graph serves
 * one search after another, so its evaluator and unit are set only for the time each search runs.
 */
#include "world/path/PathControler.h"

#include <algorithm>

#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/text/XalUtils.h"
#include "world/WorldContext.h"
#include "world/path/AStar.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"
#include "world/floors/Plancher.h"

XAL_IMPLEMENT_CLASS(TWorkerAsynchroneTicket)
XAL_IMPLEMENT_CLASS(TWorkerAsynchroneLIFO)
XAL_IMPLEMENT_CLASS(TAsynchroneWorkPlugIn)
XAL_IMPLEMENT_CLASS(TPathControlerTicket)
XAL_IMPLEMENT_CLASS(TPathControler)
XAL_IMPLEMENT_CLASS(TPathControlerKardun)
XAL_MARK_INTERNAL(TWorkerAsynchroneTicket)
XAL_MARK_INTERNAL(TWorkerAsynchroneLIFO)
XAL_MARK_INTERNAL(TAsynchroneWorkPlugIn)
XAL_MARK_INTERNAL(TPathControlerTicket)
XAL_MARK_INTERNAL(TPathControler)
XAL_MARK_INTERNAL(TPathControlerKardun)

// ---- tickets ----
void TWorkerAsynchroneTicket::Submit(bool urgent) {
    // A second Submit does nothing: a ticket queued twice would also be freed twice.
    if (!Worker || Queued) return;
    Worker->Enqueue(this, urgent);
    Queued = true;
}

// ---- worker ----
void TWorkerAsynchroneLIFO::AfterConstruction() {
    inherited::AfterConstruction();
    if (FLayer) FTimer = TMicroTimer_IIOnTimer::Create(this, FLayer);
}

void TWorkerAsynchroneLIFO::ReleaseResources() {
    if (FTimer) {
        FTimer->Kill();
        FTimer = nullptr;
    }
    std::vector<TWorkerAsynchroneTicket*> all;
    all.swap(FWaiting);
    if (FCurrent) all.push_back(FCurrent);
    FCurrent = nullptr;
    FIdle = true;
    for (TWorkerAsynchroneTicket* t : all) {
        // A plug-in may outlive the worker, so it forgets each ticket before the ticket is freed.
        if (t->PlugIn) t->PlugIn->RemoveTicket(t);
        XalFree(t);
    }
    inherited::ReleaseResources();
}

// Tickets leave from the front, so ordinary ones run in order of arrival. An urgent one passes all
// that wait, earlier urgent ones included, but does not interrupt the current one.
void TWorkerAsynchroneLIFO::Enqueue(TWorkerAsynchroneTicket* ticket, bool urgent) {
    if (urgent)
        FWaiting.insert(FWaiting.begin(), ticket);
    else
        FWaiting.push_back(ticket);
}

int TWorkerAsynchroneLIFO::WaitingIndexOf(const TWorkerAsynchroneTicket* ticket) const {
    auto it = std::find(FWaiting.begin(), FWaiting.end(), ticket);
    return it == FWaiting.end() ? -1 : int(it - FWaiting.begin());
}

// The caller takes the ticket off its plug-in's list beforehand, as CancelAll does. When the
// ticket is the current one its search is aborted too, and the next slice picks another.
void TWorkerAsynchroneLIFO::Cancel(TWorkerAsynchroneTicket* ticket) {
    if (ticket == FCurrent) {
        FCurrent = nullptr;
        XalFree(ticket);
        AbortCurrent();
        FIdle = true;
        return;
    }
    auto it = std::find(FWaiting.begin(), FWaiting.end(), ticket);
    if (it != FWaiting.end()) FWaiting.erase(it);
    XalFree(ticket);
}

TWorkerAsynchroneTicket* TWorkerAsynchroneLIFO::PopNextTicket() {
    while (!FWaiting.empty()) {
        TWorkerAsynchroneTicket* t = FWaiting.front();
        FWaiting.erase(FWaiting.begin());
        // A ticket no longer wanted still ends like a failed one, so that its requester hears of
        // it. The queue is read afresh on each turn, since OnCompleted may add to it.
        if (t->IsStillWanted()) return t;
        t->Done = true;
        t->Failed = true;
        t->OnEnd();
        Complete(t);
        XalFree(t);
    }
    return nullptr;
}

void TWorkerAsynchroneLIFO::Complete(TWorkerAsynchroneTicket* ticket) {
    // The plug-in lets go first, so that a CancelAll made inside OnCompleted does not free this
    // ticket. The caller frees it right after, so OnCompleted must keep no pointer to it.
    if (ticket->PlugIn) ticket->PlugIn->RemoveTicket(ticket);
    ticket->PlugIn = nullptr;
    if (ticket->OnCompleted) ticket->OnCompleted(ticket);
}

void TWorkerAsynchroneLIFO::FinishCurrent() {
    TWorkerAsynchroneTicket* t = FCurrent;
    FCurrent = nullptr;
    FIdle = true;
    // OnEnd runs before Complete, so that OnCompleted sees the path with its final ends.
    t->OnEnd();
    Complete(t);
    XalFree(t);
    AbortCurrent();
}

// ---- plug-ins ----
void TAsynchroneWorkPlugIn::AddTicket(TWorkerAsynchroneTicket* t) {
    if (!FTickets) FTickets = new std::vector<TWorkerAsynchroneTicket*>();
    FTickets->push_back(t);
    t->PlugIn = this;
}

void TAsynchroneWorkPlugIn::RemoveTicket(TWorkerAsynchroneTicket* t) {
    if (!FTickets) return;
    auto it = std::find(FTickets->begin(), FTickets->end(), t);
    if (it != FTickets->end()) FTickets->erase(it);
    t->PlugIn = nullptr;
}

void TAsynchroneWorkPlugIn::CancelAll() {
    while (FTickets && !FTickets->empty()) {
        TWorkerAsynchroneTicket* t = FTickets->back();
        FTickets->pop_back();
        t->PlugIn = nullptr;
        if (t->Worker)
            t->Worker->Cancel(t);
        else
            XalFree(t);
    }
}

void TAsynchroneWorkPlugIn::ReleaseResources() {
    // Cancelled first, so that no search ends later and calls back for a requester that is gone.
    CancelAll();
    delete FTickets;
    FTickets = nullptr;
    inherited::ReleaseResources();
}

// ---- path tickets ----
TPathControlerTicket::TPathControlerTicket() {
    FStartFloor = XalNew<TKillableList_OneKillableXalObject>();
    FGoalFloor = XalNew<TKillableList_OneKillableXalObject>();
    FUnit = XalNew<TKillableList_OneKillableXalObject>();
    Created = ReadCycleCounterInt();
}

void TPathControlerTicket::ReleaseResources() {
    XalFreeAndNil(Path);
    XalFreeAndNil(FStartFloor);
    XalFreeAndNil(FGoalFloor);
    XalFreeAndNil(FUnit);
    inherited::ReleaseResources();
}

void TPathControlerTicket::SetStartFloor(TPlancher* f) { FStartFloor->SetObject(f); }
void TPathControlerTicket::SetGoalFloor(TPlancher* f) { FGoalFloor->SetObject(f); }
TPlancher* TPathControlerTicket::GetStartFloor() const { return static_cast<TPlancher*>(FStartFloor->GetObject()); }
TPlancher* TPathControlerTicket::GetGoalFloor() const { return static_cast<TPlancher*>(FGoalFloor->GetObject()); }

void TPathControlerTicket::SetUnit(TKillableXalObject* u) {
    FUnit->SetObject(u);
    // Tells a request whose unit has gone from one made without a unit: GetUnit gives nil for
    // both.
    FHadUnit = u != nullptr;
}

TKillableXalObject* TPathControlerTicket::GetUnit() const { return FUnit->GetObject(); }
bool TPathControlerTicket::IsUnitGone() const { return FHadUnit && !GetUnit(); }

bool TPathControlerTicket::IsStillWanted() { return GetStartFloor() && GetGoalFloor(); }

void TPathControlerTicket::Start() {
    auto* c = dynamic_cast<TPathControler*>(Worker);
    if (!c || !c->GetGraph()) return;
    c->StartPoint = StartPoint;
    c->GoalPoint = GoalPoint;
    c->StartFloor = GetStartFloor();
    c->GoalFloor = GetGoalFloor();
    TAStar* graph = c->GetGraph();
    graph->Evaluator = Evaluator;
    // The cells are looked up at the start rather than at the request, as they may have changed
    // while the ticket waited.
    TPathControlerCase* start = c->StartFloor ? c->StartFloor->GetCaseAt(StartPoint) : nullptr;
    TPathControlerCase* goal = c->GoalFloor ? c->GoalFloor->GetCaseAt(GoalPoint) : nullptr;
    // A point on no cell leaves the state idle, which the first slice answers as a failure.
    if (start && goal)
        graph->StartSearch(start, goal);
    else
        graph->ReleaseNodes();
}

void TPathControlerTicket::OnEnd() {
    if (Path && !Failed) FixPathEnds(Path, StartPoint, GetStartFloor(), GoalPoint, GetGoalFloor());
}

namespace {
// A second point cell beside a lift, one unit aside on the floor (the other side when the
// first leaves it).
TD3DVector PathPointBeside(const TD3DVector& p, TPlancher* floor) {
    TD3DVector q{p.x + 1, p.y, p.z};
    if (floor && !floor->IsPointInside(q)) q.x = p.x - 1;
    return q;
}
}  // namespace

void FixPathEnds(TPathControlerWayPath* path, const TD3DVector& startPoint, TPlancher* startFloor,
                 const TD3DVector& goalPoint, TPlancher* goalFloor) {
    if (!path || path->Count() == 0) return;
    // A single cell is replaced by the two points themselves, which leads straight from start to
    // goal; past this test the path has at least two steps.
    if (path->Count() == 1) {
        path->Delete(0);
        path->AddPointLast(startPoint, startFloor);
        path->AddPointLast(goalPoint, goalFloor);
        return;
    }
    if (startFloor && startFloor->GetCaseAt(startPoint) == path->Get(0)) path->InsertPoint(0, startPoint, startFloor);
    if (path->Count() > 2 && path->Get(0)->GetPlancher() != path->Get(1)->GetPlancher() && !path->Get(1)->GetPlancher())
        path->InsertPoint(0, PathPointBeside(startPoint, startFloor), startFloor);
    // Taken after the start points went in and before the goal point does: for start, A, B, C it
    // is 4, so Get(n - 1) is still C and Get(n - 2) still B once the goal is added.
    const int n = path->Count();
    if (goalFloor && goalFloor->GetCaseAt(goalPoint) == path->Get(n - 1)) path->AddPointLast(goalPoint, goalFloor);
    if (path->Count() >= 3 && path->Get(n - 1)->GetPlancher() != path->Get(n - 2)->GetPlancher() &&
        !path->Get(n - 2)->GetPlancher())
        path->AddPointLast(PathPointBeside(goalPoint, goalFloor), goalFloor);
}

// ---- the path controller ----
void TPathControler::AfterConstruction() {
    inherited::AfterConstruction();
    WorldContext().Path.PathControler = this;
    CreateStarGraph();
    FBudget = kInitialBudget;
}

void TPathControler::ReleaseResources() {
    // The tickets go first: their search nodes belong to the graph.
    inherited::ReleaseResources();
    XalFreeAndNil(FGraph);
    // A newer controller may have taken the slot in its AfterConstruction, which frees no earlier
    // one; its entry must stay.
    if (WorldContext().Path.PathControler == this) WorldContext().Path.PathControler = nullptr;
}

TPathControler* TPathControler::Global() { return WorldContext().Path.PathControler; }

void TPathControler::AbortCurrent() {
    if (FGraph && FGraph->GetSelector() == TAStarGraph::kBackground) FGraph->ReleaseNodes();
}

void TPathControler::DoWork() {
    int32_t used = 0;
    // Every slice reports at least one expansion; the cap only guards against a ticket class
    // that would report none.
    for (int slices = 0; slices < 100000; ++slices) {
        int32_t expansions = 0;
        if (!RunOneSlice(expansions)) break;
        // Each slice is offered the whole FBudget, not what remains of it, so one call may go past
        // it: with a budget of 100, a slice that used 60 is followed by another offered 100.
        used += std::max<int32_t>(expansions, 1);
        if (used >= FBudget) break;
    }
    // The next budget grows by twice the square of the waiting count: 3 tickets add 18 to
    // kInitialBudget, 10 add 200.
    const int32_t n = WaitingCount();
    FBudget = 2 * n * n + kInitialBudget;
}

bool TPathControler::RunOneSlice(int32_t& expansions) {
    expansions = 0;
    if (FIdle) {
        FCurrent = PopNextTicket();
        if (!FCurrent) return false;
        FIdle = false;
        FCurrent->Start();
    }
    if (!FCurrent) return false;
    auto* t = dynamic_cast<TPathControlerTicket*>(FCurrent);
    int answer = 0;
    expansions = 1;
    // With its unit gone the ticket keeps answer 0, no path, and ends as a failure in this slice.
    if (t && FGraph && !t->IsUnitGone()) {
        FGraph->Evaluator = t->Evaluator;
        FGraph->SetUnit(t->GetUnit());
        TPathControlerWayPath* path = nullptr;
        answer = FGraph->RunSlice(FBudget, expansions, path);
        if (path) {
            XalFree(t->Path);
            t->Path = path;
        }
        t->Granted += FBudget;
        FGraph->Evaluator = nullptr;
        FGraph->SetUnit(nullptr);
    }
    bool tooLong = false;
    // Granted adds up the budgets offered, not the expansions made: with a Limit of 1000 and
    // slices of 400, the third slice brings it to 1200 and a search still going ends as too long.
    // A path found in that slice counts, and a Limit of 0 sets no bound.
    if (t && t->Limit > 0 && t->Granted >= t->Limit && answer == TPRStar::kSearching) {
        tooLong = true;
        t->TooLong = true;
    }
    if (t && answer == TPRStar::kFound) {
        t->MaxCout = FGraph->GetMaxCout();
        // Timed from the ticket's creation, so the wait in the queue is included.
        WorldContext().Path.SearchDurations.Add(ReadCycleCounterInt() - t->Created);
    }
    const bool finished = answer == TPRStar::kFailed || answer == TPRStar::kFound || tooLong;
    if (finished) {
        FCurrent->Done = true;
        FCurrent->Failed = answer == TPRStar::kFailed || tooLong;
        FinishCurrent();
    }
    return true;
}

int TPathControler::SearchNow(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget,
                              TPathControlerWayPath*& path, TPathControlerCaseEvaluator* evaluator,
                              TKillableXalObject* unit) {
    path = nullptr;
    if (!FGraph || !start || !goal) return TPRStar::kFailed;
    // The background search in progress keeps its evaluator and unit across the immediate one.
    TPathControlerCaseEvaluator* keptEvaluator = FGraph->Evaluator;
    TKillableXalObject* keptUnit = FGraph->GetUnit();
    FGraph->Evaluator = evaluator;
    FGraph->SetUnit(unit);
    const int r = FGraph->SearchNow(start, goal, budget, path);
    FGraph->Evaluator = keptEvaluator;
    FGraph->SetUnit(keptUnit);
    return r;
}

TPathControlerTicket* TPathControler::RequestPath(TAsynchroneWorkPlugIn* plugIn, const TD3DVector& startPoint,
                                                 TPlancher* startFloor, const TD3DVector& goalPoint,
                                                 TPlancher* goalFloor, TPathControlerCaseEvaluator* evaluator,
                                                 TKillableXalObject* unit) {
    // The ticket is not queued here: nothing runs until Submit, which leaves time to set its Limit
    // and OnCompleted.
    auto* t = XalNew<TPathControlerTicket>();
    t->Worker = this;
    t->StartPoint = startPoint;
    t->GoalPoint = goalPoint;
    t->SetStartFloor(startFloor);
    t->SetGoalFloor(goalFloor);
    t->Evaluator = evaluator;
    t->SetUnit(unit);
    if (plugIn) plugIn->AddTicket(t);
    return t;
}

// AfterConstruction calls this, not a constructor, so the override is reached and the graph is of
// this class.
void TPathControlerKardun::CreateStarGraph() { FGraph = XalNew<TXalStarGraphKardun>(); }

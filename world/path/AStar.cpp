#include "world/path/AStar.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"

XAL_IMPLEMENT_CLASS(TAStarNode)
XAL_IMPLEMENT_CLASS(TASHeap)
XAL_IMPLEMENT_CLASS(TPRStar)
XAL_IMPLEMENT_CLASS(TAStarGraph)
XAL_IMPLEMENT_CLASS(TAStar)
XAL_IMPLEMENT_CLASS(TXalStarGraphKardun)
XAL_MARK_INTERNAL(TAStarNode)
XAL_MARK_INTERNAL(TASHeap)
XAL_MARK_INTERNAL(TPRStar)
XAL_MARK_INTERNAL(TAStarGraph)
XAL_MARK_INTERNAL(TAStar)
XAL_MARK_INTERNAL(TXalStarGraphKardun)

// ---- open queue ----
namespace {
struct TAStarHeapGreater {
    template <class E> bool operator()(const E& a, const E& b) const { return a.F > b.F; }
};
}  // namespace

void TASHeap::Insert(TAStarNode* node) {
    FEntries.push_back({node->G + node->H, node});
    std::push_heap(FEntries.begin(), FEntries.end(), TAStarHeapGreater{});
}

TAStarNode* TASHeap::DeleteMin() {
    if (FEntries.empty()) return nullptr;
    std::pop_heap(FEntries.begin(), FEntries.end(), TAStarHeapGreater{});
    TAStarNode* n = FEntries.back().Node;
    FEntries.pop_back();
    return n;
}

// ---- states ----
TPRStar::TPRStar() {
    Nodes.reserve(400);
    Open = XalNew<TASHeap>();
}

void TPRStar::ReleaseResources() {
    XalFreeAndNil(Open);
    inherited::ReleaseResources();
}

TAStarGraph::TAStarGraph() {
    FBackground = XalNew<TPRStar>();
    FImmediate = XalNew<TPRStar>();
    FCurrent = FBackground;
    FUnit = XalNew<TKillableList_OneKillableXalObject>();
}

void TAStarGraph::ReleaseResources() {
    XalFreeAndNil(FBackground);
    XalFreeAndNil(FImmediate);
    FCurrent = nullptr;
    XalFreeAndNil(FUnit);
    inherited::ReleaseResources();
}

void TAStarGraph::Select(uint8_t which) {
    FSelector = which == kImmediate ? kImmediate : kBackground;
    FCurrent = FSelector == kImmediate ? FImmediate : FBackground;
}

void TAStarGraph::SetUnit(TKillableXalObject* unit) { FUnit->SetObject(unit); }

TKillableXalObject* TAStarGraph::GetUnit() const { return FUnit->GetObject(); }

// ---- search ----
void TAStar::ReleaseResources() {
    // Nodes still held by cells must not outlive the graph.
    for (uint8_t s : {kBackground, kImmediate}) {
        Select(s);
        ReleaseNodes();
    }
    inherited::ReleaseResources();
}

bool TAStar::Search(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget, TPathControlerWayPath*& path,
                    TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit) {
    (void)start;
    (void)goal;
    (void)budget;
    (void)evaluator;
    (void)unit;
    path = nullptr;
    return false;
}

TAStarNode* TAStar::NodeOf(TPathControlerCase* cell) {
    if (TAStarNode* n = cell->GetNode(FSelector)) return n;
    auto* n = XalNew<TAStarNode>();
    n->Cell = cell;
    // A cell already dying cannot report its death to the node any more.
    if (cell->IsXalAlive() && !cell->IsDying())
        cell->SetNode(FSelector, n);
    else
        n->Valid = false;
    FCurrent->Nodes.push_back(n);
    return n;
}

float TAStar::Heuristic(const TAStarNode* node) const {
    const TAStarNode* t = FCurrent->Target;
    if (!t || !t->Valid || !node->Valid) return 0;
    const float dx = node->Cell->GetCentreX() - FCurrent->TargetX;
    const float dy = node->Cell->GetCentreY() - FCurrent->TargetY;
    return 1.2f * std::sqrt(dx * dx + dy * dy);
}

void TAStar::OpenNode(TAStarNode* node) {
    node->State = TAStarNode::kOpen;
    node->H = Heuristic(node);
    FCurrent->Open->Insert(node);
}

TAStarNode* TAStar::PopOpen() {
    while (TAStarNode* n = FCurrent->Open->DeleteMin()) {
        if (n->State != TAStarNode::kOpen) continue;  // an older entry of a node inserted again
        n->State = TAStarNode::kClosed;
        return n;
    }
    return nullptr;
}

void TAStar::StartSearch(TPathControlerCase* start, TPathControlerCase* goal) {
    // Nodes left by an earlier search of this state would carry its costs into this one.
    if (!FCurrent->Nodes.empty()) ReleaseNodes();
    TPRStar* s = FCurrent;
    s->Expansions = 0;
    s->Start = NodeOf(start);
    s->Goal = start == goal ? s->Start : NodeOf(goal);
    s->Target = s->Goal;
    // The target's centre, read once rather than at every node opened.
    s->TargetX = goal->GetCentreX();
    s->TargetY = goal->GetCentreY();
    s->Cursor = nullptr;
    s->Open->Clear();
    s->Start->G = 0;
    s->Start->Parent = nullptr;
    OpenNode(s->Start);
    s->Status = TPRStar::kSearching;
}

void TAStar::Expand(TAStarNode* node) {
    TPathControlerCase* cell = node->Cell;
    TKillableXalObject* unit = GetUnit();
    const float cx = cell->GetCentreX(), cy = cell->GetCentreY();
    const int count = cell->GetNbVoisins(Evaluator);
    for (int i = 0; i < count; ++i) {
        TPathControlerCase* c = cell->GetVoisin(i, Evaluator);
        if (!c) continue;
        TAStarNode* m = NodeOf(c);
        // A closed node is never touched again: no need to evaluate its cell.
        if (!m->Valid || m->State == TAStarNode::kClosed) continue;
        // One evaluation gives both the refusal and the cost. The goal is always taken: a path
        // may end on a cell the unit cannot enter.
        float caseCost = 0;
        bool occupied = false;
        const bool passable = Evaluator->EvaluateCase(c, unit, caseCost, occupied);
        if (!passable && m != FCurrent->Start && m != FCurrent->Goal) continue;
        const float dx = c->GetCentreX() - cx;
        const float dy = c->GetCentreY() - cy;
        const float cost = node->G + std::sqrt(dx * dx + dy * dy) * caseCost;
        if (m->State == TAStarNode::kOpen) {
            if (cost < m->G) {
                m->Parent = node;
                m->G = cost;
                FCurrent->Open->Insert(m);
            }
        } else {
            m->Parent = node;
            m->G = cost;
            OpenNode(m);
        }
    }
}

int TAStar::Step(int32_t budget, int32_t& expansions) {
    TPRStar* s = FCurrent;
    expansions = 0;
    if (s->Status != TPRStar::kSearching) return s->Status;
    if (!s->Goal->Valid) {
        s->Status = TPRStar::kFailed;
        expansions = 1;
        return TPRStar::kFailed;
    }
    for (int32_t k = 0; k < budget; ++k) {
        TAStarNode* n = PopOpen();
        if (n && !n->Valid) n = nullptr;
        if (!n || n == s->Goal) {
            s->Status = n ? TPRStar::kFound : TPRStar::kFailed;
            expansions = k + 1;
            return s->Status;
        }
        Expand(n);
    }
    s->Expansions += budget;
    expansions = budget;
    return TPRStar::kSearching;
}

TPathControlerWayPath* TAStar::BuildPath() {
    TPathControlerWayPath* path = CreateWayPath();
    if (!path) return nullptr;
    FMaxCout = 0;
    TKillableXalObject* unit = GetUnit();
    for (TAStarNode* n = FCurrent->Goal; n; n = n->Parent) {
        if (!n->Valid) {
            path->Invalidate();
            break;
        }
        FMaxCout = std::max(FMaxCout, Evaluator->GetCaseCost(n->Cell, unit));
        path->Insert(0, n->Cell);
    }
    if (!path->IsValid()) XalFreeAndNil(path);
    return path;
}

int TAStar::RunSlice(int32_t budget, int32_t& expansions, TPathControlerWayPath*& path) {
    path = nullptr;
    TPRStar* s = FCurrent;
    if (!Evaluator || s->Status == TPRStar::kIdle) {
        expansions = 1;
        return TPRStar::kFailed;
    }
    if (Evaluator->IsActive()) {
        int r = Step(budget, expansions);
        if (r == TPRStar::kFound) {
            path = BuildPath();
            if (!path) {
                ReleaseNodes();
                s->Status = TPRStar::kFailed;
                r = TPRStar::kFailed;
            }
        }
        return r;
    }
    // A switched-off evaluator (flyers): straight from the start to the goal, whatever lies between.
    expansions = 1;
    FMaxCout = 0;
    path = CreateWayPath();
    if (path && s->Start && s->Goal && s->Start->Valid && s->Goal->Valid) {
        if (s->Start != s->Goal) path->Add(s->Start->Cell);
        path->Add(s->Goal->Cell);
        s->Status = TPRStar::kFound;
        return TPRStar::kFound;
    }
    XalFreeAndNil(path);
    ReleaseNodes();
    s->Status = TPRStar::kFailed;
    return TPRStar::kFailed;
}

int TAStar::SearchNow(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget,
                      TPathControlerWayPath*& path) {
    path = nullptr;
    Select(kImmediate);
    StartSearch(start, goal);
    int32_t expansions = 0;
    const int r = RunSlice(budget, expansions, path);
    ReleaseNodes();
    Select(kBackground);
    return r;
}

void TAStar::ReleaseNodes() {
    TPRStar* s = FCurrent;
    for (TAStarNode* n : s->Nodes) {
        if (n->Valid && n->Cell->GetNode(FSelector) == n) n->Cell->SetNode(FSelector, nullptr);
        XalFree(n);
    }
    s->Nodes.clear();
    s->Open->Clear();
    s->Start = s->Goal = s->Cursor = s->Target = nullptr;
    // Without its nodes a state has nothing to answer from.
    s->Status = TPRStar::kIdle;
}

TPathControlerWayPath* TXalStarGraphKardun::CreateWayPath() { return XalNew<TPathControlerWayPathKardun>(); }

bool TXalStarGraphKardun::Search(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget,
                                 TPathControlerWayPath*& path, TPathControlerCaseEvaluator* evaluator,
                                 TKillableXalObject* unit) {
    Evaluator = evaluator;
    SetUnit(unit);
    const int r = SearchNow(start, goal, budget, path);
    Evaluator = nullptr;
    SetUnit(nullptr);
    return r == TPRStar::kFound;
}

#include "world/path/AStar.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"

XAL_IMPLEMENT_CLASS(TASHeap)
XAL_IMPLEMENT_CLASS(TPRStar)
XAL_IMPLEMENT_CLASS(TAStarGraph)
XAL_IMPLEMENT_CLASS(TAStar)
XAL_IMPLEMENT_CLASS(TXalStarGraphKardun)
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

// ---- node pool ----
TAStarNode* TAStarNodePool::New() {
    if (size_t(FCount) >> kShift >= FBlocks.size()) FBlocks.push_back(std::make_unique<TAStarNode[]>(kBlock));
    TAStarNode* n = &At(FCount++);
    *n = TAStarNode{};
    return n;
}

void TAStarNodePool::Clear() {
    FCount = 0;
    if (FBlocks.size() > kBlocksKept) FBlocks.resize(kBlocksKept);
}

// ---- states ----
TPRStar::TPRStar() { Open = XalNew<TASHeap>(); }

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

uint8_t TAStar::EstimateFor(const TPathControlerCase* start, const TPathControlerCase* goal,
                            const TPathControlerCaseEvaluator* evaluator) {
    // World cells lie on one grid of axis-aligned cases; other cells (floors turned any way,
    // macro blocks, lifts) promise no direction.
    if (!evaluator || !dynamic_cast<const TPathControlerCaseGameWorld*>(start) ||
        !dynamic_cast<const TPathControlerCaseGameWorld*>(goal))
        return kEstimateEuclid;
    return evaluator->AllowsDiagonal() ? kEstimateOctile : kEstimateManhattan;
}

TAStarNode* TAStar::NodeOf(TPathControlerCase* cell) {
    if (TAStarNode* n = cell->GetNode(FSelector)) return n;
    TAStarNode* n = FCurrent->Nodes.New();
    n->Cell = cell;
    // A cell already dying cannot report its death to the node any more. (A cell is dead or
    // dying by its flags alone: the flags spare a virtual call for every cell a search meets.)
    if (!cell->HasAnyFlag(TSuperXalObject::FLAG_DEAD | TSuperXalObject::FLAG_DYING))
        cell->SetNode(FSelector, n);
    else
        n->Valid = false;
    return n;
}

void TAStar::ReadCentre(TAStarNode* node) {
    node->X = node->Cell->GetCentreX();
    node->Y = node->Cell->GetCentreY();
    node->HasCentre = true;
}

float TAStar::Heuristic(const TAStarNode* node) const {
    const TPRStar* s = FCurrent;
    const TAStarNode* t = s->Target;
    if (!t || !t->Valid || !node->Valid) return 0;
    const float dx = std::fabs(node->X - s->TargetX);
    const float dy = std::fabs(node->Y - s->TargetY);
    switch (s->Estimate) {
        case kEstimateOctile: {
            constexpr float kDiagonalExtra = 0.41421356f;  // sqrt(2) - 1
            return 1.2f * (std::max(dx, dy) + kDiagonalExtra * std::min(dx, dy));
        }
        case kEstimateManhattan: return 1.2f * (dx + dy);
        default: return 1.2f * std::sqrt(dx * dx + dy * dy);
    }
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
    if (FCurrent->Nodes.Count() > 0) ReleaseNodes();
    TPRStar* s = FCurrent;
    s->Expansions = 0;
    ++s->Slice;
    s->Start = NodeOf(start);
    s->Goal = start == goal ? s->Start : NodeOf(goal);
    ReadCentre(s->Start);
    ReadCentre(s->Goal);
    s->Target = s->Goal;
    // The target's centre, read once rather than at every node opened.
    s->TargetX = s->Goal->X;
    s->TargetY = s->Goal->Y;
    s->Estimate = EstimateFor(start, goal, Evaluator);
    s->Cursor = nullptr;
    s->Open->Clear();
    s->Start->G = 0;
    s->Start->Parent = nullptr;
    OpenNode(s->Start);
    s->Status = TPRStar::kSearching;
}

void TAStar::Evaluate(TAStarNode* node) {
    bool occupied = false;
    node->Passable = Evaluator->EvaluateCase(node->Cell, FSliceUnit, node->Cout, occupied);
    node->EvalSlice = FCurrent->Slice;
}

void TAStar::Expand(TAStarNode* node) {
    TPRStar* s = FCurrent;
    if (FVoisins.size() < 32) FVoisins.resize(32);
    int count = node->Cell->CollectVoisins(Evaluator, FVoisins.data(), int(FVoisins.size()));
    if (count > int(FVoisins.size())) {
        FVoisins.resize(size_t(count));
        count = node->Cell->CollectVoisins(Evaluator, FVoisins.data(), count);
    }
    for (int i = 0; i < count; ++i) {
        TPathControlerCase* c = FVoisins[size_t(i)];
        if (!c) continue;
        TAStarNode* m = c->GetNode(FSelector);
        if (!m) {
            // A cell the mover may not enter gets no node (the start and the goal have theirs):
            // walls and sea stay out of the pool, and out of its release.
            bool occupied = false;
            float cost = 0;
            const bool passable = Evaluator->EvaluateCase(c, FSliceUnit, cost, occupied);
            if (!passable) continue;
            m = NodeOf(c);
            m->Cout = cost;
            m->Passable = true;
            m->EvalSlice = s->Slice;
        }
        // A closed node is never touched again: no need to evaluate its cell.
        if (!m->Valid || m->State == TAStarNode::kClosed) continue;
        if (m->EvalSlice != s->Slice) Evaluate(m);
        // The goal is always taken: a path may end on a cell the unit cannot enter.
        if (!m->Passable && m != s->Start && m != s->Goal) continue;
        if (!m->HasCentre) ReadCentre(m);
        const float dx = m->X - node->X;
        const float dy = m->Y - node->Y;
        const float cost = node->G + std::sqrt(dx * dx + dy * dy) * m->Cout;
        if (m->State == TAStarNode::kOpen) {
            if (cost < m->G) {
                m->Parent = node;
                m->G = cost;
                s->Open->Insert(m);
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
    FMaxCout = 0;
    FChain.clear();
    for (TAStarNode* n = FCurrent->Goal; n; n = n->Parent) {
        if (!n->Valid) return nullptr;
        if (n->EvalSlice != FCurrent->Slice) Evaluate(n);
        FMaxCout = std::max(FMaxCout, n->Cout);
        FChain.push_back(n->Cell);
    }
    TPathControlerWayPath* path = CreateWayPath();
    if (!path) return nullptr;
    for (size_t i = FChain.size(); i-- > 0;) path->Add(FChain[i]);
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
        // The evaluator and the unit are the caller's for this slice; the estimate follows the
        // evaluator's neighbour rule.
        ++s->Slice;
        FSliceUnit = GetUnit();
        if (s->Start && s->Goal && s->Start->Valid && s->Goal->Valid) s->Estimate = EstimateFor(s->Start->Cell, s->Goal->Cell, Evaluator);
        int r = Step(budget, expansions);
        if (r == TPRStar::kFound) {
            path = BuildPath();
            if (!path) {
                ReleaseNodes();
                s->Status = TPRStar::kFailed;
                r = TPRStar::kFailed;
            }
        }
        FSliceUnit = nullptr;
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
    for (int i = 0, n = s->Nodes.Count(); i < n; ++i) {
        TAStarNode& node = s->Nodes.At(i);
        if (node.Valid && node.Cell->GetNode(FSelector) == &node) node.Cell->SetNode(FSelector, nullptr);
    }
    s->Nodes.Clear();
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

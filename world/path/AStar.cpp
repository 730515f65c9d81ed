#include "world/path/AStar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/containers/FormationListBase.h"
#include "world/WorldContext.h"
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
void TASHeap::Insert(float f, uint32_t node, uint32_t record) {
    // The entry rises while its parent's f is greater (std::push_heap's steps).
    FEntries.push_back({f, node, record});
    TEntry* e = FEntries.data();
    size_t hole = FEntries.size() - 1;
    for (size_t parent = (hole - 1) / 2; hole > 0 && e[parent].F > f; parent = (hole - 1) / 2) {
        e[hole] = e[parent];
        hole = parent;
    }
    e[hole] = {f, node, record};
}

bool TASHeap::DeleteMin(TEntry& out) {
    if (FEntries.empty()) return false;
    out = FEntries.front();
    const TEntry last = FEntries.back();
    FEntries.pop_back();
    const size_t len = FEntries.size();
    if (len == 0) return true;
    // std::pop_heap's own steps, so that entries of equal f come out in the same order (the
    // paths with them): the hole at the top sinks to a leaf by the smaller child, the last
    // entry rises from there. Which child is smaller follows no pattern, so it is chosen
    // without a branch.
    TEntry* e = FEntries.data();
    size_t hole = 0, child = 0;
    while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        child -= size_t(e[child].F > e[child - 1].F);
        e[hole] = e[child];
        hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        e[hole] = e[child - 1];
        hole = child - 1;
    }
    for (size_t parent = (hole - 1) / 2; hole > 0 && e[parent].F > last.F; parent = (hole - 1) / 2) {
        e[hole] = e[parent];
        hole = parent;
    }
    e[hole] = last;
    return true;
}

// ---- states ----
TPRStar::TPRStar() {
    Open = XalNew<TASHeap>();
    Open->Shrink(kKeptRoom);
    Records.reserve(kKeptRoom);
}

void TPRStar::ResetRecords() {
    Nodes.Reset();
    Search = 1;
}

void TPRStar::TrimRoom() {
    if (Records.empty()) return;
    RecentPeak = std::max(RecentPeak, Records.size());
    if (++SearchesSinceTrim < kTrimEvery) return;
    // Room for four times what the recent searches needed is plenty; a queue holds a few
    // entries per record at most.
    const size_t enough = 4 * std::max(kKeptRoom, RecentPeak);
    if (Records.capacity() > enough) {
        std::vector<TAStarNodeMore>().swap(Records);
        Records.reserve(std::max(kKeptRoom, RecentPeak));
    }
    if (Open->Capacity() > 2 * enough) Open->Shrink(std::max(kKeptRoom, RecentPeak));
    RecentPeak = 0;
    SearchesSinceTrim = 0;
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
TAStar::TAStar() : FCells(&WorldContext().Path.CellIndex), FGeneration(&WorldContext().Path.CellGeneration) {
    // The tables for the cells alive, taken now: the graph is made with its world.
    for (TPRStar* s : {FBackground, FImmediate}) s->Nodes.Reserve(FCells->Size(), true);
    FNeighbourKeys.Reserve(FCells->Size(), true);
}

void TAStar::ReleaseResources() {
    for (uint8_t s : {kBackground, kImmediate}) {
        Select(s);
        ReleaseNodes();
    }
    Select(kBackground);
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

TAStarNodeMore& TAStar::NewRecord(TAStarNode& node, uint32_t incarnation) {
    TPRStar* s = FCurrent;
    node.Ref = uint32_t(s->Records.size());
    TAStarNodeMore& r = s->Records.emplace_back();
    r.Incarnation = incarnation;
    return r;
}

uint32_t TAStar::NodeOf(TPathControlerCase* cell) {
    // A cell already dying has given its number back. (A cell is dead or dying by its flags
    // alone: the flags spare a virtual call.)
    const uint32_t i = cell->GetDenseIndex();
    if (i == TAStarNode::kNone || cell->HasAnyFlag(TSuperXalObject::FLAG_DEAD | TSuperXalObject::FLAG_DYING))
        return TAStarNode::kNone;
    TPRStar* s = FCurrent;
    TAStarNode& n = s->Nodes.At(i);
    // A living cell's incarnation is its number's.
    const uint32_t incarnation = FCells->IncarnationAt(i);
    if (n.SearchOf() != s->Search || n.State() == TAStarNode::kBlocked ||
        s->Records[n.Ref].Incarnation != incarnation) {
        n.Stamp = s->Search << TAStarNode::kSearchShift;
        NewRecord(n, incarnation);
    }
    return i;
}

bool TAStar::IsValidStrict(uint32_t node) const {
    if (!FCells->CellAt(node)) return false;
    const TAStarNode& n = FCurrent->Nodes.At(node);
    return n.SearchOf() == FCurrent->Search && n.State() != TAStarNode::kBlocked &&
           FCurrent->Records[n.Ref].Incarnation == FCells->IncarnationAt(node);
}

[[gnu::always_inline]] inline float TAStar::Estimate(float x, float y) const {
    const TPRStar* s = FCurrent;
    const float dx = std::fabs(x - s->TargetX);
    const float dy = std::fabs(y - s->TargetY);
    switch (s->Estimate) {
        case kEstimateOctile: {
            constexpr float kDiagonalExtra = 0.41421356f;  // sqrt(2) - 1
            return 1.2f * (std::max(dx, dy) + kDiagonalExtra * std::min(dx, dy));
        }
        case kEstimateManhattan: return 1.2f * (dx + dy);
        default: return 1.2f * std::sqrt(dx * dx + dy * dy);
    }
}

float TAStar::Heuristic(float x, float y) const { return IsValid(FCurrent->Target) ? Estimate(x, y) : 0; }

void TAStar::OpenNode(uint32_t node, float x, float y) {
    TPRStar* s = FCurrent;
    TAStarNode& n = s->Nodes.At(node);
    TAStarNodeMore& r = s->Records[n.Ref];
    n.SetState(TAStarNode::kOpen);
    r.H = Heuristic(x, y);
    s->Open->Insert(r.G + r.H, node, n.Ref);
}

uint32_t TAStar::PopOpen() {
    TPRStar* s = FCurrent;
    TASHeap::TEntry e;
    for (;;) {
        if (!s->Open->DeleteMin(e)) return TAStarNode::kNone;
        const uint32_t i = e.Node;
        TAStarNode& n = s->Nodes.At(i);
        if (n.SearchOf() != s->Search) continue;
        // The entry of a record the place no longer points at: its cell died and the number
        // went to a cell the search reached since (a blocked place points at no record).
        if (n.State() == TAStarNode::kBlocked || e.Record != n.Ref) {
            if (s->Records[e.Record].Parent == TAStarNodeMore::kDiedOpen) return kDeadEntry;
            continue;
        }
        // An older entry of a node inserted again.
        if (n.State() != TAStarNode::kOpen) continue;
        n.SetState(TAStarNode::kClosed);
        // The node most likely expanded next: its neighbours' key and its record are asked
        // for while this one is expanded.
        if (const TASHeap::TEntry* next = s->Open->Front()) {
            __builtin_prefetch(&FNeighbourKeys.At(next->Node));
            __builtin_prefetch(&s->Records[next->Record]);
        }
        return i;
    }
}

void TAStar::StartSearch(TPathControlerCase* start, TPathControlerCase* goal) {
    // Records left by an earlier search of this state would carry its costs into this one.
    ReleaseNodes();
    TPRStar* s = FCurrent;
    s->Nodes.Reserve(FCells->Size());
    s->Generation = *FGeneration;
    FStrict = false;
    s->Expansions = 0;
    ++s->Slice;
    s->Start = NodeOf(start);
    s->Goal = start == goal ? s->Start : NodeOf(goal);
    s->Target = s->Goal;
    // The target's centre, read once rather than at every node opened. (A dying cell still
    // answers its centre.)
    s->TargetX = goal->GetCentreX();
    s->TargetY = goal->GetCentreY();
    s->Estimate = EstimateFor(start, goal, Evaluator);
    s->EstimateEvaluator = Evaluator;
    s->EstimateDiagonal = Evaluator && Evaluator->AllowsDiagonal();
    s->Open->Clear();
    // A dying start opens nothing: the first step finds the queue empty and fails.
    if (s->Start != TAStarNode::kNone) {
        TAStarNodeMore& r = s->Records[s->Nodes.At(s->Start).Ref];
        r.G = 0;
        r.Parent = TAStarNode::kNone;
        OpenNode(s->Start, start->GetCentreX(), start->GetCentreY());
    }
    s->Status = TPRStar::kSearching;
}

void TAStar::ReadSpot(uint32_t j) {
    if (TPathControlerCase* c = FCells->CellAt(j)) {
        TPathCellIndex::TSpot& spot = FCells->SpotAt(j);
        const TPathControlerCaseTopology* t = c->GetTopology();
        FCells->SetPlain(j, t && !c->GetOccupation() && !c->IsExpanded() ? t->GetBitNumber()
                                                                         : TPathCellIndex::kNotPlain);
        spot.X = c->GetCentreX();
        spot.Y = c->GetCentreY();
    }
}

// Inlined where a node is met: these run for every new neighbour.
[[gnu::always_inline]] inline TPathCellIndex::TSpot& TAStar::SpotOf(uint32_t j) {
    if (FCells->PlainAt(j) == TPathCellIndex::kPlainUnknown) ReadSpot(j);
    return FCells->SpotAt(j);
}

[[gnu::always_inline]] inline bool TAStar::EvaluateAt(uint32_t j, float& cost) {
    const uint8_t plain = FCells->PlainAt(j);
    if (FPlainKnown && plain < 32) {
        cost = FPlainCost[plain];
        return FPlainPassable[plain];
    }
    bool occupied = false;
    return Evaluator->EvaluateCase(FCells->CellAt(j), FSliceUnit, cost, occupied);
}

void TAStar::Evaluate(TAStarNode& node, TAStarNodeMore& record, uint32_t j) {
    SpotOf(j);
    node.SetPassable(EvaluateAt(j, record.Cout));
    record.EvalSlice = FCurrent->Slice;
}

namespace {
float AStarStepLength(const TPathControlerCase* a, const TPathControlerCase* b) {
    const float dx = b->GetCentreX() - a->GetCentreX();
    const float dy = b->GetCentreY() - a->GetCentreY();
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

void TAStar::ReadKey(uint32_t node, TAStarNeighbourKey& key, uint16_t generation, bool diagonal) {
    // Read again from the cell. (The cells' neighbours depend on the evaluator by its
    // neighbour rule only.)
    TPathControlerCase* cell = FCells->CellAt(node);
    if (FVoisins.size() < 32) FVoisins.resize(32);
    int count = cell->CollectVoisins(Evaluator, FVoisins.data(), int(FVoisins.size()));
    if (count > int(FVoisins.size())) {
        FVoisins.resize(size_t(count));
        count = cell->CollectVoisins(Evaluator, FVoisins.data(), count);
    }
    key.Generation = generation;
    key.Diagonal = diagonal;
    if (count > TAStarNeighbours::kMax) {
        key.Shape = TAStarNeighbourKey::kMany;
        return;
    }
    TAStarNeighbourShape shape;
    shape.Count = uint8_t(count);
    for (int i = 0; i < count; ++i) {
        TPathControlerCase* c = FVoisins[size_t(i)];
        // A missing or dying neighbour keeps its place with no number: the steps skip it.
        const uint32_t j = c ? c->GetDenseIndex() : TAStarNode::kNone;
        const int64_t offset = int64_t(j) - int64_t(node);
        shape.Offsets[i] = j != TAStarNode::kNone && offset > INT32_MIN && offset <= INT32_MAX
                               ? int32_t(offset)
                               : TAStarNeighbourShape::kNoCell;
        shape.Steps[i] = j != TAStarNode::kNone ? AStarStepLength(cell, c) : 0;
        // A neighbour too far in numbers for an offset is kept in the cell's own list.
        if (j != TAStarNode::kNone && shape.Offsets[i] == TAStarNeighbourShape::kNoCell) shape.Count = 0xFF;
    }
    key.Shape = TAStarNeighbourKey::kOwn;
    if (shape.Count != 0xFF) {
        // Looked up by a hash of the shape first: cells whose numbers came back in no
        // order (after cells died) follow no shape, and each would be compared with all.
        uint64_t hash = 1469598103934665603ull ^ shape.Count;
        for (int i = 0; i < count; ++i) {
            uint32_t step;
            std::memcpy(&step, &shape.Steps[i], sizeof step);
            hash = (hash ^ uint32_t(shape.Offsets[i])) * 1099511628211ull;
            hash = (hash ^ step) * 1099511628211ull;
        }
        auto same = [&shape](const TAStarNeighbourShape& o) {
            return o.Count == shape.Count &&
                   std::memcmp(o.Offsets, shape.Offsets, sizeof(int32_t) * shape.Count) == 0 &&
                   std::memcmp(o.Steps, shape.Steps, sizeof(float) * shape.Count) == 0;
        };
        for (size_t k = 0; k < FShapeHashes.size(); ++k)
            if (FShapeHashes[k] == hash && same(FShapes[k])) {
                key.Shape = uint8_t(k);
                break;
            }
        if (key.Shape == TAStarNeighbourKey::kOwn && FShapes.size() < kMaxShapes) {
            key.Shape = uint8_t(FShapes.size());
            FShapes.push_back(shape);
            FShapeHashes.push_back(hash);
        }
    }
    if (key.Shape == TAStarNeighbourKey::kOwn) {
        TAStarNeighbours& own = FOwnNeighbours.At(node);
        own.Count = uint8_t(count);
        for (int i = 0; i < count; ++i) {
            TPathControlerCase* c = FVoisins[size_t(i)];
            own.Items[i] = c ? c->GetDenseIndex() : TAStarNode::kNone;
            own.Steps[i] = own.Items[i] != TAStarNode::kNone ? AStarStepLength(cell, c) : 0;
        }
    }
}

// Inlined where a node is expanded; the key is read again only when stale.
[[gnu::always_inline]] inline const TAStarNeighbourKey& TAStar::KeyOf(uint32_t node) {
    TAStarNeighbourKey& key = FNeighbourKeys.At(node);
    const bool diagonal = Evaluator->AllowsDiagonal();
    const uint16_t generation = TAStarNeighbourKey::GenerationOf(*FGeneration);
    if (key.Generation != generation || key.Diagonal != diagonal) ReadKey(node, key, generation, diagonal);
    return key;
}

inline void TAStar::Visit(uint32_t from, uint32_t fromRef, float fromG, uint32_t j, float step,
                          TPathControlerCase* c) {
    TPRStar* s = FCurrent;
    const uint32_t slice = s->Slice;
    TAStarNode& m = s->Nodes.At(j);
    uint8_t state = m.State();
    bool fresh = m.SearchOf() != s->Search;
    // Within a slice no cell dies: a cell blocked in this slice is still the one blocked.
    if (!fresh && FStrict && state != TAStarNode::kBlocked) {
        // A cell met here is alive (a dying one has no number): its incarnation is its number's.
        if (!c) c = FCells->CellAt(j);
        fresh = !c || s->Records[m.Ref].Incarnation != FCells->IncarnationAt(j);
        // The record is a dead cell's, left for the new one's: the queue may still hold the
        // dead cell's entries.
        if (fresh && c && state == TAStarNode::kOpen) s->Records[m.Ref].Parent = TAStarNodeMore::kDiedOpen;
    }
    if (fresh || (state == TAStarNode::kBlocked && m.Ref != slice)) {
        // A dying cell has given its number back.
        const TPathCellIndex::TSpot& spot = SpotOf(j);
        // A living cell's plain byte is known once its spot is read.
        if (FCells->PlainAt(j) == TPathCellIndex::kPlainUnknown) return;
        // A cell the mover may not enter is marked blocked for the slice (the start and the
        // goal have their records): walls and sea are judged again by the next slice.
        float cost = 0;
        const bool passable = EvaluateAt(j, cost);
        if (!passable) {
            m.Stamp = (s->Search << TAStarNode::kSearchShift) | TAStarNode::kBlocked;
            m.Ref = slice;
            return;
        }
        m.Stamp = (s->Search << TAStarNode::kSearchShift) | TAStarNode::kPassable | TAStarNode::kOpen;
        TAStarNodeMore& r = NewRecord(m, spot.Incarnation);
        r.Cout = cost;
        r.EvalSlice = slice;
        r.Parent = from;
        r.ParentRecord = fromRef;
        r.G = fromG + step * cost;
        r.H = FTargetValid ? Estimate(spot.X, spot.Y) : 0;
        s->Open->Insert(r.G + r.H, j, m.Ref);
        return;
    }
    if (state == TAStarNode::kClosed || state == TAStarNode::kBlocked) {
        // A closed node is never touched again: no need to evaluate its cell.
        return;
    }
    TAStarNodeMore& r = s->Records[m.Ref];
    if (r.EvalSlice != slice) Evaluate(m, r, j);
    // The goal is always taken: a path may end on a cell the unit cannot enter.
    if (!m.Passable() && j != s->Start && j != s->Goal) return;
    const float cost = fromG + step * r.Cout;
    if (state == TAStarNode::kOpen) {
        if (cost < r.G) {
            r.Parent = from;
            r.ParentRecord = fromRef;
            r.G = cost;
            s->Open->Insert(cost + r.H, j, m.Ref);
        }
        return;
    }
    r.Parent = from;
    r.ParentRecord = fromRef;
    r.G = cost;
    const TPathCellIndex::TSpot& spot = SpotOf(j);
    OpenNode(j, spot.X, spot.Y);
}

void TAStar::Expand(uint32_t node) {
    TPRStar* s = FCurrent;
    const uint32_t fromRef = s->Nodes.At(node).Ref;
    const float fromG = s->Records[fromRef].G;
    const TAStarNeighbourKey& key = KeyOf(node);
    if (key.Shape != TAStarNeighbourKey::kMany) {
        // A plain cell the mover may not enter (walls, sea) is told by one byte, without its
        // place or its line: the same answer Visit would reach, for the cells most often met
        // on mazes and coasts. The start and the goal are always visited. Every neighbour is
        // written and the count moves on only for those kept: on a maze, whether the next one
        // is a wall follows no pattern a branch could learn.
        const uint8_t* plain = FCells->PlainBytes();
        const uint32_t start = s->Start, goal = s->Goal;
        // Left uninitialised: only the first `kept` are read.
        uint32_t items[TAStarNeighbours::kMax];
        float steps[TAStarNeighbours::kMax];
        int kept = 0;
        TAStarNode* places = &s->Nodes.At(0);
        TPathCellIndex::TSpot* spots = &FCells->SpotAt(0);
        auto keep = [&](bool has, uint32_t j, float step) {
            const uint32_t at = has ? j : node;
            // The places and the spots of the neighbours lie apart in memory: asked for all at
            // once, walls included (they share their lines with the cells kept), their loads
            // overlap with the plain bytes' instead of waiting for each.
            __builtin_prefetch(places + at);
            __builtin_prefetch(spots + at);
            const bool entered = FPlainBlocked[plain[at]] == 0;
            items[kept] = j;
            steps[kept] = step;
            kept += int(has & (entered | (j == start) | (j == goal)));
        };
        if (key.Shape == TAStarNeighbourKey::kOwn) {
            const TAStarNeighbours& own = FOwnNeighbours.At(node);
            for (int i = 0; i < own.Count; ++i) keep(own.Items[i] != TAStarNode::kNone, own.Items[i], own.Steps[i]);
        } else {
            const TAStarNeighbourShape& shape = FShapes[key.Shape];
            for (int i = 0; i < shape.Count; ++i) {
                const int32_t offset = shape.Offsets[i];
                const bool has = offset != TAStarNeighbourShape::kNoCell;
                keep(has, uint32_t(int64_t(node) + (has ? offset : 0)), shape.Steps[i]);
            }
        }
        // A closed node is never touched again: the one the expansion came from, most often,
        // is passed over without the call. (Once a cell has died, Visit checks each record.)
        const uint32_t closed = (s->Search << TAStarNode::kSearchShift) | TAStarNode::kClosed;
        for (int i = 0; i < kept; ++i)
            if (FStrict || (s->Nodes.At(items[i]).Stamp & ~TAStarNode::kPassable) != closed)
                Visit(node, fromRef, fromG, items[i], steps[i], nullptr);
        return;
    }
    // Many neighbours (macro blocks, lifts): asked of the cell, as such cells are few.
    TPathControlerCase* cell = FCells->CellAt(node);
    int count = cell->CollectVoisins(Evaluator, FVoisins.data(), int(FVoisins.size()));
    if (count > int(FVoisins.size())) {
        FVoisins.resize(size_t(count));
        count = cell->CollectVoisins(Evaluator, FVoisins.data(), count);
    }
    for (int i = 0; i < count; ++i) {
        TPathControlerCase* c = FVoisins[size_t(i)];
        const uint32_t j = c ? c->GetDenseIndex() : TAStarNode::kNone;
        // A dying cell has no record that could be valid.
        if (j != TAStarNode::kNone) Visit(node, fromRef, fromG, j, AStarStepLength(cell, c), c);
    }
}

int TAStar::Step(int32_t budget, int32_t& expansions) {
    TPRStar* s = FCurrent;
    expansions = 0;
    if (s->Status != TPRStar::kSearching) return s->Status;
    if (!IsValid(s->Goal)) {
        s->Status = TPRStar::kFailed;
        expansions = 1;
        return TPRStar::kFailed;
    }
    // Within a slice no cell dies: the target stays as valid as it is now.
    FTargetValid = IsValid(s->Target);
    for (int32_t k = 0; k < budget; ++k) {
        uint32_t n = PopOpen();
        if (n == kDeadEntry || (n != TAStarNode::kNone && !IsValid(n))) n = TAStarNode::kNone;
        if (n == TAStarNode::kNone || n == s->Goal) {
            s->Status = n != TAStarNode::kNone ? TPRStar::kFound : TPRStar::kFailed;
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
    TPRStar* s = FCurrent;
    // While no cell has died since the search started, a node keeps its first record: the
    // chain goes from record to record, without the place of each cell in between.
    uint32_t ref = TAStarNode::kNone;
    for (uint32_t i = s->Goal; i != TAStarNode::kNone;) {
        if (!IsValid(i)) return nullptr;
        if (FStrict || i == s->Goal) ref = s->Nodes.At(i).Ref;
        TAStarNodeMore& r = s->Records[ref];
        TPathControlerCase* cell = FCells->CellAt(i);
        // The way path reads every cell of the chain as it takes it; the cells lie far apart.
        __builtin_prefetch(cell);
        if (r.EvalSlice != s->Slice) Evaluate(s->Nodes.At(i), r, i);
        FMaxCout = std::max(FMaxCout, r.Cout);
        FChain.push_back(cell);
        i = r.Parent;
        ref = r.ParentRecord;
    }
    TPathControlerWayPath* path = CreateWayPath();
    if (!path) return nullptr;
    // Watching a cell reads the cell and writes to its holder and to the holder's list of
    // memberships, which lie apart from it (a long path's cells are no longer at hand): the
    // cells are asked for well ahead, their holders once the cells are there.
    constexpr size_t kCellsAhead = 16, kHoldersAhead = 8;
    for (size_t i = FChain.size(); i-- > 0;) {
        if (i >= kCellsAhead) __builtin_prefetch(FChain[i - kCellsAhead]);
        if (i >= kHoldersAhead)
            if (const TSelfRefInOtherFormationList* holder = FChain[i - kHoldersAhead]->GetSelfRef()) {
                __builtin_prefetch(holder);
                __builtin_prefetch(holder->BackNodes());
            }
        path->AddNew(FChain[i]);
    }
    return path;
}

int TAStar::RunSlice(int32_t budget, int32_t& expansions, TPathControlerWayPath*& path) {
    path = nullptr;
    TPRStar* s = FCurrent;
    if (!Evaluator || s->Status == TPRStar::kIdle) {
        expansions = 1;
        return TPRStar::kFailed;
    }
    FStrict = *FGeneration != s->Generation;
    const bool ends = IsValid(s->Start) && IsValid(s->Goal);
    if (Evaluator->IsActive()) {
        // The evaluator and the unit are the caller's for this slice; the estimate follows the
        // evaluator's neighbour rule.
        ++s->Slice;
        FSliceUnit = GetUnit();
        FPlainKnown = Evaluator->PlainAnswers(FPlainCost, FPlainPassable);
        // The bytes past the topology bits stay 0 from the start.
        for (int p = 0; p < 32; ++p) FPlainBlocked[p] = FPlainKnown && !FPlainPassable[p];
        // Cells made since the last slice have numbers past the table.
        s->Nodes.Reserve(FCells->Size());
        FNeighbourKeys.Reserve(FCells->Size());
        // Keys read under an older epoch could be taken for this one's.
        if (const uint64_t epoch = *FGeneration >> TAStarNeighbourKey::kGenerationBits; epoch != FKeysEpoch) {
            FNeighbourKeys.Reset();
            FKeysEpoch = epoch;
        }
        // The start chose it for the evaluator it was given; a later slice may run with another.
        if (ends && (Evaluator != s->EstimateEvaluator || Evaluator->AllowsDiagonal() != s->EstimateDiagonal)) {
            s->Estimate = EstimateFor(FCells->CellAt(s->Start), FCells->CellAt(s->Goal), Evaluator);
            s->EstimateEvaluator = Evaluator;
            s->EstimateDiagonal = Evaluator->AllowsDiagonal();
        }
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
    if (path && ends) {
        if (s->Start != s->Goal) path->Add(FCells->CellAt(s->Start));
        path->Add(FCells->CellAt(s->Goal));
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
    // The records stay where they are; the next search number makes them all stale.
    if (++s->Search >= (1u << (32 - TAStarNode::kSearchShift))) s->ResetRecords();
    s->Open->Clear();
    s->TrimRoom();
    s->Records.clear();
    if (FChain.capacity() > TPRStar::kKeptRoom) std::vector<TPathControlerCase*>().swap(FChain);
    s->Start = s->Goal = s->Target = TAStarNode::kNone;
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

#pragma once
// Incremental A* over path cells: a search is started, then advanced by slices of at most N
// node expansions, so that many searches share the game's turns. One graph holds two
// independent states: the background one that the path controller advances slice by slice,
// and the immediate one that runs a whole search at once without disturbing it.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "world/path/PathCellIndex.h"

class TPathControlerCase;
class TPathControlerCaseEvaluator;
class TPathControlerWayPath;
class TKillableXalObject;
class TKillableList_OneKillableXalObject;

// One cell's place in one search state, at the cell's dense number (TPathCellIndex): whether
// the cell is new, open, closed or blocked in the current search, and where its record lies.
// A search forgets all of them at once by moving to its next search number; the places stay
// small (the search reads one for every neighbour it looks at), and the records, made one
// after the other as the search spreads, stay close together.
struct TAStarNode {
    // Blocked: the mover may not enter the cell in the slice Ref (walls, sea); the place
    // spares the evaluator every further side from which the slice meets the cell.
    enum : uint8_t { kNew = 0, kOpen = 1, kClosed = 2, kBlocked = 3 };
    static constexpr uint32_t kNone = TPathCellIndex::kNone;
    static constexpr uint32_t kStateMask = 3, kPassable = 4, kSearchShift = 3;
    // The search of its state the place belongs to (0: none yet), above the evaluator's
    // passable bit and the state.
    uint32_t Stamp = 0;
    // The record's index in the state's records; the slice, for a blocked cell.
    uint32_t Ref = 0;

    uint32_t SearchOf() const { return Stamp >> kSearchShift; }
    uint8_t State() const { return uint8_t(Stamp & kStateMask); }
    bool Passable() const { return (Stamp & kPassable) != 0; }
    void SetState(uint8_t state) { Stamp = (Stamp & ~kStateMask) | state; }
    void SetPassable(bool on) { Stamp = on ? Stamp | kPassable : Stamp & ~kPassable; }
};

// A cell's record in the current search.
struct TAStarNodeMore {
    float G = 0;
    float H = 0;
    // The evaluator's answer for the cell (its cost; whether it may be entered is the place's),
    // valid during the slice numbered EvalSlice: nothing the evaluator reads changes within a
    // slice, and a cell is reached from up to eight sides.
    float Cout = 0;
    uint32_t EvalSlice = 0;
    uint32_t Parent = TAStarNode::kNone;
    // The parent's record when this one was set (its place's Ref while no cell has died).
    uint32_t ParentRecord = TAStarNode::kNone;
    // The incarnation of the cell's number the record was made for: a record of a cell that
    // died during the search is stale.
    uint32_t Incarnation = 0;
    // Parent of a record left behind when its cell died while open and its number went to a
    // cell the search then reached: the dead cell's entries still in the queue fail the search
    // when popped, as they would had the number not been reused.
    static constexpr uint32_t kDiedOpen = 0xFFFFFFFEu;
};

// A cell's neighbours as dense numbers, in CollectVoisins' order, with the length of the step
// to each (between the cells' centres): an expansion reads them without touching the
// neighbours' cells, which lie far apart.
struct TAStarNeighbours {
    static constexpr int kMax = 8;
    uint8_t Count = 0;
    uint32_t Items[kMax] = {};
    float Steps[kMax] = {};
};

// The same as offsets from the cell's own number. Cells made in rows (the world's, a floor's)
// share a handful of shapes (inside, along an edge, in a corner), so that a cell needs only the
// number of its shape.
struct TAStarNeighbourShape {
    // A neighbour missing or dying: no step.
    static constexpr int32_t kNoCell = INT32_MIN;
    uint8_t Count = 0;
    int32_t Offsets[TAStarNeighbours::kMax] = {};
    float Steps[TAStarNeighbours::kMax] = {};
};

// Which neighbours a cell has, read for one generation of the cells (TPathContext::
// CellGeneration) and one neighbour rule. Four bytes a cell, read at every expansion: the
// generation is kept as its low bits (kFilled set, so that a zeroed key matches none), and the
// table is cleared whenever the generation's high bits move on (TAStar::FKeysEpoch).
struct TAStarNeighbourKey {
    // Shape kOwn: the neighbours follow no shape and are kept for this cell alone; kMany:
    // more than kMax, asked of the cell at each expansion.
    static constexpr uint8_t kOwn = 0xFE, kMany = 0xFF;
    static constexpr uint16_t kFilled = 0x8000;
    static constexpr unsigned kGenerationBits = 15;
    static uint16_t GenerationOf(uint64_t generation) {
        return uint16_t(kFilled | (generation & ((1u << kGenerationBits) - 1)));
    }
    uint16_t Generation = 0;
    bool Diagonal = false;
    uint8_t Shape = 0;
};

// Records of plain data, one per dense number, zeroed on first touch by the system (the table
// is asked of calloc): a large world costs only the pages its searches reach.
template <class T> class TAStarTable {
public:
    TAStarTable() = default;
    TAStarTable(const TAStarTable&) = delete;
    TAStarTable& operator=(const TAStarTable&) = delete;
    ~TAStarTable() { std::free(FItems); }
    // Room for the numbers below n; `touch`: the pages taken at once rather than at their first
    // use (a graph made with its world pays for them then, not during its first searches).
    void Reserve(uint32_t n, bool touch = false) {
        if (n > FCapacity) Grow(n);
        if (touch && FItems) std::memset(static_cast<void*>(FItems), 0, size_t(FCapacity) * sizeof(T));
    }
    T& At(uint32_t i) {
        if (i >= FCapacity) Grow(i + 1);
        return FItems[i];
    }
    // Every record back to zero.
    void Reset() {
        if (FItems) std::memset(static_cast<void*>(FItems), 0, size_t(FCapacity) * sizeof(T));
    }

private:
    void Grow(uint32_t n) {
        // A little beyond: cells made later (expanded cells) take numbers past the current ones.
        const uint64_t want = std::max<uint64_t>({uint64_t(n) + n / 8, uint64_t(FCapacity) * 3 / 2, 1024});
        const uint32_t capacity = uint32_t(std::min<uint64_t>(want, TAStarNode::kNone));
        auto* items = static_cast<T*>(std::calloc(capacity, sizeof(T)));
        if (!items) throw std::bad_alloc();
        if (FItems) std::memcpy(static_cast<void*>(items), FItems, size_t(FCapacity) * sizeof(T));
        std::free(FItems);
        FItems = items;
        FCapacity = capacity;
    }
    T* FItems = nullptr;
    uint32_t FCapacity = 0;
};

// The open queue, smallest f = g + h first. An improved node is inserted again rather than
// moved; each entry keeps the f it was inserted with, so the heap's order never changes under
// it, and the stale entries are skipped when popped.
// An entry also names the record it was made for: a cell's number may pass to a new cell
// during a search, and the dead cell's entries must not be taken for the new one's.
class TASHeap : public TSuperXalObject {
    XAL_CLASS(TASHeap, TSuperXalObject)
public:
    struct TEntry {
        float F;
        uint32_t Node;
        uint32_t Record;
    };
    TASHeap() = default;
    void Insert(float f, uint32_t node, uint32_t record);
    // False when empty.
    bool DeleteMin(TEntry& out);
    void Clear() { FEntries.clear(); }
    int Count() const { return int(FEntries.size()); }
    size_t Capacity() const { return FEntries.capacity(); }
    // Empty, with room for `room` entries only.
    void Shrink(size_t room) {
        std::vector<TEntry>().swap(FEntries);
        FEntries.reserve(room);
    }
    // The node DeleteMin would answer next; TAStarNode::kNone when empty.
    uint32_t Peek() const { return FEntries.empty() ? TAStarNode::kNone : FEntries.front().Node; }
    // The entry DeleteMin would answer next; nil when empty.
    const TEntry* Front() const { return FEntries.empty() ? nullptr : &FEntries.front(); }

private:
    std::vector<TEntry> FEntries;
};

// One search state. Start, Goal and Target are dense numbers (TAStarNode::kNone: none, or a
// cell already dying when the search started).
class TPRStar : public TSuperXalObject {
    XAL_CLASS(TPRStar, TSuperXalObject)
public:
    enum : uint8_t { kFailed = 0, kFound = 1, kSearching = 2, kIdle = 3 };
    TPRStar();
    void ReleaseResources() override;

    // The places, by dense number, and the records of the cells the current search reached,
    // in the order it reached them.
    TAStarTable<TAStarNode> Nodes;
    std::vector<TAStarNodeMore> Records;
    // The number of the search in progress (or last run); its records carry it.
    uint32_t Search = 1;
    // Every place back to zero, the search numbers starting again.
    void ResetRecords();
    // The room the records and the queue keep between searches. A search that needs more
    // takes it; the room goes back to this once the searches since have needed much less, so
    // that the largest search of a long match does not keep its room to the end.
    static constexpr size_t kKeptRoom = 8192;
    static constexpr uint32_t kTrimEvery = 64;
    // The most records of a search since the last look at the room, and the searches since.
    size_t RecentPeak = 0;
    uint32_t SearchesSinceTrim = 0;
    // At the end of a search (its records still there).
    void TrimRoom();
    uint8_t Status = kIdle;
    TASHeap* Open = nullptr;
    uint32_t Start = TAStarNode::kNone;
    uint32_t Goal = TAStarNode::kNone;
    uint32_t Target = TAStarNode::kNone;
    float TargetX = 0, TargetY = 0;
    // Expansions of the slices that ran out of budget.
    int32_t Expansions = 0;
    // The estimate in use (TAStar::EstimateFor), and the evaluator it was chosen for.
    uint8_t Estimate = 0;
    const TPathControlerCaseEvaluator* EstimateEvaluator = nullptr;
    bool EstimateDiagonal = false;
    // Numbers the slices (and starts) of this state, for the nodes' evaluations.
    uint32_t Slice = 0;
    // The cells' generation when the search started: while it holds, no cell has died since,
    // and every record of the search is its cell's.
    uint64_t Generation = 0;
};

class TAStarGraph : public TSuperXalObject {
    XAL_CLASS(TAStarGraph, TSuperXalObject)
public:
    enum : uint8_t { kBackground = 0, kImmediate = 1 };
    TAStarGraph();
    void ReleaseResources() override;

    // Selects a state.
    void Select(uint8_t which);
    uint8_t GetSelector() const { return FSelector; }
    TPRStar* Current() const { return FCurrent; }
    TPRStar* GetState(uint8_t which) const { return which == kImmediate ? FImmediate : FBackground; }

    void SetUnit(TKillableXalObject* unit);
    // Nil once the unit is killed.
    TKillableXalObject* GetUnit() const;

    // Set by the caller for the duration of a slice or a search.
    TPathControlerCaseEvaluator* Evaluator = nullptr;

protected:
    TPRStar* FCurrent = nullptr;
    TPRStar* FBackground = nullptr;
    TPRStar* FImmediate = nullptr;
    uint8_t FSelector = kBackground;
    TKillableList_OneKillableXalObject* FUnit = nullptr;
};

class TAStar : public TAStarGraph {
    XAL_CLASS(TAStar, TAStarGraph)
public:
    // The estimate of the rest of the way is 1.2 × a distance that fits the neighbour rule:
    // over world cells the octile distance for movers that step diagonally and the Manhattan
    // distance for those that do not (the straight line would underestimate their routes, and
    // the search would spread far around them); the straight line between any other cells.
    enum : uint8_t { kEstimateEuclid = 0, kEstimateOctile = 1, kEstimateManhattan = 2 };
    static uint8_t EstimateFor(const TPathControlerCase* start, const TPathControlerCase* goal,
                               const TPathControlerCaseEvaluator* evaluator);

    TAStar();
    void ReleaseResources() override;
    // The empty way path a search fills; nil in this class.
    virtual TPathControlerWayPath* CreateWayPath() { return nullptr; }
    // False in this class.
    virtual bool Search(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget,
                        TPathControlerWayPath*& path, TPathControlerCaseEvaluator* evaluator,
                        TKillableXalObject* unit);

    // On the current state.
    void StartSearch(TPathControlerCase* start, TPathControlerCase* goal);
    // 0 failed (no path), 1 found (path set, the caller owns it), 2 still searching.
    int RunSlice(int32_t budget, int32_t& expansions, TPathControlerWayPath*& path);
    // The immediate state, whole budget in one slice, nodes released; 2 when the budget was not
    // enough (no path then).
    int SearchNow(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget, TPathControlerWayPath*& path);
    // Forgets every record of the current state (its next search starts afresh).
    void ReleaseNodes();
    // The largest step cost of the last path built.
    float GetMaxCout() const { return FMaxCout; }

protected:
    // The cell's record in the current state, made anew when stale; kNone for a dying cell.
    uint32_t NodeOf(TPathControlerCase* cell);
    // The record (of the current search) is its cell's, and the cell alive.
    bool IsValid(uint32_t node) const {
        return node != TAStarNode::kNone && (!FStrict || IsValidStrict(node));
    }
    bool IsValidStrict(uint32_t node) const;
    // The estimate from a cell centred at (x, y).
    float Heuristic(float x, float y) const;
    // The same for a valid target.
    float Estimate(float x, float y) const;
    void OpenNode(uint32_t node, float x, float y);
    // TAStarNode::kNone when the queue is empty; kDeadEntry for an entry of a cell that died
    // open in this search (the search fails on it).
    static constexpr uint32_t kDeadEntry = TAStarNodeMore::kDiedOpen;
    uint32_t PopOpen();
    // What the search reads of the cell at that number, filled from the cell when unknown.
    TPathCellIndex::TSpot& SpotOf(uint32_t j);
    // The plain byte and the centre of a living cell at that number, read from the cell.
    void ReadSpot(uint32_t j);
    // The evaluator's answer for the cell at that number in this slice: from its topology
    // alone for a plain cell, else asked of the evaluator (its spot read first). `cost` keeps
    // its value where the evaluator leaves it.
    bool EvaluateAt(uint32_t j, float& cost);
    void Evaluate(TAStarNode& node, TAStarNodeMore& record, uint32_t j);
    // A record for the cell at that number, its place pointing at it.
    TAStarNodeMore& NewRecord(TAStarNode& node, uint32_t incarnation);
    void Expand(uint32_t node);
    // The neighbour key of the cell at that number, read again from the cell when stale (its
    // shape, or its own neighbours, then kept).
    const TAStarNeighbourKey& KeyOf(uint32_t node);
    void ReadKey(uint32_t node, TAStarNeighbourKey& key, uint16_t generation, bool diagonal);
    // One step of the given length from the node being expanded (its record fromRef) to the
    // cell at number j (its cell, when at hand).
    void Visit(uint32_t from, uint32_t fromRef, float fromG, uint32_t j, float step, TPathControlerCase* c);
    int Step(int32_t budget, int32_t& expansions);
    // Nil when a node on the chain was invalid.
    TPathControlerWayPath* BuildPath();

    TPathCellIndex* FCells;
    const uint64_t* FGeneration;
    // The evaluator's answers for plain cells by topology bit, for the slice running.
    bool FPlainKnown = false;
    float FPlainCost[32] = {};
    bool FPlainPassable[32] = {};
    // By plain byte (unknown and not plain included): 1 for a cell the mover may not enter.
    uint8_t FPlainBlocked[256] = {};
    // Cells have died or changed since the search started: every record is checked against
    // its cell's incarnation.
    bool FStrict = false;
    // The target is valid in the slice running (its estimate then counts).
    bool FTargetValid = false;
    TAStarTable<TAStarNeighbourKey> FNeighbourKeys;
    // The generation's high bits the keys were read under.
    uint64_t FKeysEpoch = 0;
    TAStarTable<TAStarNeighbours> FOwnNeighbours;
    // The shapes met, and their hashes; a few dozen serve a world (its inside, edges and
    // corners, with and without diagonals, and the same about the cells split).
    static constexpr size_t kMaxShapes = 64;
    std::vector<TAStarNeighbourShape> FShapes;
    std::vector<uint64_t> FShapeHashes;
    float FMaxCout = 0;
    // The unit of the slice running, read once per slice.
    TKillableXalObject* FSliceUnit = nullptr;
    // Reused from one expansion (and one path) to the next.
    std::vector<TPathControlerCase*> FVoisins;
    std::vector<TPathControlerCase*> FChain;
};

// The game's graph: way paths of the game's class; Search runs the immediate search for a unit.
class TXalStarGraphKardun : public TAStar {
    XAL_CLASS(TXalStarGraphKardun, TAStar)
public:
    TPathControlerWayPath* CreateWayPath() override;
    bool Search(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget, TPathControlerWayPath*& path,
                TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit) override;
};

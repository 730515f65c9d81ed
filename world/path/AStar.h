#pragma once
// Incremental A* over path cells: a search is started, then advanced by slices of at most N
// node expansions, so that many searches share the game's turns. One graph holds two
// independent states: the background one that the path controller advances slice by slice,
// and the immediate one that runs a whole search at once without disturbing it.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TPathControlerCase;
class TPathControlerCaseEvaluator;
class TPathControlerWayPath;
class TKillableXalObject;
class TKillableList_OneKillableXalObject;

// One cell's record in one search state: a plain record from its state's pool, so that a
// search makes and drops thousands of them without an allocation each.
struct TAStarNode {
    enum : uint8_t { kNew = 0, kOpen = 1, kClosed = 2 };
    TPathControlerCase* Cell = nullptr;
    TAStarNode* Parent = nullptr;
    float G = 0;
    float H = 0;
    // The cell's centre, read once (when a step first reaches it) rather than at every step
    // that does; refused cells never need it.
    float X = 0, Y = 0;
    bool HasCentre = false;
    // The evaluator's answer for the cell (cost, and whether it may be entered), valid during
    // the slice numbered EvalSlice: nothing the evaluator reads changes within a slice, and
    // a cell is reached from up to eight sides.
    float Cout = 0;
    uint32_t EvalSlice = 0;
    bool Passable = false;
    // Cleared when the cell is destroyed during the search.
    bool Valid = true;
    uint8_t State = kNew;
};

// The nodes of one search state, in blocks that stay in place (cells and the queue point at
// them) and serve one search after another.
class TAStarNodePool {
public:
    TAStarNode* New();
    int Count() const { return FCount; }
    TAStarNode& At(int i) { return FBlocks[size_t(i) >> kShift][size_t(i) & (kBlock - 1)]; }
    // Forgets the nodes; a pool grown by a very large search gives back what a usual one does
    // not need.
    void Clear();

private:
    static constexpr int kShift = 10;
    static constexpr int kBlock = 1 << kShift;
    static constexpr size_t kBlocksKept = 64;
    std::vector<std::unique_ptr<TAStarNode[]>> FBlocks;
    int FCount = 0;
};

// The open queue, smallest f = g + h first. An improved node is inserted again rather than
// moved; each entry keeps the f it was inserted with, so the heap's order never changes under
// it, and the stale entries are skipped when popped.
class TASHeap : public TSuperXalObject {
    XAL_CLASS(TASHeap, TSuperXalObject)
public:
    TASHeap() { FEntries.reserve(100); }
    void Insert(TAStarNode* node);
    // Nil when empty.
    TAStarNode* DeleteMin();
    void Clear() { FEntries.clear(); }
    int Count() const { return int(FEntries.size()); }

private:
    struct TEntry {
        float F;
        TAStarNode* Node;
    };
    std::vector<TEntry> FEntries;
};

// One search state.
class TPRStar : public TSuperXalObject {
    XAL_CLASS(TPRStar, TSuperXalObject)
public:
    enum : uint8_t { kFailed = 0, kFound = 1, kSearching = 2, kIdle = 3 };
    TPRStar();
    void ReleaseResources() override;

    // Every node made in this search.
    TAStarNodePool Nodes;
    uint8_t Status = kIdle;
    TASHeap* Open = nullptr;
    TAStarNode* Start = nullptr;
    TAStarNode* Goal = nullptr;
    TAStarNode* Cursor = nullptr;
    TAStarNode* Target = nullptr;
    float TargetX = 0, TargetY = 0;
    // Expansions of the slices that ran out of budget.
    int32_t Expansions = 0;
    // The estimate in use (TAStar::EstimateFor).
    uint8_t Estimate = 0;
    // Numbers the slices (and starts) of this state, for the nodes' evaluations.
    uint32_t Slice = 0;
};

class TAStarGraph : public TSuperXalObject {
    XAL_CLASS(TAStarGraph, TSuperXalObject)
public:
    enum : uint8_t { kBackground = 0, kImmediate = 1 };
    TAStarGraph();
    void ReleaseResources() override;

    // Selects a state; its nodes live in that slot of the cells' holders.
    void Select(uint8_t which);
    uint8_t GetSelector() const { return FSelector; }
    TPRStar* Current() const { return FCurrent; }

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
    // Frees every node of the current state, detaching the valid ones from their cells.
    void ReleaseNodes();
    // The largest step cost of the last path built.
    float GetMaxCout() const { return FMaxCout; }

protected:
    TAStarNode* NodeOf(TPathControlerCase* cell);
    static void ReadCentre(TAStarNode* node);
    float Heuristic(const TAStarNode* node) const;
    void OpenNode(TAStarNode* node);
    TAStarNode* PopOpen();
    // The evaluator's answer for the node's cell in this slice.
    void Evaluate(TAStarNode* node);
    void Expand(TAStarNode* node);
    int Step(int32_t budget, int32_t& expansions);
    // Nil when a node on the chain was invalid.
    TPathControlerWayPath* BuildPath();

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

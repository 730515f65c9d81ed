#pragma once
// Incremental A* over path cells: a search is started, then advanced by slices of at most N
// node expansions, so that many searches share the game's turns. One graph holds two
// independent states: the background one that the path controller advances slice by slice,
// and the immediate one that runs a whole search at once without disturbing it.

#include <cstdint>
#include <vector>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalObject.h"

class TPathControlerCase;
class TPathControlerCaseEvaluator;
class TPathControlerWayPath;
class TKillableXalObject;
class TKillableList_OneKillableXalObject;

// One cell's record in one search state.
class TAStarNode : public TSuperXalObject {
    XAL_CLASS(TAStarNode, TSuperXalObject)
    XAL_CELL_ALLOCATED(TAStarNode, TCellPages::Page4K)
public:
    enum : uint8_t { kNew = 0, kOpen = 1, kClosed = 2 };
    TPathControlerCase* Cell = nullptr;
    // Cleared when the cell is destroyed during the search.
    bool Valid = true;
    uint8_t State = kNew;
    TAStarNode* Parent = nullptr;
    float G = 0;
    float H = 0;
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

    std::vector<TAStarNode*> Nodes;
    uint8_t Status = kIdle;
    TASHeap* Open = nullptr;
    TAStarNode* Start = nullptr;
    TAStarNode* Goal = nullptr;
    TAStarNode* Cursor = nullptr;
    TAStarNode* Target = nullptr;
    float TargetX = 0, TargetY = 0;
    // Expansions of the slices that ran out of budget.
    int32_t Expansions = 0;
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
    float Heuristic(const TAStarNode* node) const;
    void OpenNode(TAStarNode* node);
    TAStarNode* PopOpen();
    void Expand(TAStarNode* node);
    int Step(int32_t budget, int32_t& expansions);
    // Nil when a node on the chain was invalid (the path is then freed).
    TPathControlerWayPath* BuildPath();

    float FMaxCout = 0;
};

// The game's graph: way paths of the game's class; Search runs the immediate search for a unit.
class TXalStarGraphKardun : public TAStar {
    XAL_CLASS(TXalStarGraphKardun, TAStar)
public:
    TPathControlerWayPath* CreateWayPath() override;
    bool Search(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget, TPathControlerWayPath*& path,
                TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit) override;
};

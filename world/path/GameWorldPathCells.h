#pragma once
// The world floor's path cells: one per world case, split on demand into 5 × 5 small cells
// where moving units share a case, and merged back by a background task once nobody has used
// them for a while; the spiral walks over cases and floor cells, and the free-position search
// built on them.

#include <cstdint>

#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/services/Task.h"
#include "world/path/GameWorldPathCellsLayer.h"
#include "world/path/PathContext.h"
#include "world/path/PathControlerCase.h"

class TGameWorldCase;
class TKillableList;
class TPathControlerCaseGameWorldExpanded;
class TPlancherGameWorld;
class TXalSort;

class TPathControlerCaseGameWorld : public TPathControlerCaseGeneral {
    XAL_CLASS(TPathControlerCaseGameWorld, TPathControlerCaseGeneral)
public:
    using TPathControlerCaseGeneral::TPathControlerCaseGeneral;
    static TPathControlerCaseGameWorld* CreateAt(TPathControlerCaseTopology* topology, TGameWorldCase* worldCase);

    TPlancher* GetPlancher() const override;
    int32_t GetCaseX() const override;
    int32_t GetCaseY() const override;
    float GetCentreX() const override;
    float GetCentreY() const override;
    float GetTaille() const override;
    bool IsSimpleCase() const override { return !IsExpanded() && !IsPetiteCase(); }

    // Grid neighbours (X − 1, Y + 1, X + 1, Y − 1 sides, then the diagonals), then extra links.
    int GetNbVoisins(TPathControlerCaseEvaluator* evaluator) override;
    TPathControlerCase* GetVoisin(int index, TPathControlerCaseEvaluator* evaluator) override;
    int CollectVoisins(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out, int capacity) override;
    // Mode 1: the centre of the small cell under the point; otherwise the cell's own centre.
    void GetPetiteCaseAt(const TD3DVector& point, int mode, TD3DVector& out) override;
    bool IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                   TPathControlerCaseEvaluator* evaluator) override;
    bool CanBeExpanded(TKillableXalObject* unit) override;
    bool NeedsExpansion(TKillableXalObject* unit) override;
    void Expand() override;

    // 0 at the grid border, 5 when the neighbour on that side is expanded, else 1.
    virtual int GetNbVoisinsXMinus();
    virtual int GetNbVoisinsXPlus();
    virtual int GetNbVoisinsYMinus();
    virtual int GetNbVoisinsYPlus();
    // 1 when the evaluator allows diagonals and the diagonal cell exists and is not expanded.
    virtual int HasDiagonalXMinusYMinus(TPathControlerCaseEvaluator* evaluator);
    virtual int HasDiagonalXPlusYMinus(TPathControlerCaseEvaluator* evaluator);
    virtual int HasDiagonalXMinusYPlus(TPathControlerCaseEvaluator* evaluator);
    virtual int HasDiagonalXPlusYPlus(TPathControlerCaseEvaluator* evaluator);
    // The neighbouring world cell, or its i-th small cell along the shared edge when expanded.
    virtual TPathControlerCase* GetVoisinXMinus(int i);
    virtual TPathControlerCase* GetVoisinXPlus(int i);
    virtual TPathControlerCase* GetVoisinYMinus(int i);
    virtual TPathControlerCase* GetVoisinYPlus(int i);
    virtual TPathControlerCase* GetDiagonalXMinusYMinus();
    virtual TPathControlerCase* GetDiagonalXPlusYMinus();
    virtual TPathControlerCase* GetDiagonalXMinusYPlus();
    virtual TPathControlerCase* GetDiagonalXPlusYPlus();

    TGameWorldCase* GetWorldCase() const { return FCase; }

protected:
    // The world floor's cell at (cx + dx, cy + dy); nil outside the grid.
    TPathControlerCase* WorldCellAt(int32_t dx, int32_t dy) const;
    int SideCount(int32_t dx, int32_t dy) const;
    // The grid neighbours of this cell, before its extra links, in their order (kMaxGridNeighbours
    // at most).
    static constexpr int kMaxGridNeighbours = 24;
    virtual int CollectGridNeighbours(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out);
    // The same through the context's one-cell cache.
    const TPathContext::TNeighbourCache& GridNeighbours(TPathControlerCaseEvaluator* evaluator);

    // The case and its place (FCaseRow, FCaseColumn), kept beside it: the cell answers its
    // centre without reading the case.
    void SetWorldCase(TGameWorldCase* worldCase);
    TGameWorldCase* FCase = nullptr;
};

class TPathControlerCaseGameWorldPetite;

class TPathControlerCaseGameWorldExpanded : public TPathControlerCaseGameWorld {
    XAL_CLASS(TPathControlerCaseGameWorldExpanded, TPathControlerCaseGameWorld)
public:
    using TPathControlerCaseGameWorld::TPathControlerCaseGameWorld;
    // Small cells typed from the terrain; sea beyond the arena radius. The reducer takes it.
    static TPathControlerCaseGameWorldExpanded* CreateFrom(TPathControlerCaseTopology* topology,
                                                           TGameWorldCase* worldCase, TPathControlerCaseMacro* macro);
    void OnKill() override;
    void ReleaseResources() override;

    bool IsExpanded() const override { return true; }
    bool IsPassableExpanded(TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit) override;
    void MarkUsed() override;
    void Reduce() override;
    TPathControlerCase* GetPetiteCase(int x, int y) const override;

    // The small cell under a point given relative to the case's corner (clamped into 0..4).
    TPathControlerCaseGameWorldPetite* GetPetiteCaseAtPoint(float u, float v) const;
    static constexpr int GetPetiteCaseCount() { return 5; }
    // The game time minus 2 s is past its last use, it was not expanded at build, and none of
    // its small cells is occupied.
    bool CanBeReduced() const;

    double LastUse = 0;
    bool ExpandedAtBuild = false;

private:
    void KillSmallCells();
    TPathControlerCaseGameWorldPetite* FSmall[25] = {};
};

class TPathControlerCaseGameWorldPetite : public TPathControlerCaseGameWorld {
    XAL_CLASS(TPathControlerCaseGameWorldPetite, TPathControlerCaseGameWorld)
public:
    using TPathControlerCaseGameWorld::TPathControlerCaseGameWorld;
    static TPathControlerCaseGameWorldPetite* CreateIn(TPathControlerCaseTopology* topology,
                                                       TPathControlerCaseGameWorldExpanded* expanded, int x, int y);

    bool IsPetiteCase() const override { return true; }
    float GetTaille() const override;
    float GetCentreX() const override;
    float GetCentreY() const override;
    void MarkUsed() override;
    bool IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                   TPathControlerCaseEvaluator* evaluator) override;
    bool CanBeExpanded(TKillableXalObject* unit) override { (void)unit; return false; }
    bool NeedsExpansion(TKillableXalObject* unit) override { (void)unit; return false; }
    void Expand() override {}

    TPathControlerCaseGameWorldExpanded* GetExpanded() const { return FExpanded; }
    int GetPetiteX() const { return FX; }
    int GetPetiteY() const { return FY; }

protected:
    // Four sides only: never a diagonal out of a small cell.
    int CollectGridNeighbours(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out) override;

private:
    // Side s (0: X − 1, 1: Y + 1, 2: X + 1, 3: Y − 1).
    TPathControlerCase* Side(int s) const;

    TPathControlerCaseGameWorldExpanded* FExpanded = nullptr;
    int16_t FX = 0, FY = 0;
};

// Merges expanded cells back, spreading its checks so that each is examined about every 5 s.
class TTaskReducePathControlerCaseExpanded : public TTask {
    XAL_CLASS(TTaskReducePathControlerCaseExpanded, TTask)
public:
    TTaskReducePathControlerCaseExpanded() = default;
    explicit TTaskReducePathControlerCaseExpanded(IITaskLayer* layer) : TTask(layer, nullptr) {}
    // Becomes the global reducer.
    void AfterConstruction() override;
    void ReleaseResources() override;
    void OnKill() override;
    void Execute() override;
    static TTaskReducePathControlerCaseExpanded* Global();

    void Add(TPathControlerCaseGameWorldExpanded* cell);
    // One run's work, with the previous turn's duration in seconds.
    void Run(double previousTurnSeconds);
    int CurrentCount() const;
    int NextCount() const;
    // The cells the runs will examine, in their order: the current list, then the next one.
    std::vector<TPathControlerCaseGameWorldExpanded*> GetCells(bool next) const;
    // A saved game's lists: the cells given, in that order; a cell of neither stays to be
    // examined after them.
    void RestoreLists(const std::vector<TPathControlerCaseGameWorldExpanded*>& current,
                      const std::vector<TPathControlerCaseGameWorldExpanded*>& next);

private:
    void Leave();
    TKillableList* FCurrent = nullptr;
    TKillableList* FNext = nullptr;
};

// World cases around a point, ring by ring, each ring nearest first.
class TSpiraleGameWorld : public TSuperXalObject {
    XAL_CLASS(TSpiraleGameWorld, TSuperXalObject)
public:
    TSpiraleGameWorld();
    void ReleaseResources() override;
    static TSpiraleGameWorld* CreateAt(const TD3DVector& point, int32_t maxRing);

    void Restart();
    void Next();
    bool IsFinished() const;
    // Nil outside the grid.
    TGameWorldCase* GetCase() const;
    int32_t GetDX() const { return FDX; }
    int32_t GetDY() const { return FDY; }

private:
    void BuildRing(int32_t r);

    int32_t FMaxRing = 0;
    int32_t FRing = 0;
    TXalSort* FSort = nullptr;
    int32_t FDX = 0, FDY = 0;
    TD3DVector FCentre{};
    int32_t FCX = 0, FCY = 0;
};

// The same walk over the path cells of one floor.
class TSpiralePlancher : public TSuperXalObject {
    XAL_CLASS(TSpiralePlancher, TSuperXalObject)
public:
    TSpiralePlancher();
    void ReleaseResources() override;
    static TSpiralePlancher* CreateAt(const TD3DVector& point, int32_t maxRing, TPlancher* floor);

    void Restart();
    void Next();
    bool IsFinished() const;
    TPathControlerCase* GetCase() const;

private:
    void BuildRing(int32_t r);

    TPlancher* FPlancher = nullptr;
    int32_t FMaxRing = 0;
    int32_t FRing = 0;
    TXalSort* FSort = nullptr;
    int32_t FDX = 0, FDY = 0;
    TD3DVector FCentre{};
    int32_t FCX = 0, FCY = 0;
};

// The free-position search.
class THelperSpiraleGameWorld : public TSuperXalObject {
    XAL_CLASS(THelperSpiraleGameWorld, TSuperXalObject)
public:
    // A path cell the evaluator accepts for the unit (and not occupied when asked), nearest
    // the point ring by ring on its floor, then on the world floor; nil when none.
    TPathControlerCase* FindFreeCase(const TD3DVector& point, TPlancher* floor, bool avoidOccupied,
                                     TKillableXalObject* unit, TPathControlerCaseEvaluator* evaluator);
    // The point itself when its cell is free, else the free cell's centre on its floor. False,
    // with the point brought onto the floor, when no cell is free anywhere.
    bool FindFreePosition(const TD3DVector& point, TPlancher* floor, bool avoidOccupied, TKillableXalObject* unit,
                          TPlancher*& outFloor, TD3DVector& outPoint, TPathControlerCaseEvaluator* evaluator);
};

// Makes the path layer the game world's (idempotent).
void RegisterGameWorldPathCells();

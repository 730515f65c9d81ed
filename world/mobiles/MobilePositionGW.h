#pragma once
// Positions on the world grid: each knows the world case it stands in, and its service grids
// file it in the world's cases and blocks (where the enemy scanners and the visibility look).

#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"

class TGameWorld;
class TGameWorldCase;
class TGameWorldCaseBalise;

// A position's floor; clearing it tells the position (and its sons) that the floor changed.
class TPlancherOptimContainer_ForMobilePosition : public TPlancherOptimContainer {
    XAL_CLASS(TPlancherOptimContainer_ForMobilePosition, TPlancherOptimContainer)
public:
    void Clear() override;
    TMobilePosition* Position = nullptr;
};

class TMobilePositionGW : public TMobilePosition {
    XAL_CLASS(TMobilePositionGW, TMobilePosition)
public:
    // Looks the case up again only when the position has left the current one.
    virtual void UpdateWorldCase();
    // The world floor.
    TPlancher* GetInitialPlancher() override;
    // The world case first, then the service grids.
    void AfterCreate() override;
    // The world case first, then the refiling.
    void OnMoved() override;
    // In view, not hidden, and the unit (if any) shown to the local player.
    bool IsVisibleFromManager(bool answer) override;

    TGameWorldCase* GetWorldCase() const;
    // Row and column of the current world case; -1 without one.
    static int32_t GetPositionCellX(const TMobilePositionGW* position);
    static int32_t GetPositionCellY(const TMobilePositionGW* position);

protected:
    TGameWorldCase* FWorldCase = nullptr;
    // The world the case belongs to: a case of a world since released is never read.
    TGameWorld* FWorldOfCase = nullptr;
};

// A service grid with a node whose data is itself, to be filed in a case's or a block's list.
class TServiceGridWithNode : public TServiceGrid {
    XAL_CLASS(TServiceGridWithNode, TServiceGrid)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TXalListNode* GetNode() const { return FNode; }

protected:
    // Leaves the cell it is filed in, then files itself in `cell` (nil: nowhere).
    void FileIn(TGameWorldCaseBalise* cell);
    TXalListNode* FNode = nullptr;
    TGameWorldCaseBalise* FCell = nullptr;
};

// Files its position in its world case.
class TServiceGridGW : public TServiceGridWithNode {
    XAL_CLASS(TServiceGridGW, TServiceGridWithNode)
public:
    void Update() override;
    virtual void OnCellChanged() {}
    TGameWorldCaseBalise* GetFiledCase() const { return FCell; }
};

// Files its position in its 4 × 4 block, for the enemy scanners.
class TServiceGridScanner : public TServiceGridWithNode {
    XAL_CLASS(TServiceGridScanner, TServiceGridWithNode)
public:
    void Update() override;
    TGameWorldCaseBalise* GetFiledBlock() const { return FCell; }
};

// A change of case makes the position recompute its visibility.
class TServiceGridGWforVisibility : public TServiceGridGW {
    XAL_CLASS(TServiceGridGWforVisibility, TServiceGridGW)
public:
    void OnCellChanged() override;
};

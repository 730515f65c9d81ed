#pragma once
// Cells of the floor-at-point lookup: one per world case that a placed floor overlaps, listing
// those floors. A cell goes when its last floor leaves it.

#include <cstdint>

#include "foundation/containers/FormationListBase.h"
#include "foundation/object/KillableXalObject.h"

class TPlancher;
class TQuadTreeHead;
class TCaseXYWithKillableList;

class TCaseXY : public TKillableSuperXalObject {
    XAL_CLASS(TCaseXY, TKillableSuperXalObject)
public:
    // Sets the cell's place; subclasses make what they hold.
    virtual void CreateAt(int32_t x, int32_t y) {
        X = x;
        Y = y;
    }
    int32_t X = 0;
    int32_t Y = 0;
};

// Tells its cell after a member left it.
class TKillableListForCaseXYWithKillableList : public TKillableList {
    XAL_CLASS(TKillableListForCaseXYWithKillableList, TKillableList)
public:
    void OnRemove(TKillableXalObject* member) override;
    TCaseXYWithKillableList* Cell = nullptr;
};

class TCaseXYWithKillableList : public TCaseXY {
    XAL_CLASS(TCaseXYWithKillableList, TCaseXY)
public:
    void CreateAt(int32_t x, int32_t y) override;
    TKillableList* GetList() const { return FList; }
    // After a member left the list.
    virtual void OnMemberLeft() {}
    // The list goes with the cell's memory, not at its kill: the kill may come from inside the
    // list's own removal notification.
    void ReleaseResources() override;

protected:
    TKillableListForCaseXYWithKillableList* FList = nullptr;
};

class TCaseXYForPlancherQuadTree : public TCaseXYWithKillableList {
    XAL_CLASS(TCaseXYForPlancherQuadTree, TCaseXYWithKillableList)
public:
    // Files the floor first in the cell's list (the most recent wins ties).
    void AddPlancher(TPlancher* floor);
    // The last floor gone: out of the floor quadtree, then killed.
    void OnMemberLeft() override;

    // The cell at world case (x, y), made and filed in the floor quadtree when missing; nil
    // outside the tree.
    static TCaseXYForPlancherQuadTree* Ensure(int32_t x, int32_t y);
    // The cell at world case (x, y), nil when none.
    static TCaseXYForPlancherQuadTree* Find(int32_t x, int32_t y);
};

// The floor quadtree: 256 × 256 cells of 680 units, made on first use.
TQuadTreeHead* GetPlancherQuadTree();

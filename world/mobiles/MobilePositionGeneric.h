#pragma once
// The positions of fighting units, and the fog of war's side of them: a unit of a camp files its
// position in its world case so that a change in the local camp's vision of that case refreshes
// whether the unit is shown.

#include <cstdint>

#include "world/mobiles/MobilePositionGW.h"
#include "world/quadtree/QuadTree.h"

class TMobilePositionGeneric : public TMobilePositionGW {
    XAL_CLASS(TMobilePositionGeneric, TMobilePositionGW)
public:
    // A rotation about the vertical toward the horizontal heading (no tilt), the position as translation.
    void ComputeMatrix(TD3DMatrix& out) override;
    // A dead unit is hidden at once rather than at the next case change.
    void OnUnitBaliseKilled() override;
};

class TMobilePositionGenericFOW : public TMobilePositionGeneric {
    XAL_CLASS(TMobilePositionGenericFOW, TMobilePositionGeneric)
public:
    void CreateServiceGrids() override;
    // Only a unit with a camp takes part in the fog of war.
    void CreateVisibilityGrid();
    // Looked up among the service grids, which the position owns and frees: nil without one.
    TServiceGridGWforVisibility* GetVisibilityGrid() const;
};

// On the local camp's vision quadtree: a case entering or leaving the vision re-evaluates the
// units filed in it.
class TFogOfWarQuadTreeEventHandler : public TQuadTreeEventHandler {
    XAL_CLASS(TFogOfWarQuadTreeEventHandler, TQuadTreeEventHandler)
public:
    void OnCellCreated(int32_t row, int32_t column) override { UpdateCase(row, column); }
    void OnCellRemoved(int32_t row, int32_t column) override { UpdateCase(row, column); }
    // Every position filed in that case of the current world updates its visibility; a case
    // outside the world does nothing.
    static void UpdateCase(int32_t row, int32_t column);
};

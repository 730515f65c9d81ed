#pragma once
// The path cells as the game world sees them.

#include "world/grid/GameWorldPathCells.h"

// What the game world asks of the path cells: its cells built, bound to the macro graph,
// trimmed to the arena; the one instance lives in the path context.
class TGameWorldPathCellsLayer : public IIGameWorldPathCells {
public:
    void SetCaseSize(float size) override;
    void BuildPathCases(TGameWorld& world) override;
    void BindMacroBlockGraph(TGameWorld& world) override;
    void CreateMacroBlockCache(TGameWorld& world) override;
    void ApplyArenaRadius(TGameWorld& world) override;
    TPathControlerCase* CellAtOffset(TPathControlerCase* cell, float offsetX, float offsetY) override;
    void KillPathCase(TPathControlerCase* cell) override;
};


#pragma once
// What the game world asks of the path-cell layer. That layer makes the world's path cells (one
// per world case, some expanded into 5 × 5 small cells) and registers an implementation in the
// world context; without one the world has no path cells and these steps do nothing.

#include <cstdint>

class TGameWorld;
class TPathControlerCase;

class IIGameWorldPathCells {
public:
    virtual ~IIGameWorldPathCells() = default;
    // The side of a world case, told once per world.
    virtual void SetCaseSize(float size) = 0;
    // One path cell per world case, stored in the world floor with SetCase (TGameWorld helps
    // with PathTopologyNameOf and IsExpandedAtBuild).
    virtual void BuildPathCases(TGameWorld& world) = 0;
    // The map's macro-block graph bound to the path cells, then a new macro-block path cache.
    virtual void BindMacroBlockGraph(TGameWorld& world) = 0;
    virtual void CreateMacroBlockCache(TGameWorld& world) = 0;
    // Cells beyond the arena radius become sea (TGameWorld helps with IsBeyondArenaRadius and
    // IsCornerPocket).
    virtual void ApplyArenaRadius(TGameWorld& world) = 0;
    // The cell under a point (offsetX, offsetY) inside the world case of `cell`: the small cell of
    // an expanded cell, else `cell` itself.
    virtual TPathControlerCase* CellAtOffset(TPathControlerCase* cell, float offsetX, float offsetY) = 0;
    // A cell the world floor still holds when it goes.
    virtual void KillPathCase(TPathControlerCase* cell) = 0;
};

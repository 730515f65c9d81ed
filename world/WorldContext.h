#pragma once
// The shared state of the game world, its floors, mobiles, orders and path finding, in one place.

// World grid group.
class TGameWorld;
class TPlancherGameWorld;
class TQuadTreeHead;
class TXalList;
class IIGameWorldPathCells;
// Path finding: cells, evaluators, searches and the path controller.
#include "world/path/PathContext.h"

struct TWorldContext {
    TWorldContext();
    ~TWorldContext();

    // World grid group. The game world of the map being played (one at a time) and its floor;
    // both set by the world's construction and cleared by its release.
    TGameWorld* GameWorld = nullptr;
    TPlancherGameWorld* WorldFloor = nullptr;
    // Every floor alive (nodes whose data is the floor), made on first use.
    TXalList* PlancherList = nullptr;
    // The floor cells of the floor-at-point lookup (680 units each), made on first use.
    TQuadTreeHead* PlancherQuadTree = nullptr;
    // The path-cell layer as the game world sees it: it builds the world's path cells and
    // answers for them. Set by that layer (not owned); nil while there is none.
    IIGameWorldPathCells* PathCells = nullptr;
    // Path finding.
    TPathContext Path;
};

TWorldContext& WorldContext();

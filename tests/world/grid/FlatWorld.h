#pragma once
// A flat world (8 × 8 cases at height 600 unless told) over a sea at 500, its grids, cells and
// path cells built: the ground the floor, occupation, lift and passage tests and the benchmarks
// stand units on. `map` receives the world's map description, which the caller frees after the
// world.
#include "foundation/object/SuperXalObject.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"

// The map description alone, for a caller that builds the world's stages itself.
inline TMapInfo* CreateFlatTestMap(int32_t cases = 8, float ground = 600) {
    TMapInfo* map = XalNew<TMapInfo>();
    auto* c = XalNew<THighFieldCaracConstant>();
    c->Width = c->Height = cases + 1;
    c->Value = ground;
    map->HighField = c;
    map->NbCaseX = map->NbCaseY = cases;
    map->HauteurMer = 500;
    map->DifferenceAltitudePourPenteFaible = 50;
    map->DifferenceAltitudePourPenteForte = 200;
    return map;
}

inline TGameWorld* CreateFlatTestWorld(TMapInfo*& map, int32_t cases = 8, float ground = 600) {
    map = CreateFlatTestMap(cases, ground);
    TGameWorld* world = TGameWorld::Create(map);
    world->BuildGrids();
    world->BuildCases();
    world->BuildPathCases();
    return world;
}

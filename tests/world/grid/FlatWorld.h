#pragma once
// A flat 8 × 8 world at height 600 over a sea at 500, its grids, cells and path cells built:
// the ground the floor, occupation, lift and passage tests stand their units on. `map` receives
// the world's map description, which the caller frees after the world.
#include "foundation/object/SuperXalObject.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"

inline TGameWorld* CreateFlatTestWorld(TMapInfo*& map) {
    map = XalNew<TMapInfo>();
    auto* c = XalNew<THighFieldCaracConstant>();
    c->Width = c->Height = 9;
    c->Value = 600;
    map->HighField = c;
    map->NbCaseX = map->NbCaseY = 8;
    map->HauteurMer = 500;
    map->DifferenceAltitudePourPenteFaible = 50;
    map->DifferenceAltitudePourPenteForte = 200;
    TGameWorld* world = TGameWorld::Create(map);
    world->BuildGrids();
    world->BuildCases();
    world->BuildPathCases();
    return world;
}

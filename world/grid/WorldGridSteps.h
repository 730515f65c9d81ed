#pragma once
// The start-up steps of the world grid: the game world of the map being played.

class TModuleStepRegistry;
class TXalCluster;
class TGameWorld;

void RegisterWorldGridSteps(TModuleStepRegistry& steps);

// The game world from the database's "CarteInfo/MapInfo", through its four preparation steps;
// a world left from an earlier map goes first. EXalReadError when the map has no such object or
// its description cannot make a world.
TGameWorld* BuildGameWorldFromMapInfo();

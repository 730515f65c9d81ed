#pragma once
// What the effects ask of the units, the interface and the view that only the game can join:
// a unit's troop, the 2D interface scene's position, and the ambient creatures' world, view and
// units.

class TAmbientCreatureServices;
class TMobile;
class TSuperXalObject;
class TunitBalise;

// The warrior's troop is its group list: the units it goes with. Each is added once; a unit
// that is no warrior has none.
void AddWarriorToTroop(TunitBalise* unit, TunitBalise* warrior);
// The interface scene's 2D position, under which its pictures stand; nil for anything else.
TMobile* InterfaceScene2DPosition(TSuperXalObject* scene);
// The ambient creatures' answers from the main camera, the pick and the units.
TAmbientCreatureServices& GameAmbientCreatureServices();

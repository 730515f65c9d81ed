#pragma once
// The animated model of a unit and the machine its graphic characteristics call for.

class TMobileSonAnimLod3DWithStateMachine;
class TSuperXalObject;
class TunitBalise;

// The crawler, walking flyer, flyer, flying shooter or actionable machine for those exact
// characteristics' classes (FlyerMachineForCarac), else a walker shooter for
// `TGraphicCarac3DWalkerTireur` characteristics (and their kinds), a walking transport for
// `TGraphicCarac3DTransportWalker`, a walker for `TGraphicCarac3DMobile`, a roller for
// `TGraphicCarac3DVol`, made on a new model son of the unit's position (a fighting unit's
// position only) that starts on the placeholder mesh: the rest animation gives it its own. The
// model owns the machine; the unit is bound to the machine, its machines start, and the model
// shows the unit: its box joins the scene's visibility, it is named when the carac asks, and
// the carac's own auto-build list hangs on it. Nil, with nothing made, for other
// characteristics or a unit without such a position.
TMobileSonAnimLod3DWithStateMachine* CreateWarriorAnimatedModel(TunitBalise* unit, TSuperXalObject* carac);

// The same for buildings: a drop zone for `TGraphicCarac3DDropZone` characteristics, an altar for
// `TGraphicCarac3DAltar`; nil, with nothing made, for others.
TMobileSonAnimLod3DWithStateMachine* CreateBuildingAnimatedModel(TunitBalise* unit, TSuperXalObject* carac);

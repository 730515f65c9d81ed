#pragma once
// devicecheck's trails scene: a lantern bearer walks a curve over a ground lit by the point
// light its light carac builds (the ground's vertex colours computed from that light), and
// the trail its carac builds under it leaves a fading ribbon along the way. The trail's strip
// is copied into its object to render as the game's drawer does. Prints what it drew.

class TXalDirectX8Init;

// 0 when the frame was drawn.
int DrawTrailsScene(TXalDirectX8Init* init, bool stats);

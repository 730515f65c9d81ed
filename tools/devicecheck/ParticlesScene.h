#pragma once
// devicecheck's particles scene: the demo particle effects (Particules.qdl) launched on units of
// a small world and run for a few simulated seconds (smoke rising as screen sprites, a burst of
// sparks as thick lines, a trail laid on the ground behind a unit moving in a circle), then one
// frame drawn by the particle sons' drawers through their layers. Prints what it drew.

class TXalDirectX8Init;

// 0 when the frame was drawn.
int DrawParticlesScene(TXalDirectX8Init* init, bool stats);

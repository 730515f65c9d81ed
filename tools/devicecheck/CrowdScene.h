#pragma once
// devicecheck's crowd scene: the demo crowd (Foule.qdl) seated around the demo arena's rim,
// run for a few simulated seconds with its mood between calm and cheering, then one frame of
// the stands seen from the arena floor, drawn by the particle son through its layer. Prints
// what it drew.

class TXalDirectX8Init;

// 0 when the frame was drawn.
int DrawCrowdScene(TXalDirectX8Init* init, bool stats);

#pragma once
// devicecheck's decals scene: screen decals whose texture is animated over the frames of one
// grouped picture, each decal at its own phase, scale and tint, a star of thick lines, and the
// same frames lying on the ground under a perspective camera (one decal cut into cells), all
// written by the decal quad writer into shared objects to render and drawn by their layers.
// Prints what it wrote and drew.

class TXalDirectX8Init;

// 0 when the frame was drawn.
int DrawDecalsScene(TXalDirectX8Init* init, bool stats);

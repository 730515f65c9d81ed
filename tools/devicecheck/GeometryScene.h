#pragma once
// devicecheck's geometry scene: a chequered grid from a static buffer made resident through the
// buffer managers, and a square cut out of it by the quicker clipper, drawn in another colour
// through the dynamic buffers. Prints the managers' figures.

class TXalDirectX8Init;

// 0 when the frame was drawn.
int DrawGeometryScene(TXalDirectX8Init* init);

#pragma once
// devicecheck's layers scene: about a thousand quads pushed through shared caches of objects
// to render, with a dozen textures under a dozen of the game's presets, drawn by a layer-set
// array's sorted draw.
// Prints the wrapper's counters.

class TXalDirectX8Init;

// 0 when the frame was drawn.
int DrawLayersScene(TXalDirectX8Init* init, bool stats);

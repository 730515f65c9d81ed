#pragma once
// The state of the 3D engine core library that outlives any one object: one context.

class TXalBitmapResizer;

struct TRenderCoreContext {
    // One per filter, by filter index (nil until made).
    TXalBitmapResizer* Resizers[7] = {};
};

TRenderCoreContext& RenderCoreContext();

#pragma once
// The 3D engine core's singletons, in one place: each is set by its own construction and
// cleared by its own release.

class TXalDirectX8Init;

struct TRenderCoreContext {
    TXalDirectX8Init* DirectX8Init = nullptr;
};

TRenderCoreContext& RenderCore();

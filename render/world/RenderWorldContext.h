#pragma once
// The shared state of the terrain and the visual effects drawn on the arena, in one place.

struct TRenderWorldContext {
    TRenderWorldContext();
    ~TRenderWorldContext();
};

TRenderWorldContext& RenderWorldContext();

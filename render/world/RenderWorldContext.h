#pragma once
// The shared state of the terrain and the visual effects drawn on the arena, in one place.

class TShadowmapMaker;

struct TRenderWorldContext {
    TRenderWorldContext();
    ~TRenderWorldContext();

    // Shading map and big textures: the one shading-map maker, made on first request.
    TShadowmapMaker* ShadowmapMaker = nullptr;
};

TRenderWorldContext& RenderWorldContext();

#pragma once
// The 3D scene and mesh library's shared state, in one place.

struct TRenderSceneContext {
    // Mesh source parses run so far (the parser is not reentrant: one at a time).
    int ASEParseCount = 0;
};

TRenderSceneContext& RenderScene();

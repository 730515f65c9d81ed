#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include "render/scene/meshcache/MeshCacheContext.h"

class SSLexTable;
class SSYaccTable;

struct TRenderSceneContext {
    // The mesh source grammar's tables, loaded by the first parse and shared by every later one
    // for the rest of the run.
    SSLexTable* ASELexTable = nullptr;
    SSYaccTable* ASEYaccTable = nullptr;
    // True while a mesh source is parsed: the parse is not reentrant.
    bool ASEParsing = false;
    // Mesh cache group: loaders, dictionaries and counters of the mesh cache.
    TMeshCacheContext MeshCache;
};

TRenderSceneContext& RenderScene();

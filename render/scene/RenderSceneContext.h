#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include <memory>

class SSLexTable;
class TDicoScale;
class TNormal3DEncodingHandler;
class SSYaccTable;

struct TRenderSceneContext {
    TRenderSceneContext();
    ~TRenderSceneContext();
    // The mesh source grammar's tables, loaded by the first parse and shared by every later one
    // for the rest of the run.
    SSLexTable* ASELexTable = nullptr;
    SSYaccTable* ASEYaccTable = nullptr;
    // True while a mesh source is parsed: the parse is not reentrant.
    bool ASEParsing = false;
    // The mesh scale table of the run, built once at start-up.
    TDicoScale* DicoScale = nullptr;
    // The unit vectors normals are encoded against, built once at start-up.
    std::unique_ptr<TNormal3DEncodingHandler> NormalEncoding;
};

TRenderSceneContext& RenderScene();

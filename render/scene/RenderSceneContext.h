#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include "render/scene/visibility/VisibilityState.h"

class SSLexTable;
class SSYaccTable;
class TSuperCameraNavigator;
// The arena scene's services.
class TXalCluster;
class TXalFileLoaderB16NonCarre;
class TXalFileLoaderBMPCarrelage;
class TXalVertexBufferPoolManager;
class TObjetARendreCacheMultiCalqueDico;
class TCalqueIMChooser;
class TModeleBoundingBox;
class TMesh_Vertex_MatrixTransformer;
class ZIDSunLight;
class TLightingFinder;
struct TBase3DObjects;

struct TRenderSceneContext {
    // The mesh source grammar's tables, loaded by the first parse and shared by every later one
    // for the rest of the run.
    SSLexTable* ASELexTable = nullptr;
    SSYaccTable* ASEYaccTable = nullptr;
    // True while a mesh source is parsed: the parse is not reentrant.
    bool ASEParsing = false;

    // Cameras: the one that last went to the device and the main one; a navigator leaves either
    // slot when released.
    TSuperCameraNavigator* CurrentCamera = nullptr;
    TSuperCameraNavigator* MainNavigator = nullptr;
    // Visibility and picking (box trees, proxies, rays).
    TVisibilityState Visibility;
    // The arena scene's services: the 3D base modules (classes of the game), what the 3D base
    // made and frees at shut-down, the loaders it declares, the per-layer caches, the current
    // layer chooser, the drawn boxes' default model and shared transformer, the sun and the
    // lighting finder (each nil until made).
    TXalCluster* DirectX8InitModule = nullptr;
    TXalCluster* Base3DModule = nullptr;
    TBase3DObjects* Base3DObjects = nullptr;
    TXalFileLoaderB16NonCarre* NonCarreLoader = nullptr;
    TXalFileLoaderBMPCarrelage* BMPCarrelageLoader = nullptr;
    TXalVertexBufferPoolManager* VertexBufferPoolManager = nullptr;
    TObjetARendreCacheMultiCalqueDico* CacheMultiCalqueDico = nullptr;
    TCalqueIMChooser* CurrentChooser = nullptr;
    TModeleBoundingBox* DefaultBoxModel = nullptr;
    TMesh_Vertex_MatrixTransformer* BoxTransformer = nullptr;
    ZIDSunLight* SunLight = nullptr;
    TLightingFinder* LightingFinder = nullptr;
};

TRenderSceneContext& RenderScene();

#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include <string>

#include "render/scene/visibility/VisibilityState.h"

class SSLexTable;
class SSYaccTable;
class TXalDico;
class TSuperXalObject;
class IIMeshLayerChooser;
class IIMeshDeviceLight;
class ZIDMeshForXFile_StatisticMaker;
class TGCForIIEntierForAlgorithme;
class TNewXalXFileRemoveDegenerateTrianglesMachine;
class TNewXalXFileRemoveDuplicateVerticesMachine;
class TNewXalXFileStripifierMachine;
class TSuperCameraNavigator;
class TCalqueIMContainerCommon;
class TSuperAviRecorder;
class TXalGraphicScene_3D;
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
class TXalGraphicScene_3D_PrincipaleTournament;

struct TRenderSceneContext {
    // The mesh source grammar's tables, loaded by the first parse and shared by every later one
    // for the rest of the run.
    SSLexTable* ASELexTable = nullptr;
    SSYaccTable* ASEYaccTable = nullptr;
    // True while a mesh source is parsed: the parse is not reentrant.
    bool ASEParsing = false;

    // ---- display mesh parts, meshes and their helpers ----
    // The used texture-coordinate rectangles by texture file, loaded once (nil until then), and
    // the entries it holds.
    TXalDico* TextureMinUVDico = nullptr;
    // The environment maps of the parts that want one (the arena scene sets them per world).
    std::string DiffuseEnvMap = "\\data\\IMTexture\\envmap\\SphereDiffuse.tga";
    std::string SpecularEnvMap = "\\data\\IMTexture\\envmap\\SphereSpecular.tga";
    // Which terminal layer a mesh command of a render state joins (nil: the level's first layer).
    IIMeshLayerChooser* MeshLayerChooser = nullptr;
    // The sun mesh commands light with when dynamic lighting is off (nil: none).
    IIMeshDeviceLight* SunLight = nullptr;
    // Singletons, made on first use and cleared by their own release.
    ZIDMeshForXFile_StatisticMaker* StatisticMaker = nullptr;
    TGCForIIEntierForAlgorithme* IndexBufferKeeper = nullptr;
    TNewXalXFileRemoveDegenerateTrianglesMachine* DegenerateMachine = nullptr;
    TNewXalXFileRemoveDuplicateVerticesMachine* DuplicateMachine = nullptr;
    TNewXalXFileStripifierMachine* StripifierMachine = nullptr;
    // Cameras: the one that last went to the device and the main one; a navigator leaves either
    // slot when released.
    TSuperCameraNavigator* CurrentCamera = nullptr;
    TSuperCameraNavigator* MainNavigator = nullptr;
    // The frame: the layer container that draws it, the video recorder that takes it, and the
    // main 3D scene (each set by its own construction, cleared by its own release).
    TCalqueIMContainerCommon* LayerContainer = nullptr;
    TSuperAviRecorder* AviRecorder = nullptr;
    TXalGraphicScene_3D* MainScene3D = nullptr;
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
    ZIDSunLight* Sun = nullptr;
    TLightingFinder* LightingFinder = nullptr;
    TXalGraphicScene_3D_PrincipaleTournament* MainArenaScene = nullptr;
};

TRenderSceneContext& RenderScene();

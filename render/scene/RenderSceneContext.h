#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include "render/scene/visibility/VisibilityState.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/RenderSceneImports.h"

class SSLexTable;
class TDicoScale;
class TNormal3DEncodingHandler;
class TXalXFile_DifferenceMaker;
class SSYaccTable;
class TSuperCameraNavigator;
class TXalDico;
class TSuperXalObject;
class IIMeshLayerChooser;
class IIMeshDeviceLight;
class ZIDMeshForXFile_StatisticMaker;
class TGCForIIEntierForAlgorithme;
class TNewXalXFileRemoveDegenerateTrianglesMachine;
class TNewXalXFileRemoveDuplicateVerticesMachine;
class TNewXalXFileStripifierMachine;
class TCalqueIMContainerCommon;
class TSuperAviRecorder;
class TXalGraphicScene_3D;
class IICameraEnvironment;
class TCameraNavigator;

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

class TBoxTreeNode;

struct TRenderSceneContext {
    TRenderSceneContext();
    ~TRenderSceneContext();
    // The mesh source grammar's tables, loaded by the first parse and shared by every later one
    // for the rest of the run.
    SSLexTable* ASELexTable = nullptr;
    SSYaccTable* ASEYaccTable = nullptr;
    // True while a mesh source is parsed: the parse is not reentrant.
    bool ASEParsing = false;
    // A box-tree proxy's deployment walk, its leaves and its stack, kept for the run: every
    // moving object deploys every turn (a deployment within one uses its own).
    std::vector<TBoxTreeNode*> DeployLeaves;
    std::vector<TBoxTreeNode*> DeployStack;
    bool Deploying = false;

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

    // ---- ASE meshes ----
    // The mesh scale table of the run, built once at start-up.
    TDicoScale* DicoScale = nullptr;
    // The unit vectors normals are encoded against, built once at start-up.
    std::unique_ptr<TNormal3DEncodingHandler> NormalEncoding;
    // The maker of animation frames' differences (nil until the 3D start-up makes it).
    TXalXFile_DifferenceMaker* DifferenceMaker = nullptr;
    // Bytes of frame packets held (part of the mesh memory), and display bytes decoded from
    // them ("M3D/RESSOURCES/DecompressedMeshSizeCounter").
    int64_t DifferencePacketBytes = 0;
    int64_t DecompressedMeshBytes = 0;

    // ---- the arena scene's services ----
    // The 3D base modules (classes of the game), what the 3D base made and frees at shut-down,
    // the loaders it declares, the per-layer caches, the current layer chooser, the drawn boxes'
    // default model and shared transformer, the sun, the lighting finder and the main arena
    // scene (each nil until made).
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
    // Moves whenever a client joins or leaves any node's light-volume list: the lighting
    // finder's copies of the leaves' lights hold while it stands still.
    uint64_t LightVolumeChanges = 0;
    TXalGraphicScene_3D_PrincipaleTournament* MainArenaScene = nullptr;

    // ---- cameras and their input (movers) ----
    // What this library asks of the libraries above (filled by the program; RenderSceneImports()).
    TRenderSceneImports Imports;
    // The game's camera navigator while one exists.
    TCameraNavigator* CameraNavigator = nullptr;
    // Loaders, dictionaries and counters of the mesh cache.
    TMeshCacheContext MeshCache;
};

TRenderSceneContext& RenderScene();

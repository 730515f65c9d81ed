#pragma once
// The 3D scene and mesh library's shared state, in one place.

#include <cstdint>
#include <memory>
#include <string>
#include "render/scene/meshcache/MeshCacheContext.h"

class SSLexTable;
class TDicoScale;
class TNormal3DEncodingHandler;
class TXalXFile_DifferenceMaker;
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

struct TRenderSceneContext {
    TRenderSceneContext();
    ~TRenderSceneContext();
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
    // Mesh cache group: loaders, dictionaries and counters of the mesh cache.
    TMeshCacheContext MeshCache;
};

TRenderSceneContext& RenderScene();

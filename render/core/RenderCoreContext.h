#pragma once
// The 3D engine core's singletons and shared state, in one place: each singleton is set by its
// own construction and cleared by its own release.

#include <cstdint>
#include <memory>

#include "render/core/NewDirectXForm.h"

class TXalDirectX8Init;
class TD3DEngine_Option;
class TXalD3DDeviceEncapsulor;
class TTypeCarteVideo;
class IIVideoCardSubModes;
class TXalBitmapResizer;
struct TSurfaceFactoryTable;
class TSuperMacNewXalD3DVertex;
class TXalTypeVertex;
class TVBVideoManagor;
class TIBVideoManagor;
class TXalFileLoaderB16;
class TTextureManagor;
class TDXSurfaceForTextureImDico;
class TTextureGrouperManager;
class TCompTextureGrouperHandler;
class TNotTextureGroupedAnalysor;
class TTSEncaps;
class TTextureSmall;
class TDisplayCritereDXSurfaceForTextureIM;
class TDisplayCritereIMMaterial;
class TMultiCalqueIMArray;
class TSubModeMegaGrouper;
class ZIDRenderStateSubModeHandler_Culling;
class ZIDRenderStateSubModeHandler;
class TXalD3DRenderStateUseSubModeDico;
class TXalD3DRenderStateUseSubMode;
class TObjetARendreCacheDico;
class TSimpleAccumulationCounter;

// The resource counters the developers' inspector reads ("M3D/RESSOURCES/<name>").
enum class TRessourceCounter : int32_t {
    MipMapSystemTextureTotalSize, MipMapSystemTextureObjectCounter, VideoTextureTotalSize, VideoTextureObjectCounter,
    Count
};

struct TRenderCoreContext {
    TXalDirectX8Init* DirectX8Init = nullptr;
    TD3DEngine_Option* EngineOption = nullptr;
    TXalD3DDeviceEncapsulor* Encapsulor = nullptr;
    TTypeCarteVideo* CardType = nullptr;
    // The render-state layer's handlers the card workarounds change (nil until it exists).
    IIVideoCardSubModes* CardSubModes = nullptr;
    // The device's window, made with the owner by the 3D device start-up.
    std::unique_ptr<TfmNewDirectXForm> DeviceForm;
    std::unique_ptr<TSurfaceFactoryTable> SurfaceFactories;
    // One bitmap resizer per filter, by filter index (nil until made).
    TXalBitmapResizer* Resizers[7] = {};
    // Geometry: the vertex classes and vertex types by kind, the buffer managers (nil until made).
    TSuperMacNewXalD3DVertex* VertexClasses[8] = {};
    TXalTypeVertex* VertexTypes[9] = {};
    TVBVideoManagor* VBManagor = nullptr;
    TIBVideoManagor* IBManagor = nullptr;
    // Bytes and live objects of the geometry buffers' system and video copies.
    struct {
        int64_t SystemVBBytes = 0, SystemIBBytes = 0, VideoVBBytes = 0, VideoIBBytes = 0;
        int32_t SystemVBObjects = 0, SystemIBObjects = 0, VideoVBObjects = 0, VideoIBObjects = 0;
    } GeometryCounters;
    // The texture cache loaders, one per kind (nil until made).
    TXalFileLoaderB16* TextureLoaders[5] = {};
    TTextureManagor* TextureManagor = nullptr;
    TDXSurfaceForTextureImDico* TextureDico = nullptr;
    TTextureGrouperManager* TextureGrouperManager = nullptr;
    TCompTextureGrouperHandler* TextureGrouperHandler = nullptr;
    TNotTextureGroupedAnalysor* NotGroupedAnalysor = nullptr;
    // The default small-texture holder (the whole rectangle) and small texture (256 x 256).
    TTSEncaps* DefaultTSEncaps = nullptr;
    TTextureSmall* DefaultTextureSmall = nullptr;
    // The texture criteria of stage 0 and 1 without texture.
    TDisplayCritereDXSurfaceForTextureIM* DefaultTextureCriteres[2] = {};
    // The criterion of objects drawn without material.
    TDisplayCritereIMMaterial* NoMaterialCritere = nullptr;
    // The last display pass stamp given (64 bits: it never wraps onto a stale stamp).
    int64_t DisplayPassCounter = 0;
    // The culling direction of the layer being drawn (read by the culling handler).
    int32_t SensCulling = 1;
    // The render-state grouper and the culling handler (nil until made).
    TSubModeMegaGrouper* SubModeGrouper = nullptr;
    ZIDRenderStateSubModeHandler_Culling* CullingHandler = nullptr;
    // The handler of each render-state family, by family (nil until made).
    ZIDRenderStateSubModeHandler* Families[18] = {};
    // The render-state presets by database name (nil until made).
    TXalD3DRenderStateUseSubModeDico* RenderStateDico = nullptr;
    // The game's presets by catalogue number less one (nil until made).
    TXalD3DRenderStateUseSubMode* GamePresets[69] = {};
    // The shared caches of objects to render (nil until made).
    TObjetARendreCacheDico* CacheDico = nullptr;
    // Frames drawn so far (the scenes count them): cached geometry is valid for one frame.
    int64_t DrawnFrames = 0;
    // The global layer-set array (nil when none).
    TMultiCalqueIMArray* GlobalLayerArray = nullptr;
    // The resource counters, by kind (nil until first used).
    TSimpleAccumulationCounter* RessourceCounters[size_t(TRessourceCounter::Count)] = {};
    // The last number given to a render target made without a name.
    int32_t RenderTargetAutoName = 0;
    ~TRenderCoreContext();
};

TRenderCoreContext& RenderCore();

// The counter, made and entered in the object database on first use.
TSimpleAccumulationCounter* RessourceCounter(TRessourceCounter which);
// Adds to the counter (making it when needed).
void CountRessource(TRessourceCounter which, int64_t amount);
void ReleaseRessourceCounters();

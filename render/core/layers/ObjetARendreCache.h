#pragma once
// Shared objects to render for geometry made anew every frame: drawing code pushes vertices
// and indices into the cache of its (class, layer, textures, material, render state), which
// draws them in one indexed call per container when the layer's sort reaches it.

#include <map>
#include <string>
#include <vector>

#include "render/core/geometry/IndexAndVertexArrayContainer.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/layers/CalqueIM.h"

class TXalTypeVertex;
class TTSEncaps;

class TObjetARendreCache : public TObjetARendre, public IIXalTriangleExportFilter, public IIDynamicGeometryDrawer {
    XAL_CLASS(TObjetARendreCache, TObjetARendre)
public:
    void Create(TCalqueIMTerminal* layer, TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                ZIDGroupRenderState* renderState) override;
    void ReleaseResources() override;
    void AfterCreate() override;

    virtual TXalTypeVertex* GetTypeVertex() = 0;
    TXalTypeVertex* GetExportVertexType() override { return GetTypeVertex(); }
    virtual uint32_t GetPrimitiveType() { return 4; }
    virtual void InitSharedIndices(int32_t maxIndices) { (void)maxIndices; SharedIndices = false; }
    virtual void BeginFrame();
    virtual void EndFrame();
    void DrawPrimitives() override;
    // A request beyond a container's capacity gets a container of its own size.
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override;
    void DrawDynamic(TXalTypeVertex* type, int32_t indexCount, int32_t firstIndex, int32_t vertexCount,
                     int32_t baseVertex) override;
    void Clear();
    void ClearAndHide();

    bool Collecting() const { return FCollecting; }
    int32_t ContainerCount() const { return FContainerCount; }
    TVirtualDrawer_Handler* RootDrawerHandler() const { return FRootDrawerHandler; }
    bool SharedIndices = false;
    std::vector<uint16_t> SharedIndexTable;
    int32_t Counter1 = 0, Counter2 = 0;
    int32_t NotedTurn = 0;

protected:
    void TakeContainer(int32_t vertexCount, int32_t indexCount);
    static void GiveBack(TIndexAndVertexArrayContainer* c);

    TXalTypeVertex* FTypeVertex = nullptr;
    uint32_t FPrimitiveType = 4;
    std::vector<TIndexAndVertexArrayContainer*> FCurrent, FSpare;
    TIndexAndVertexArrayContainer* FContainer = nullptr;
    int32_t FContainerCount = 0;
    bool FCollecting = false;
    TVirtualDrawer_Handler* FRootDrawerHandler = nullptr;
};

// In its layer while its last frame produced geometry.
class TObjetARendreWithoutRepere : public TObjetARendreCache {
    XAL_CLASS(TObjetARendreWithoutRepere, TObjetARendreCache)
public:
    void BeginFrame() override;
    void EndFrame() override;
    void DrawPrimitives() override;
    void (*OnBeginFrame)(TObjetARendreWithoutRepere* o, void* ctx) = nullptr;
    void* OnBeginFrameCtx = nullptr;
};

// Geometry valid for the frame it was collected in only.
class TObjetARendreWithoutRepere_MAJToutLesTour : public TObjetARendreCache {
    XAL_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour, TObjetARendreCache)
public:
    void BeginFrame() override;
    void EndFrame() override;
    void Execute() override;
    void DrawPrimitives() override;
    int64_t NotedFrame = 0;
};

// The shared caches by key; one per program.
class TObjetARendreCacheDico : public TSuperXalObject {
    XAL_CLASS(TObjetARendreCacheDico, TSuperXalObject)
public:
    using TFactory = TObjetARendreCache* (*)();
    TObjetARendreCacheDico();
    void ReleaseResources() override;
    // `make` builds an object of the wanted class; `cls` names it in the key.
    TObjetARendreCache* Get(TXalClassRef cls, TFactory make, TCalqueIMTerminal* layer, TDXSurfaceForTextureIm* texture,
                            ZIDMaterial* material, ZIDGroupRenderState* renderState);
    TObjetARendreCache* GetWithTexture1(TXalClassRef cls, TFactory make, TCalqueIMTerminal* layer,
                                        TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                                        ZIDGroupRenderState* renderState, TDXSurfaceForTextureIm* texture1);
    // The cache of a texture by name: every texture of one group shares the cache of the group's
    // bitmap. `group` gives the name's small-texture holder (nil when it is in no group).
    TObjetARendreCache* GetByTextureName(TXalClassRef cls, TFactory make, TCalqueIMTerminal* layer,
                                         const std::string& textureFile, ZIDMaterial* material,
                                         ZIDGroupRenderState* renderState, TTSEncaps*& group);
    // Forgets every entry of the object (its release calls it).
    void Forget(TObjetARendreCache* o);
    int32_t Count() const { return int32_t(FByKey.size()); }

private:
    std::map<std::string, TObjetARendreCache*> FByKey;
};

TObjetARendreCacheDico* ObjetARendreCacheDico();

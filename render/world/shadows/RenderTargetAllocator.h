#pragma once
// Render targets shared by many real-time shadows: each allocator divides its target into a
// square grid of blocks, one per requester, and draws each requester's mesh from the sun into
// its block. A block is redrawn only when its matrix or its animation frame changed, and only
// its rectangle is cleared; the grid shrinks only well below its side, so it does not flip.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "render/core/DirectXGraphicDependantObject.h"

class TDXSurfaceForTextureIM_RenderTarget;
class TDXSurfaceForTextureIm;
class TMultiCalqueIMArray;
class TPorteXalRepereXFile_Independant;
class TRealTimeShadowRequester;
class TShadowSceneBasicBlockAllocator;
class TXalXFile;

class TRenderTargetAllocator : public TDirectXGraphicDependantObject {
    XAL_CLASS(TRenderTargetAllocator, TDirectXGraphicDependantObject)
public:
    void ReleaseResources() override;
    virtual void Clear() {}
    virtual void Update() {}
    // References the target and the second texture; the layer array is the allocator's own.
    virtual void Create(TDXSurfaceForTextureIM_RenderTarget* target, const TD3DVector& light,
                        TMultiCalqueIMArray* layers, TDXSurfaceForTextureIm* secondTexture);

    TDXSurfaceForTextureIM_RenderTarget* GetRenderTarget() const { return FTarget; }
    TDXSurfaceForTextureIm* GetSecondTexture() const { return FSecondTexture; }
    TMultiCalqueIMArray* GetLayerArray() const { return FLayers; }
    TD3DVector GetLightDirection() const { return FLight; }
    void SetLightDirection(const TD3DVector& d) { FLight = d; }
    const std::vector<TRealTimeShadowRequester*>& Requesters() const { return FRequesters; }

protected:
    TDXSurfaceForTextureIM_RenderTarget* FTarget = nullptr;  // one reference
    TDXSurfaceForTextureIm* FSecondTexture = nullptr;         // one reference
    TMultiCalqueIMArray* FLayers = nullptr;                   // owned
    TD3DVector FLight{1, 1, -1};
    // Newest first, as the scene hands them out.
    std::vector<TRealTimeShadowRequester*> FRequesters;
};

// One rectangle of a render target, in texture coordinates (x, y), depth 0 to 1 in z.
class TRenderTargetBlock : public TSuperXalObject {
    XAL_CLASS(TRenderTargetBlock, TSuperXalObject)
public:
    virtual TDXSurfaceForTextureIM_RenderTarget* GetRenderTarget() { return nullptr; }
    virtual TDXSurfaceForTextureIm* GetSecondTexture() { return nullptr; }
    virtual TMultiCalqueIMArray* GetLayerArray() { return nullptr; }
    virtual TD3DVector GetLightDirection() { return {0, 0, -1}; }

    TRealTimeShadowRequester* Requester = nullptr;
    TD3DVector Min{}, Max{};
};

class TRenderTargetBlockForAllocator : public TRenderTargetBlock {
    XAL_CLASS(TRenderTargetBlockForAllocator, TRenderTargetBlock)
public:
    TDXSurfaceForTextureIM_RenderTarget* GetRenderTarget() override;
    TDXSurfaceForTextureIm* GetSecondTexture() override;
    TMultiCalqueIMArray* GetLayerArray() override;
    TD3DVector GetLightDirection() override;

    TRenderTargetAllocator* Allocator = nullptr;
};

class TShadowSceneBlockAlloc : public TRenderTargetBlockForAllocator {
    XAL_CLASS(TShadowSceneBlockAlloc, TRenderTargetBlockForAllocator)
public:
    TShadowSceneBlockAlloc() = default;
    TShadowSceneBlockAlloc(TShadowSceneBasicBlockAllocator* allocator, TRealTimeShadowRequester* requester,
                           int32_t index, const TD3DVector& min, const TD3DVector& max);
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Updates the requester, then decides whether the block must be drawn again.
    void Update();

    int32_t Index = 0;
    bool Redraw = false;
    // Block texture coordinates to clip coordinates of the whole target.
    TD3DMatrix DrawMatrix = kIdentityMatrix;
    TPorteXalRepereXFile_Independant* GetHolder() const { return FHolder; }

private:
    TPorteXalRepereXFile_Independant* FHolder = nullptr;  // owned
    TXalXFile* FShownMesh = nullptr;
    int32_t FShownFrame = -1;
    bool FDrawnOnce = false;
};

// A pixel rectangle of the target to clear: left, top, right, bottom.
struct TShadowClearRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TShadowSceneBasicBlockAllocator : public TRenderTargetAllocator {
    XAL_CLASS(TShadowSceneBasicBlockAllocator, TRenderTargetAllocator)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void Create(TDXSurfaceForTextureIM_RenderTarget* target, const TD3DVector& light, TMultiCalqueIMArray* layers,
                TDXSurfaceForTextureIm* secondTexture) override;
    void Update() override;
    void Clear() override;
    void RestoreDeviceObjects() override;

    // At the front of the list; the requester leaves by itself when freed.
    void AddRequester(TRealTimeShadowRequester* r);
    void RemoveRequester(TRealTimeShadowRequester* r);
    void SetRegion(const TD3DVector& min, const TD3DVector& max);
    // The target's side in pixels (a test may give one without a device target).
    void SetTargetWidth(int32_t width) { FWidth = width; }
    int32_t GetTargetWidth() const;
    int32_t GetTargetHeight() const;

    int32_t GridSide() const { return FGrid; }
    bool IsDirty() const { return FDirty; }
    bool ClearAllPending() const { return FClearAll; }
    const std::vector<int32_t>& FreeIndices() const { return FFree; }
    const std::vector<TShadowSceneBlockAlloc*>& Blocks() const { return FBlocks; }
    TD3DVector GetBlockSize() const { return FBlockSize; }
    TD3DVector GetMargin() const { return FMargin; }
    // What the last Clear cleared, in pixels.
    const std::vector<TShadowClearRect>& LastClears() const { return FLastClears; }
    // The layer array's name: unique to the allocator.
    const std::string& LayerArrayName() const { return FLayerName; }

    // Called by a freed block.
    void BlockFreed(TShadowSceneBlockAlloc* block);

private:
    void Regrid();
    void Allocate(TRealTimeShadowRequester* r);
    void FreeBlocks();

    TD3DVector FMargin{}, FBlockSize{};
    std::vector<TShadowSceneBlockAlloc*> FBlocks;  // owned
    TD3DVector FRegionMin{0, 0, 0}, FRegionMax{1, 1, 0};
    bool FDirty = true, FClearAll = false;
    int32_t FGrid = 0;
    std::vector<int32_t> FFree;
    int32_t FWidth = 0;
    std::vector<TShadowClearRect> FLastClears;
    std::string FLayerName;
};

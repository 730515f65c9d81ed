#pragma once
// The scene that draws real-time shadows: it owns the block allocators, hands each new
// requester to the next one in turn, and each frame lets every allocator lay out its blocks,
// clear what must be redrawn and draw its meshes from the sun into its render target.

#include <cstdint>
#include <vector>

#include "render/scene/frame/XalGraphicScene_3D_Common.h"

class TRealTimeShadowRequester;
class TShadowSceneBasicBlockAllocator;
class TXalD3DRenderTarget;
class TDXSurfaceForTextureIm;

class TXalGraphicScene3D_ForShadow : public TXalGraphicScene_3D_Common {
    XAL_CLASS(TXalGraphicScene3D_ForShadow, TXalGraphicScene_3D_Common)
public:
    TXalGraphicScene3D_ForShadow();
    void AfterConstruction() override;
    void ReleaseResources() override;
    void Render() override;
    // Once per map, on the first dynamic shadow: the light from the sun, the targets' count,
    // width and depth from the graphic options, the allocators; then shown.
    void LoadWorld() override;
    void UnloadWorld() override;
    static TXalGraphicScene3D_ForShadow* Global();

    // Allocator k (from 0) owns a square target "Shadow_" + k; InitialAllocatorCount of them.
    void CreateAllocators();
    void AddRequester(TRealTimeShadowRequester* requester);
    void SetLightDirection(const TD3DVector& d);
    TD3DVector GetLightDirection() const { return FLight; }
    const std::vector<TShadowSceneBasicBlockAllocator*>& Allocators() const { return FAllocators; }
    int32_t NextAllocator() const { return FNext; }
    bool IsLoaded() const { return FLoaded; }

    int32_t InitialAllocatorCount = 1;
    int32_t RenderTargetWidth = 1024;
    int32_t RenderTargetBitDepth = 32;
    bool DebugSpinningLight = false;
    bool DebugUseRealObjectColors = false;

private:
    void FreeAllocators();
    TD3DVector FLight{1, 1, -1};
    std::vector<TShadowSceneBasicBlockAllocator*> FAllocators;  // owned
    int32_t FNext = 0;
    bool FLoaded = false;
    TXalD3DRenderTarget* FDeviceTargetOfAllocator = nullptr;  // owned, re-pointed per allocator
    TDXSurfaceForTextureIm* FShadingMap = nullptr;  // the texture dictionary's; the allocators reference it
};

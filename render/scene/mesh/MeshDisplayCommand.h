#pragma once
// The display command that draws one part of a display mesh in a layer, with the world matrix
// and the lights of the mobile that carries it. The mobile side (matrices, lights, the layer a
// render state goes to) reaches it through the small interfaces below.

#include <cstdint>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/memory/BlocMemManager.h"
#include "render/core/layers/DisplayCritere.h"

class ZIDMeshForXFile;
class ZIDMaterial;
class ZIDGroupRenderState;
class TDXSurfaceForTextureIm;
class TCalqueIMTerminal;
class TMultiCalqueIMArray;

// The world matrix of what a command draws.
class IIMeshMatrixProvider {
public:
    virtual ~IIMeshMatrixProvider() = default;
    virtual TD3DMatrix GetMeshWorldMatrix() = 0;
};

// A light that sets itself on a device light index.
class IIMeshDeviceLight {
public:
    virtual ~IIMeshDeviceLight() = default;
    virtual void ApplyToDevice(int32_t index) = 0;
};

// The lights touching what a command draws, nearest first.
class IIMeshLightProvider {
public:
    virtual ~IIMeshLightProvider() = default;
    virtual void GetMeshLights(std::vector<IIMeshDeviceLight*>& lights) = 0;
};

// The terminal layer a render state's commands join at one level of a layer-set array.
class IIMeshLayerChooser {
public:
    virtual ~IIMeshLayerChooser() = default;
    virtual TCalqueIMTerminal* ChooseLayer(ZIDGroupRenderState* renderState, TMultiCalqueIMArray* array,
                                           int32_t level) = 0;
};

class TMeshDisplayCommand : public TDisplayCommand {
    XAL_CLASS(TMeshDisplayCommand, TDisplayCommand)
    // Every drawn part of every visible mobile has one.
    XAL_CELL_ALLOCATED(TMeshDisplayCommand, TCellPages::Page4K)
public:
    static constexpr int32_t kSortLevels = 5;
    static constexpr int32_t kDeviceLights = 8;

    TMeshDisplayCommand() : TDisplayCommand(kSortLevels) {}
    // Where it is drawn and what it draws; the layer is chosen for the render state.
    void Setup(TMultiCalqueIMArray* array, IIMeshLightProvider* lights, IIMeshMatrixProvider* matrix,
               ZIDMeshForXFile* part, ZIDMaterial* material, ZIDGroupRenderState* renderState,
               TDXSurfaceForTextureIm* envTexture, TDXSurfaceForTextureIm* texture, int32_t level);
    // A new part for the same place (the layer follows the render state).
    void Update(TDXSurfaceForTextureIm* texture, TDXSurfaceForTextureIm* envTexture, ZIDGroupRenderState* renderState,
                ZIDMeshForXFile* part, ZIDMaterial* material);
    // In its layer's list (at the head) or out of it.
    void SetActive(bool flag);
    bool Active() const { return FActive; }
    void ReleaseResources() override;

    // Texture 0, texture 1, render state, the part's buffers, material.
    TDisplayCritere* GetCritere(int32_t level) override {
        return level >= 0 && level < kSortLevels ? FCriteres[level] : nullptr;
    }
    void Execute() override;

    TCalqueIMTerminal* Layer() const { return FLayer; }
    ZIDMeshForXFile* Part() const { return FPart; }
    ZIDMaterial* Material() const { return FMaterial; }
    ZIDGroupRenderState* RenderState() const { return FRenderState; }
    TDXSurfaceForTextureIm* Texture0() const { return FTexture0; }
    TDXSurfaceForTextureIm* Texture1() const { return FTexture1; }

private:
    void SetTextures(TDXSurfaceForTextureIm* t0, TDXSurfaceForTextureIm* t1);
    void ChooseLayer();
    void RefreshCriteria();

    TCalqueIMTerminal* FLayer = nullptr;
    TMultiCalqueIMArray* FArray = nullptr;
    int32_t FLevel = 0;
    ZIDGroupRenderState* FRenderState = nullptr;
    ZIDMeshForXFile* FPart = nullptr;
    ZIDMaterial* FMaterial = nullptr;
    TDXSurfaceForTextureIm* FTexture0 = nullptr;
    TDXSurfaceForTextureIm* FTexture1 = nullptr;
    TDisplayCritere* FCriteres[kSortLevels] = {};
    bool FActive = false;
    IIMeshMatrixProvider* FMatrix = nullptr;
    IIMeshLightProvider* FLights = nullptr;
    // The lights of the draw, kept from frame to frame so that a draw allocates nothing.
    std::vector<IIMeshDeviceLight*> FLightScratch;
};

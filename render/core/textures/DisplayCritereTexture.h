#pragma once
// The sort criterion of a texture: layers group their objects by it and apply it once per
// group, which sets the texture (or none) on its stage through the device wrapper.

#include <cstdint>

#include "render/core/layers/DisplayCritere.h"

class TDXSurfaceForTextureIm;

class TDisplayCritereDXSurfaceForTextureIM : public TDisplayCritere {
    XAL_CLASS(TDisplayCritereDXSurfaceForTextureIM, TDisplayCritere)
public:
    TDisplayCritereDXSurfaceForTextureIM() = default;
    // The texture's criterion on the texture's stage (the texture is not held).
    static TDisplayCritereDXSurfaceForTextureIM* CreateForTexture(TDXSurfaceForTextureIm* texture);
    // A stage without texture.
    static TDisplayCritereDXSurfaceForTextureIM* CreateForStage(int32_t stage);
    // The program's criteria of stage 0 and 1 without texture (made on first use, released with
    // ReleaseDefaultCriteres); nil for another stage.
    static TDisplayCritereDXSurfaceForTextureIM* GetDefaultCritere(int32_t stage);
    static void ReleaseDefaultCriteres();
    void Apply() override;

    TDXSurfaceForTextureIm* Texture() const { return FTexture; }
    int32_t Stage() const { return FStage; }

private:
    TDXSurfaceForTextureIm* FTexture = nullptr;
    int32_t FStage = 0;
};

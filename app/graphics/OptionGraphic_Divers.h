/*
 * Holds the shadow, light, cursor and buffer-memory options as public fields with in-class
 * defaults, which a video preset can then overwrite. The vertex and index buffer shares can be set
 * directly, while the texture share can only be read from outside.
 */
#pragma once
// Shadows, lights, cursors and how video memory is shared among buffers and textures.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TOptionGraphicForFormDetail;

class TOptionGraphic_Divers : public TSuperXalObject {
    XAL_CLASS(TOptionGraphic_Divers, TSuperXalObject)
public:
    // Together these take 0.35 of the memory and leave 0.65 for textures, so falling back to them
    // always meets the rule that NormaliseMemoryShares keeps.
    static constexpr float kDefaultVBShare = 0.25f, kDefaultIBShare = 0.1f;
    TOptionGraphic_Divers();
    void XalLoaded() override;

    void FillFromVideoPreset(TOptionGraphicForFormDetail* preset);
    // Shares outside 0..1, or leaving nothing (or less) for textures, take the defaults.
    void NormaliseMemoryShares();
    float GetPropVideoMemoryForTextures() const { return FPropVideoMemoryForTextures; }

    bool DoNotUseMouseCursorAnimation = false;
    bool NoClippingOmbre = false;
    bool OmbresPerso = true, OmbresBatiments = true;
    bool OmbresPersoUseDynamic = true, OmbresBatimentsUseDynamic = false;
    int32_t OmbreRenderTargetCount = 1;
    int32_t OmbreRenderTargetWidth = 1024;
    int32_t OmbreRenderTargetBitDepth = 16;
    bool OmbreFade = true;
    bool ForceOmbreRecompute = false;
    bool ForceOmbreNoCulling = true;
    bool DynamicLighting = false;
    int32_t DynamicLightMaxCount = 4;
    bool DebugDisableSun = false;
    int32_t TerrainGenShadowResolution = 512;
    bool Cursors64x64Allowed = false;
    bool UseInShadowAttenuation = true;
    int32_t NBTentativeChangementResolution = 3;
    float PropVideoMemoryForVB = kDefaultVBShare;
    float PropVideoMemoryForIB = kDefaultIBShare;
    int32_t SizeCacheVertexAndIndex = 15728640;

private:
    // Has no setter, unlike the two buffer shares, and reads 0 until a member function computes
    // it.
    float FPropVideoMemoryForTextures = 0;
};

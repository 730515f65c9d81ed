#pragma once
// The engine's rendering switches, and the coarse quality levels of the older options window.
// A bare object holds zeros: the defaults are the configuration root's to set (SetDefaults).

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TOptionGraphicForFormDetail;

class TOptionGraphic_Config : public TSuperXalObject {
    XAL_CLASS(TOptionGraphic_Config, TSuperXalObject)
public:
    TOptionGraphic_Config() = default;
    void XalLoaded() override;

    void SetDefaults();
    // The switches a video preset decides.
    void FillFromVideoPreset(TOptionGraphicForFormDetail* preset);

    bool StickerOmbre = false, StickerDetail = false, StickerAlphaDetail = false, StickerBlend = false;
    bool UseDiffuseSphericalEnvironment = false;
    bool UseSpecular = false, UseSpecularMap = false, UseSpecularSphericalEnvironment = false;
    bool MerTransparente = false;
    bool RefletMer = false;
    int32_t LightMapIndex = 0;
    float DistanceVision = 0;
    float LodFactor = 0;
    int32_t LodASEMin = 0, LodASEMax = 0;
    bool Parquet = false;
    int32_t ParquetLodMin = 0;
    bool ShowArene = false;
    bool Reflet3D = false;
    int32_t RenderTargetRefletPrecision = 0;
    int32_t NbMipMapToDelete = 0;
    bool UseTrilinear = false;
    bool UseMipMap = false;
    float MipMapBias = 0;
    bool RenderMoreInReflection = false;
};

class TOptionGraphic_NiveauDeDetail : public TSuperXalObject {
    XAL_CLASS(TOptionGraphic_NiveauDeDetail, TSuperXalObject)
public:
    TOptionGraphic_NiveauDeDetail() = default;
    int32_t DetailQuality = 0, ModelQuality = 0, TextureQuality = 0, AnimationQuality = 0, FXQuality = 0;
};

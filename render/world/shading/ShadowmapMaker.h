#pragma once
// The sun's light baked once into a terrain's land texture: every pixel is darkened by the slope
// under it and by the shadows the relief casts, and a grey shading map of the terrain
// ("TerrainShadingMap.tga") is written beside the generated texture for the real-time shadows.
// Shadows are found in the light's frame: the height field is resampled so that its rows follow
// the light's horizontal direction, then one pass down the rows tracks the horizon.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TTarga;
class TXalArraySingle;

// Maps between the unit square of the height field (map space) and the light's frame, whose
// second axis follows the light's horizontal direction.
class TStaticShadowComputerCoordinateConverter : public TSuperXalObject {
    XAL_CLASS(TStaticShadowComputerCoordinateConverter, TSuperXalObject)
public:
    // out.x, out.y: the map point of a light-space point; out.z: that ground point's height
    // measured along the light's up vector.
    virtual void LightToMap(const TD3DVector& p, const TXalArraySingle& heights, TD3DVector& out) const;
    virtual void MapToLight(const TD3DVector& p, TD3DVector& out) const;
    // The world length that one unit of light space spans across the rows.
    virtual float RowSpread(float rowFraction) const;
};

class TStaticShadowComputerCoordinateConverterDirectionalLight : public TStaticShadowComputerCoordinateConverter {
    XAL_CLASS(TStaticShadowComputerCoordinateConverterDirectionalLight, TStaticShadowComputerCoordinateConverter)
public:
    // extent: world size of the height field in x and y. A light straight down is tilted
    // slightly so that its horizontal direction exists.
    static TStaticShadowComputerCoordinateConverterDirectionalLight* Create(const TD3DVector& extent,
                                                                            const TD3DVector& spare,
                                                                            const TD3DVector& direction);
    void LightToMap(const TD3DVector& p, const TXalArraySingle& heights, TD3DVector& out) const override;
    void MapToLight(const TD3DVector& p, TD3DVector& out) const override;
    float RowSpread(float rowFraction) const override;

    const TD3DVector& Direction() const { return FDirection; }
    const TD3DVector& Up() const { return FUp; }
    const TD3DMatrix& LightToMapMatrix() const { return FLightToMap; }
    const TD3DMatrix& MapToLightMatrix() const { return FMapToLight; }

private:
    TD3DVector FExtent{1, 1, 1};
    TD3DVector FSpare{};
    TD3DMatrix FLightToMap{};
    TD3DMatrix FMapToLight{};
    TD3DVector FDirection{};
    TD3DVector FUp{};
};

// The light reaching every point of the height field, 0 (shadow) to 1, seen in the light's frame.
class TShadowMapComputer : public TSuperXalObject {
    XAL_CLASS(TShadowMapComputer, TSuperXalObject)
public:
    // heights: not owned, kept for the computation. The internal map has the given size
    // (at least 2 × 2 is used).
    static TShadowMapComputer* Create(TXalArraySingle* heights, int32_t width, int32_t height);
    void ReleaseResources() override;

    // A new map of outputWidth × outputHeight values in 0 ... 1 (the caller frees it).
    TXalArraySingle* Compute(const TStaticShadowComputerCoordinateConverter& converter, int32_t outputWidth,
                             int32_t outputHeight, float spreadAngleDeg = 10.0f);

    // The three stages, public for the tests of each.
    void BuildInternalMap(const TStaticShadowComputerCoordinateConverter& converter);
    void Scan(const TStaticShadowComputerCoordinateConverter& converter);
    TXalArraySingle* BuildOutput(const TStaticShadowComputerCoordinateConverter& converter);
    TXalArraySingle* InternalMap() const { return FInternal; }

private:
    TXalArraySingle* FHeights = nullptr;   // not owned
    TXalArraySingle* FInternal = nullptr;  // owned
    int32_t FOutputWidth = 0;
    int32_t FOutputHeight = 0;
    float FAngle = 10.0f;
};

class TShadowmapMaker : public TSuperXalObject {
    XAL_CLASS(TShadowmapMaker, TSuperXalObject)
public:
    // The maker of the library's context, made when absent.
    static TShadowmapMaker* GetInstance();
    // Leaves the context's slot when it holds this maker.
    void ReleaseResources() override;

    // The source lit by the sun, a new picture of the same size (the caller frees it); the
    // shading map is written to ShadingMapPathOf(name). `name` is the generated texture's
    // data name without extension. With "-NoShadowGen" the picture is the source unchanged,
    // and the shading map is written all the same. EXalReadError when no heights are set or
    // the source is empty.
    TTarga* Make(const TTarga& image, const std::string& name);

    // Where the shading map of a generated texture named `name` goes (a data name).
    static std::string ShadingMapPathOf(const std::string& name);
    // The 5 × 5 Gaussian the heights are smoothed with before normals are taken (sums to 1).
    static TXalArraySingle* CreateSmoothingKernel();
    // The heights convolved with that kernel, the border weighed by the kernel's part inside
    // the field (the caller frees it).
    static TXalArraySingle* SmoothHeights(const TXalArraySingle& heights);
    // The unit normal of the smoothed heights at (x, y) in samples.
    TD3DVector NormalAt(const TXalArraySingle& filtered, float x, float y) const;

    TXalArraySingle* Heights = nullptr;  // not owned
    TD3DVector Extent{1, 1, 1};
    TD3DVector Spare{0, 0, 0};
    uint32_t FirstColor = 0xFFFFFFFFu;
    uint32_t SecondColor = 0;
    TD3DVector SunDirection{-1, -1, -1};
    float Factor = 1.0f;

private:
    TD3DVector CellNormal(const TXalArraySingle& filtered, int32_t a, int32_t b) const;
    void SaveShadingMap(TTarga& map, const std::string& name) const;
};

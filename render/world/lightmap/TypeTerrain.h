#pragma once
// Terrain types (parquets) laid over the land of the lightmap terrains: each is a detail texture
// drawn through the lightmap. A bitmap, the type map, gives one type to every tile corner; where a
// tile's corners differ the types blend with a per-vertex alpha that interpolates the corners'
// opacities. Each type makes the four render-object caches of a lightmap portion (land, land
// transition, seabed, seabed transition).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "render/core/layers/ObjetARendreCache.h"

class TCalqueIMTerminal;
class TDXSurfaceForTextureIm;
class TNewStringList;
class TPortionLightMapOfGameWorldNewDalle3D;
class TDetailMipMapForPortionBigTex;
class ZIDGroupRenderState;

// What makes the caches of one terrain type for a lightmap portion's texture.
class IIDetailMipMapForPortionBigTex_Factory {
public:
    virtual ~IIDetailMipMapForPortionBigTex_Factory() = default;
    virtual TObjetARendreCache* LandCache(TDXSurfaceForTextureIm* portionTexture) = 0;
    virtual TObjetARendreCache* LandTransitionCache(TDXSurfaceForTextureIm* portionTexture) = 0;
    virtual TObjetARendreCache* SeabedCache(TDXSurfaceForTextureIm* portionTexture) = 0;
    virtual TObjetARendreCache* SeabedTransitionCache(TDXSurfaceForTextureIm* portionTexture) = 0;
    virtual std::string GetName() const = 0;
};

// The object class of the lightmap caches (vertices with two texture stages) and its maker;
// the terrain gives them, nil makes no cache.
struct TTypeTerrainCacheKind {
    TXalClassRef Class = nullptr;
    TObjetARendreCacheDico::TFactory Make = nullptr;
};

class TNewDalle3DTypeTerrain : public TSuperXalObject, public IIDetailMipMapForPortionBigTex_Factory {
    XAL_CLASS(TNewDalle3DTypeTerrain, TSuperXalObject)
public:
    // The debug colour of a type index: black, red, green, blue, then 0.
    static uint32_t DebugColorOf(int32_t index);

    TObjetARendreCache* LandCache(TDXSurfaceForTextureIm* portionTexture) override;
    TObjetARendreCache* LandTransitionCache(TDXSurfaceForTextureIm* portionTexture) override;
    TObjetARendreCache* SeabedCache(TDXSurfaceForTextureIm* portionTexture) override;
    TObjetARendreCache* SeabedTransitionCache(TDXSurfaceForTextureIm* portionTexture) override;
    std::string GetName() const override { return Name; }
    // The detail texture's file: the name, "mip", "0", ".tga".
    std::string DetailTextureName() const { return Name + "mip0.tga"; }
    // The portion's detail mipmap made for this type (nil when the portion has none at its index).
    TDetailMipMapForPortionBigTex* GetPortionCache(const TPortionLightMapOfGameWorldNewDalle3D& portion) const;

    int32_t Index = 0;
    uint32_t DebugColor = 0;
    TCalqueIMTerminal* CalqueFond = nullptr;
    TCalqueIMTerminal* CalqueFondTransition = nullptr;
    TCalqueIMTerminal* CalqueTerre = nullptr;
    TCalqueIMTerminal* CalqueTerreTransition = nullptr;
    std::string Name;
    int32_t NbMipMap = 0;
    bool Detail = false;
    TTypeTerrainCacheKind CacheKind;

protected:
    // The shared cache for the layer and render state over the portion's texture, with the
    // detail texture as second stage when the detail option is on.
    virtual TObjetARendreCache* MakeCache(TDXSurfaceForTextureIm* portionTexture, TCalqueIMTerminal* layer,
                                          ZIDGroupRenderState* renderState);
};

class TGW_DescriptionTypeTerrain : public TSuperXalObject {
    XAL_CLASS(TGW_DescriptionTypeTerrain, TSuperXalObject)
public:
    // One type per parquet name, then the type map read. EXalReadError naming the type map when
    // it is missing or not a bitmap, or when no parquet is named.
    static TGW_DescriptionTypeTerrain* Create(const TNewStringList& parquets, int32_t nbMipMap, TCalqueIMTerminal* fond,
                                              TCalqueIMTerminal* fondTransition, TCalqueIMTerminal* terre,
                                              TCalqueIMTerminal* terreTransition, const std::string& typeMapFile,
                                              const TTypeTerrainCacheKind& cacheKind = {});
    void ReleaseResources() override;

    // The type of map entry (x, y), the corner (x0, y0) of tile (x, y). A map smaller than the
    // terrain's corners answers its nearest edge entry; nil only for an empty map.
    TNewDalle3DTypeTerrain* GetType(int32_t x, int32_t y) const;
    // Entries outside the map and indices outside the types are left alone.
    void SetType(int32_t x, int32_t y, int32_t index);
    // The map as a bitmap of the types' debug colours under the data root; an error box
    // says when it cannot be written.
    bool SaveTypeMap(const std::string& fileName) const;
    // The same bitmap at a full path (the developer key writes into the user's folders); the
    // error box names `shownName` when one is given, else the path.
    bool SaveTypeMapAt(const std::string& path, const std::string& shownName = "") const;
    // Reads the type map (the bitmap's size becomes the map's).
    void LoadTypeMap(const std::string& fileName);

    int32_t TypeCount() const { return int32_t(FTypes.size()); }
    TNewDalle3DTypeTerrain* Type(int32_t i) const { return i >= 0 && i < TypeCount() ? FTypes[size_t(i)] : nullptr; }
    // The types' factories in type order: a lightmap makes one detail mipmap per factory.
    const std::vector<IIDetailMipMapForPortionBigTex_Factory*>& Factories() const { return FFactories; }
    int32_t MapWidth() const { return FMapWidth; }
    int32_t MapHeight() const { return FMapHeight; }
    const std::string& TypeMapFile() const { return FTypeMapFile; }

private:
    std::string FTypeMapFile;
    std::vector<TNewDalle3DTypeTerrain*> FTypes;  // owned
    std::vector<IIDetailMipMapForPortionBigTex_Factory*> FFactories;
    int32_t FMapWidth = 0, FMapHeight = 0;
    // [x × height + y]
    std::vector<TNewDalle3DTypeTerrain*> FMap;
};

// The alpha of one type over a tile from the opacities (0 or 255) of its four corners:
// A0 at (x0, y0), A1 at (x1, y0), A2 at (x0, y1), A3 at (x1, y1), interpolated bilinearly.
class TTransitionColorAlphaCalculator : public TSuperXalObject {
    XAL_CLASS(TTransitionColorAlphaCalculator, TSuperXalObject)
public:
    static TTransitionColorAlphaCalculator* Create(int32_t red, int32_t green, int32_t blue, int32_t a0, int32_t a1,
                                                   int32_t a2, int32_t a3);
    // White with alpha A0 + c1 p + c2 q + c3 pq (kept in 0 ... 255), for p, q in 0 ... 255
    // across the tile and pq = round(255 u v / S²).
    uint32_t Evaluate(int32_t p, int32_t q, int32_t pq) const;

    uint32_t BaseColor = 0;
    int32_t A0 = 0;
    int32_t C1 = 0, C2 = 0, C3 = 0;
};

class TTransitionColorAlphaCalculator_Container : public TSuperXalObject {
    XAL_CLASS(TTransitionColorAlphaCalculator_Container, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Appends the 16 calculators, A0 varying slowest and A3 fastest.
    void Fill(int32_t red, int32_t green, int32_t blue);
    // The calculator for the corners' opacities (nil before Fill).
    TTransitionColorAlphaCalculator* Select(bool c00, bool c10, bool c01, bool c11) const;
    int32_t Count() const { return int32_t(FCalculators.size()); }

private:
    std::vector<TTransitionColorAlphaCalculator*> FCalculators;  // owned
};

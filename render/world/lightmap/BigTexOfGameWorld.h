#pragma once
// One large image stretched over the whole terrain, cut into a square grid of portions of at
// most 512 × 512 pixels, each its own generated Targa loaded through the texture dictionary.
// The image is the land texture shaded once by the sun, or a lightmap; the cut is a generated
// file of the cache ("mB16": the stamp, then the portion count per side and the portion size)
// with the portions beside it ("<generated name>$iiiii;jjjjj.TGA"). Tiles take the portion
// that covers them; texture coordinates are inset by half a texel so that neighbouring
// portions meet without seams.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "qdl/loading/XalFileLoaderQDL.h"

class TBitmapImage;
class TDXSurfaceForTextureIm;
class TGameWorld;
class TNewList;
class TRessourceList;
class TPortionBigTexOfGameWorldNewDalle3D;
class TTarga;
class ZIDSunLight;

// What a big texture needs of its terrain; the terrain fills it when it makes its big texture.
struct TBigTexTerrain {
    float OrigineX = 0, OrigineY = 0;
    // Side of the square terrain, world units.
    float WorldSize = 0;
    // Tiles per side.
    int32_t NbDalle = 1;
    int32_t NbMipMap = 0;
    // The shading of a land texture: the heights and size of this world and the sun. Nil: a
    // land texture cannot be generated (a lightmap needs no world).
    TGameWorld* GameWorld = nullptr;
    TD3DVector SunDirection{-1, -1, -1};
    uint32_t SunDiffuse = 0xFFFFFFFFu;
    uint32_t SunAmbient = 0;
    // A picture of something flat and unlit by the relief (the sea) is cut as it is.
    bool ShadeTarga = true;

    // The scene's sun: its direction, diffuse and ambient colours (nil keeps the defaults).
    void TakeSun(const ZIDSunLight* sun);
};

// The generated file's 56 bytes: the stamp, 16 unset bytes, then n and the portion size.
constexpr int32_t kBigTexHeaderSize = 56;
// A portion count per side that no image could make (the picture limit is 8192 per side).
constexpr int32_t kBigTexMaxPortionsPerSide = 8192;

class TBigTexOfGameWorldNewDalle3D : public TXalFileLoader {
    XAL_CLASS(TBigTexOfGameWorldNewDalle3D, TXalFileLoader)
public:
    // Loads (generating when the cache asks) and cuts the image `name` for the terrain. An
    // image or generated file that cannot be read raises EXalReadError naming it.
    static TBigTexOfGameWorldNewDalle3D* Create(const TBigTexTerrain& terrain, const std::string& name,
                                                bool useGroupedTextures);
    // Several big textures live at once: none takes a global slot.
    void RegisterVarGlobal() override {}
    void ReleaseResources() override;

    std::string GetVersionTag() const override { return "5.1 Peklo (Surround)"; }
    std::string GetSourceExtension() const override { return "bmp"; }
    std::string GetGeneratedExtension() const override { return "mB16"; }
    // A missing image is an error of the map's data, not a question to the user.
    bool AsksForMissingSource() const override { return false; }

    // ---- steps a kind of big texture overrides ----
    virtual void OpenBitmapSource(TBitmapImage* bitmap, TNewXalFileLoader* job) { (void)bitmap, (void)job; }
    // Kept in its slot; nothing calls it.
    virtual void ReservedBitmapStep(TBitmapImage* bitmap, TNewXalFileLoader* job) { (void)bitmap, (void)job; }
    virtual void CloseBitmapSource(TBitmapImage* bitmap, TNewXalFileLoader* job) { (void)bitmap, (void)job; }
    virtual TPortionBigTexOfGameWorldNewDalle3D* CreatePortion(TDXSurfaceForTextureIm* texture, float x0, float y0);
    virtual void RegisterPortionCaches(TNewList* caches);
    // The coordinate inside a portion of a distance from its corner, inset by half a texel.
    virtual float TexCoord(float d) const;
    virtual void ListPortions(TRessourceList* resources);
    // The texture of a portion file through the texture dictionary (grouped when asked).
    virtual TDXSurfaceForTextureIm* LookupPortionTexture(const std::string& file);

    // The portion over tile (column, row); nil outside the terrain.
    TPortionBigTexOfGameWorldNewDalle3D* GetPortionAt(int32_t column, int32_t row) const;
    TPortionBigTexOfGameWorldNewDalle3D* GetPortion(int32_t i, int32_t j) const;
    // The portion file (i, j) of the generated name: "<name less extension>$iiiii;jjjjj.TGA".
    std::string PortionFileName(int32_t i, int32_t j) const;
    // The offset scale of the displayers: d / portion world size × (1 − texel), no inset.
    float OffsetScale(float d) const { return d / FPortionWorldSize * (1.0f - FTexel); }

    const TBigTexTerrain& Terrain() const { return FTerrain; }
    const std::string& BaseName() const { return FBaseName; }
    int32_t PortionsPerSide() const { return FN; }
    int32_t PortionSize() const { return FPortionSize; }
    int32_t TilesPerPortion() const { return FTilesPerPortion; }
    float PortionWorldSize() const { return FPortionWorldSize; }
    float WorldUnitsPerTexel() const { return FWorldUnitsPerTexel; }
    float Texel() const { return FTexel; }
    bool UsesGroupedTextures() const { return FUseGroupedTextures != 0; }

protected:
    // The generated file carries the stamp only, then its own sizes.
    bool NeedsWholeHeader() const override { return false; }
    // The construction of every kind: the fields, the load and the cut.
    void Init(const TBigTexTerrain& terrain, const std::string& name, bool useGroupedTextures);
    // Makes the portions from the generated file the job read.
    void Setup(TNewXalFileLoader* job);
    // The image cut into portion files and the generated file written.
    void Generate(TNewXalFileLoader* job);
    // The shaded land texture, or the source as it is for a bitmap source.
    TTarga* ReadSourceImage(TNewXalFileLoader* job, TBitmapImage*& bitmap);

private:
    bool ReadHeader(const TNewXalFileLoader* job, int32_t& n, int32_t& size, std::string& why) const;
    // Every portion file is there and holds a whole picture of the portion size.
    bool PortionsSound(int32_t n, int32_t size, std::string& why) const;
    std::string GeneratedDiskPath(const TNewXalFileLoader* job, const std::string& name) const;

    TBigTexTerrain FTerrain;
    std::string FBaseName;
    int32_t FN = 0;
    float FPortionWorldSize = 1;
    float FWorldUnitsPerTexel = 1;
    float FTexel = 1;
    uint8_t FUseGroupedTextures = 0;
    int32_t FPortionSize = 0;
    int32_t FTilesPerPortion = 1;
    // [i × n + j]; owned.
    std::vector<TPortionBigTexOfGameWorldNewDalle3D*> FPortions;
};

class TPortionBigTexOfGameWorldNewDalle3D : public TSuperXalObject {
    XAL_CLASS(TPortionBigTexOfGameWorldNewDalle3D, TSuperXalObject)
public:
    void ReleaseResources() override;
    virtual void InitPortion() {}
    virtual void RegisterCaches(TNewList* caches) { (void)caches; }
    // Adds a texture resource for its texture.
    virtual void ListResources(TRessourceList* resources);

    // Holds one reference; the one it replaces is released.
    void SetTexture(TDXSurfaceForTextureIm* texture);
    TDXSurfaceForTextureIm* GetTexture() const { return FTexture; }
    // Texture coordinates of world points over the portion.
    float U(float x) const;
    float V(float y) const;

    TBigTexOfGameWorldNewDalle3D* Owner = nullptr;
    float X0 = 0, Y0 = 0;

private:
    TDXSurfaceForTextureIm* FTexture = nullptr;
};

// What a big-texture tile keeps: its portion and the portion's coordinates of its corner.
class TBigTexInfoForNewDalle3D : public TSuperXalObject {
    XAL_CLASS(TBigTexInfoForNewDalle3D, TSuperXalObject)
public:
    // The info of tile (column, row) of the big texture's terrain (its portion is nil outside).
    static TBigTexInfoForNewDalle3D* CreateForTile(const TBigTexOfGameWorldNewDalle3D& bigTex, int32_t column,
                                                   int32_t row);
    TPortionBigTexOfGameWorldNewDalle3D* Portion = nullptr;
    float U0 = 0, V0 = 0;
};

// The base object-to-render factory of the big textures whose portions hold one cache each.
class IIOBjetARendreFactory {
public:
    virtual ~IIOBjetARendreFactory() = default;
    virtual class TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm* texture) = 0;
    virtual class TObjetARendreCache* CreateSecondObjetARendre(TDXSurfaceForTextureIm* texture) = 0;
};

class TObjetARendreFactory : public TSuperXalObject, public IIOBjetARendreFactory {
    XAL_CLASS(TObjetARendreFactory, TSuperXalObject)
public:
    TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm*) override { return nullptr; }
    TObjetARendreCache* CreateSecondObjetARendre(TDXSurfaceForTextureIm*) override { return nullptr; }
};

class TBigTexOfGameWorldNewDalle3D_OneObjetARendre : public TBigTexOfGameWorldNewDalle3D {
    XAL_CLASS(TBigTexOfGameWorldNewDalle3D_OneObjetARendre, TBigTexOfGameWorldNewDalle3D)
public:
    static TBigTexOfGameWorldNewDalle3D_OneObjetARendre* Create(const TBigTexTerrain& terrain, const std::string& name,
                                                                bool useGroupedTextures, IIOBjetARendreFactory* factory);
    TPortionBigTexOfGameWorldNewDalle3D* CreatePortion(TDXSurfaceForTextureIm* texture, float x0, float y0) override;
    IIOBjetARendreFactory* Factory = nullptr;  // not owned
};

class TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre : public TPortionBigTexOfGameWorldNewDalle3D {
    XAL_CLASS(TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre, TPortionBigTexOfGameWorldNewDalle3D)
public:
    // The cache made by the factory from the portion's texture (one reference held).
    void InitPortion() override;
    void RegisterCaches(TNewList* caches) override;
    void ReleaseResources() override;
    TObjetARendreCache* GetObjetARendre() const { return FCache; }
    IIOBjetARendreFactory* Factory = nullptr;  // not owned

private:
    TObjetARendreCache* FCache = nullptr;
};

#pragma once
// The case grid laid over the ground for developers: a second single-texture terrain on the
// principal terrain's heights and tiles, drawn a little above it, whose layer textures hold one
// texel per game-world case. Each layer is switched on and off on its own; with none on, the
// overlay draws nothing. The tournament form paints one layer with the path topology of every
// case and keeps another spare; the map's own debug image is the main layer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"

class TCalqueIMTerminal;
class TDXSurfaceForTextureIm;
class TGameWorld;
class TGameWorld_NewDalle3D_CaseDebug;
class TObjetARendreWithoutRepere;

// The single-texture vertices raised by a fixed amount; the texture offsets follow the big
// texture's own mapping.
class TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ
    : public TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ,
              TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand)
public:
    TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ() = default;
    TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand_OffsetZ(TSuperGameWorld_NewDalle3D* world,
                                                                const TBigTexOfGameWorldNewDalle3D* bigTex,
                                                                float offsetZ)
        : TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand(world, bigTex), OffsetZ(offsetZ) {}
    TNewDalle3DAffichorSommet* CreateSommet(float u, float v) override;
    void ComputeVertex(const TNewDalle3DAffichorSommet* sommet, const TSuperNewDalle3D* tile, uint8_t* destination,
                       const TSuperXalObject* info, const void* extra) override;
    float OffsetZ = 0;
};

// A big texture mapped without the half-texel inset: with one texel per case, texel (i, j)
// covers exactly case (i, j).
class TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping : public TBigTexOfGameWorldNewDalle3D_OneObjetARendre {
    XAL_CLASS(TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping, TBigTexOfGameWorldNewDalle3D_OneObjetARendre)
public:
    static TBigTexOfGameWorldNewDalle3D_OneObjetARendre_SpecialMapping* CreateSpecial(const TBigTexTerrain& terrain,
                                                                                     const std::string& name,
                                                                                     IIOBjetARendreFactory* factory);
    float TexCoord(float d) const override { return d / PortionWorldSize(); }
};

// One switchable picture of the overlay: a texture whose texels are written one by one.
class TCalque_NewDalle3D_CaseDebug : public TSuperXalObject {
    XAL_CLASS(TCalque_NewDalle3D_CaseDebug, TSuperXalObject)
public:
    TCalque_NewDalle3D_CaseDebug() = default;
    // Holds a reference to the texture and keeps its system copy for the writes.
    TCalque_NewDalle3D_CaseDebug(TGameWorld_NewDalle3D_CaseDebug* world, bool filtered, TDXSurfaceForTextureIm* texture);
    void AfterConstruction() override;
    void ReleaseResources() override;

    void RefreshCache();
    // Holds one reference (the same cache again changes nothing).
    void SetCache(TObjetARendreWithoutRepere* cache);
    // The world is told when the value changes.
    void SetActive(bool value);
    bool IsActive() const { return Active; }

    int32_t Width() const;
    int32_t Height() const;
    uint32_t PixelValue(int red, int green, int blue, int alpha) const;
    // Nothing is written outside the texture.
    void SetPixel(int32_t x, int32_t y, uint32_t value);
    void SetCaseColorA(int32_t x, int32_t y, int red, int green, int blue, int alpha) {
        SetPixel(x, y, PixelValue(red, green, blue, alpha));
    }
    void SetCaseColor(int32_t x, int32_t y, int red, int green, int blue) { SetCaseColorA(x, y, red, green, blue, 192); }
    uint32_t GetPixel(int32_t x, int32_t y) const;

    TDXSurfaceForTextureIm* GetTexture() const { return Texture; }
    TObjetARendreWithoutRepere* GetCache() const { return Cache; }

private:
    bool Active = false;
    TGameWorld_NewDalle3D_CaseDebug* World = nullptr;  // not owned
    bool Filtered = false;
    TDXSurfaceForTextureIm* Texture = nullptr;  // one reference
    TObjetARendreWithoutRepere* Cache = nullptr;  // one reference
};

class TGameWorld_NewDalle3D_CaseDebug : public TGameWorld_NewDalle3D_OneTexOnLand, public IIOBjetARendreFactory {
    XAL_CLASS(TGameWorld_NewDalle3D_CaseDebug, TGameWorld_NewDalle3D_OneTexOnLand)
public:
    // How far above the ground the grid is drawn.
    static constexpr float kOffsetZ = 40.0f;
    static constexpr const char* kLayerTexturePrefix = "TGameWorld_NewDalle3D_CaseDebugTex$";

    // Builds the overlay on the source terrain's heights, grid and level choice, with the big
    // texture `name` drawn in `layer`. Its error data goes next to the source's, in its own file.
    virtual void CreateCaseDebug(const std::string& name, int32_t layerTextureSize,
                                 TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* source, TCalqueIMTerminal* layer);

    TBigTexOfGameWorldNewDalle3D* CreateBigTexture() override;
    TNewDalle3DAffichorContainer_Set* CreateDisplaySet() override;
    void Display() override;
    void RenderVisibleDalles() override;
    void ReleaseResources() override;

    // ---- the big texture's factory ----
    TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm* texture) override;
    TObjetARendreCache* CreateSecondObjetARendre(TDXSurfaceForTextureIm*) override { return nullptr; }

    TObjetARendreWithoutRepere* CreateDebugCache(TDXSurfaceForTextureIm* texture, bool filtered);
    // A blank layer of the layer size, registered.
    TCalque_NewDalle3D_CaseDebug* CreateLayer(bool filtered);
    void RegisterLayer(TCalque_NewDalle3D_CaseDebug* layer);
    void LayerActiveChanged(TCalque_NewDalle3D_CaseDebug* layer);
    void UpdateEnabled() { SetEnabled(ActiveLayers() > 0); }
    void SetEnabled(bool value);

    bool IsEnabled() const { return Enabled; }
    int32_t ActiveLayers() const { return int32_t(FActive.size()); }
    const std::vector<TCalque_NewDalle3D_CaseDebug*>& Layers() const { return FLayers; }
    const std::vector<TCalque_NewDalle3D_CaseDebug*>& ActiveList() const { return FActive; }
    TCalque_NewDalle3D_CaseDebug* GetMainLayer() const { return MainLayer; }
    int32_t GetLayerTextureSize() const { return LayerTextureSize; }
    const std::string& GetName() const { return Name; }

protected:
    int32_t LayerTextureSize = 0;
    bool Enabled = false;
    std::string Name;
    TCalqueIMTerminal* RenderLayer = nullptr;  // not owned
    TCalque_NewDalle3D_CaseDebug* MainLayer = nullptr;  // in the layer list
    std::vector<TCalque_NewDalle3D_CaseDebug*> FLayers;  // owned
    std::vector<TCalque_NewDalle3D_CaseDebug*> FActive;
};

// The arena's grid: a layer of path topology and a spare one; the developer key cycles modes.
class TGameWorld_NewDalle3D_CaseDebug_Tournament : public TGameWorld_NewDalle3D_CaseDebug {
    XAL_CLASS(TGameWorld_NewDalle3D_CaseDebug_Tournament, TGameWorld_NewDalle3D_CaseDebug)
public:
    // The modes the developer key steps through; the topology shows in one, the map's image in
    // the next.
    static constexpr int32_t kModeTopology = 3;
    static constexpr int32_t kModeMainLayer = 4;

    // Becomes the current grid (RenderWorldContext) until it is released.
    void CreateCaseDebug(const std::string& name, int32_t layerTextureSize,
                         TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* source, TCalqueIMTerminal* layer) override;
    void ReleaseResources() override;

    // Paints the topology layer: texel (i, j) takes the colour of the named topology of case
    // (i, j) for i below sizeX and j below sizeY; a name of no known topology (or nil) leaves
    // the texel as it is.
    void FillPathDebug(int32_t sizeX, int32_t sizeY, const std::function<const char*(int32_t, int32_t)>& topologyAt);
    // The same from the game world's cases.
    void FillPathDebug(const TGameWorld& world);
    // Refills the topology, shows the layer of the mode, and has the terrain drawn again.
    void SetDisplayMode(int32_t mode, const TGameWorld* world);

    TCalque_NewDalle3D_CaseDebug* GetTopologyLayer() const { return TopologyLayer; }
    TCalque_NewDalle3D_CaseDebug* GetSpareLayer() const { return SpareLayer; }

private:
    TCalque_NewDalle3D_CaseDebug* TopologyLayer = nullptr;  // in the layer list
    TCalque_NewDalle3D_CaseDebug* SpareLayer = nullptr;  // in the layer list
};

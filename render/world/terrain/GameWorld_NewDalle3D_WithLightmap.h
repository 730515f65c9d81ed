#pragma once
// The textured terrains. The single-texture terrain stretches one big texture over the land;
// the reflection, ocean and debug terrains build on it. The lightmap terrains draw, on every
// tile, the lightmap portion over it combined with the detail textures of the terrain types at
// its corners; the mip-mapped form splits tiles that cross the water line into a land part and
// a seabed part and lets each tile's display strategy (chosen once, from its corner types and
// its place against the water) decide its passes. The principal form is the map's own ground.

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/plates/ObjetARendreLand.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/scene/arena/ArenaSceneParts.h"
#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"
#include "render/world/terrain/NewDalle3DAffichor.h"

class TBigTexInfoForNewDalle3D;
class TBigTexOfGameWorldNewDalle3D;
class TCalqueIMTerminal;
class TGW_DescriptionTypeTerrain;
class TLightMapOfGameWorldNewDalle3D;
class TNewDalle3DCullingInfoCalculator;
class TNewStringList;
class TStrategieAffichage;
class TStrategieAffichage_NewDalle3DHelper;
class TTransitionColorAlphaCalculator_Container;

// A tile drawn through a big texture: it keeps the portion over it.
class TNewDalle3D_WithBigTex : public TSuperNewDalle3D {
    XAL_CLASS(TNewDalle3D_WithBigTex, TSuperNewDalle3D)
public:
    TNewDalle3D_WithBigTex() = default;
    TNewDalle3D_WithBigTex(TSuperGameWorld_NewDalle3D* world, int32_t column, int32_t row, uint32_t colour,
                           TBigTexInfoForNewDalle3D* info)
        : TSuperNewDalle3D(world, column, row, colour), Info(info) {}
    void ReleaseResources() override;
    // Takes the info (the one it replaces goes).
    void SetPortion(TBigTexInfoForNewDalle3D* info);
    TBigTexInfoForNewDalle3D* Info = nullptr;  // owned
};

// ---- displayer sets ----

class TNewDalle3DAffichorSommet_MapOneTexOnAllLand : public TNewDalle3DAffichorSommet {
    XAL_CLASS(TNewDalle3DAffichorSommet_MapOneTexOnAllLand, TNewDalle3DAffichorSommet)
public:
    using TNewDalle3DAffichorSommet::TNewDalle3DAffichorSommet;
    int32_t SampleX = 0, SampleY = 0;
    float DU = 0, DV = 0;
};

// Small lit vertices on the height samples, the tile's colour, the big texture's coordinates.
class TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand : public TNewDalle3DAffichorContainer_Set {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand, TNewDalle3DAffichorContainer_Set)
public:
    TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand() = default;
    TNewDalle3DAffichorContainer_Set_MapOneTexOnAllLand(TSuperGameWorld_NewDalle3D* world,
                                                        const TBigTexOfGameWorldNewDalle3D* bigTex);
    TNewDalle3DAffichorSommet* CreateSommet(float u, float v) override;
    void ComputeVertex(const TNewDalle3DAffichorSommet* sommet, const TSuperNewDalle3D* tile, uint8_t* destination,
                       const TSuperXalObject* info, const void* extra) override;
    const TBigTexOfGameWorldNewDalle3D* BigTex = nullptr;
};

class TNewDalle3DAffichorSommet_WithLightmap : public TNewDalle3DAffichorSommet {
    XAL_CLASS(TNewDalle3DAffichorSommet_WithLightmap, TNewDalle3DAffichorSommet)
public:
    using TNewDalle3DAffichorSommet::TNewDalle3DAffichorSommet;
    float SU = 0, SV = 0;  // u, v in samples
    float DU = 0, DV = 0;  // lightmap offsets
    int32_t P = 0, Q = 0, PQ = 0;  // transition weights
};

// Two-stage vertices: the lightmap portion, then the detail texture repeated twice per tile.
class TNewDalle3DAffichorContainer_Set_WithLightMap : public TNewDalle3DAffichorContainer_Set {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_WithLightMap, TNewDalle3DAffichorContainer_Set)
public:
    TNewDalle3DAffichorContainer_Set_WithLightMap() = default;
    TNewDalle3DAffichorContainer_Set_WithLightMap(TSuperGameWorld_NewDalle3D* world,
                                                  const TBigTexOfGameWorldNewDalle3D* lightMap);
    TNewDalle3DAffichorSommet* CreateSommet(float u, float v) override;
    void ComputeVertex(const TNewDalle3DAffichorSommet* sommet, const TSuperNewDalle3D* tile, uint8_t* destination,
                       const TSuperXalObject* info, const void* extra) override;
    const TBigTexOfGameWorldNewDalle3D* LightMap = nullptr;

protected:
    virtual uint32_t VertexColour(const TNewDalle3DAffichorSommet_WithLightmap& s, const void* extra) const;
};

// The same vertices, their colour carrying the alpha of the transition calculator given as extra.
class TNewDalle3DAffichorContainer_Set_WithLightMap_Transition : public TNewDalle3DAffichorContainer_Set_WithLightMap {
    XAL_CLASS(TNewDalle3DAffichorContainer_Set_WithLightMap_Transition, TNewDalle3DAffichorContainer_Set_WithLightMap)
public:
    using TNewDalle3DAffichorContainer_Set_WithLightMap::TNewDalle3DAffichorContainer_Set_WithLightMap;

protected:
    uint32_t VertexColour(const TNewDalle3DAffichorSommet_WithLightmap& s, const void* extra) const override;
};

// ---- the single-texture terrain ----

class TGameWorld_NewDalle3D_OneTexOnLand : public TGameWorld_NewDalle3D_Concrete {
    XAL_CLASS(TGameWorld_NewDalle3D_OneTexOnLand, TGameWorld_NewDalle3D_Concrete)
public:
    // Builds the terrain over the heights with the big texture `textureName`.
    virtual void CreateOneTexOnLand(TXalArraySingle* heights, float origineX, float origineY, float worldSize,
                                    int32_t n, TXalGraphicScene_3D* scene, const std::string& heightFieldFileName,
                                    const std::string& errorFileName, int32_t nbMipMap, int32_t puissanceMax,
                                    const std::string& textureName);
    // ---- overridable ----
    virtual TBigTexOfGameWorldNewDalle3D* CreateBigTexture();
    virtual TNewDalle3DAffichorContainer_Set* CreateDisplaySet();

    void LoadDisplayData() override;
    void AfterLoadDisplayData() override;
    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override;
    TAffichorCalculRecorderPool* CreateRecorderPool() override;
    void RenderVisibleDalles() override;
    void ListSubObjects(TNewList* list) override;
    void ReleaseResources() override;

    // What a big texture of this terrain needs of it.
    TBigTexTerrain BigTexTerrain() const;

    std::string TextureName;
    TBigTexOfGameWorldNewDalle3D* BigTex = nullptr;  // owned
    TNewDalle3DAffichorContainer_Set* DisplaySet = nullptr;  // owned
    TObjetARendreCacheList_NoDoublon* CacheList = nullptr;  // owned
    // Tiles handed to the caches in the last drawing.
    int32_t DrawnDalles = 0;
};

// ---- the lightmap terrains ----

// A lightmap tile: its lowest and highest height samples.
class TNewDalle3DWithLightMap : public TNewDalle3D_WithBigTex {
    XAL_CLASS(TNewDalle3DWithLightMap, TNewDalle3D_WithBigTex)
public:
    using TNewDalle3D_WithBigTex::TNewDalle3D_WithBigTex;
    float MinHeight = 0, MaxHeight = 0;
    bool HasMinMax = false;
};

// A mip-mapped lightmap tile: its strategy (made on first display) and its extra recorders.
class TNewDalle3D_WithLightmap_MipMap : public TNewDalle3DWithLightMap {
    XAL_CLASS(TNewDalle3D_WithLightmap_MipMap, TNewDalle3DWithLightMap)
public:
    using TNewDalle3DWithLightMap::TNewDalle3DWithLightMap;
    void Display() override;
    void ReleaseRecorder() override;
    void ReleaseResources() override;
    // Chooses and makes the strategy its corner types and its place against the water call for.
    void ChooseStrategy();
    void ReleaseStrategy();

    TStrategieAffichage* Strategy = nullptr;  // owned
    TDalle3DAffichorCalculRecorder* FondRecorder = nullptr;  // owned through the seabed pool
    TDalle3DAffichorCalculRecorder* SecondRecorder = nullptr;
    TDalle3DAffichorCalculRecorder* ThirdRecorder = nullptr;
};

class TNewDalle3D_Kardun_Ver1 : public TNewDalle3D_WithLightmap_MipMap {
    XAL_CLASS(TNewDalle3D_Kardun_Ver1, TNewDalle3D_WithLightmap_MipMap)
public:
    using TNewDalle3D_WithLightmap_MipMap::TNewDalle3D_WithLightmap_MipMap;
};

// The pools that keep their recorders in the mip-mapped tile's own fields.
class TFondAffichorCalculRecorderPool : public TAffichorCalculRecorderPool {
    XAL_CLASS(TFondAffichorCalculRecorderPool, TAffichorCalculRecorderPool)
public:
    using TAffichorCalculRecorderPool::TAffichorCalculRecorderPool;
    TDalle3DAffichorCalculRecorder* GetRecorder(TSuperNewDalle3D* tile) override;
    void SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) override;
};
class TSecondAffichorCalculRecorderPool : public TAffichorCalculRecorderPool {
    XAL_CLASS(TSecondAffichorCalculRecorderPool, TAffichorCalculRecorderPool)
public:
    using TAffichorCalculRecorderPool::TAffichorCalculRecorderPool;
    TDalle3DAffichorCalculRecorder* GetRecorder(TSuperNewDalle3D* tile) override;
    void SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) override;
};
class TThirdAffichorCalculRecorderPool : public TAffichorCalculRecorderPool {
    XAL_CLASS(TThirdAffichorCalculRecorderPool, TAffichorCalculRecorderPool)
public:
    using TAffichorCalculRecorderPool::TAffichorCalculRecorderPool;
    TDalle3DAffichorCalculRecorder* GetRecorder(TSuperNewDalle3D* tile) override;
    void SetRecorder(TSuperNewDalle3D* tile, TDalle3DAffichorCalculRecorder* r) override;
};

class TGameWorld_NewDalle3D_WithLightmap : public TGameWorld_NewDalle3D_Concrete {
    XAL_CLASS(TGameWorld_NewDalle3D_WithLightmap, TGameWorld_NewDalle3D_Concrete)
public:
    // The option that, at 999, makes the lightmap look its portions up one by one.
    static constexpr int32_t kChoixForKVOUngrouped = 999;

    // Builds the terrain: the type description (the type map read), the transition calculators,
    // the terrain with its error data, then the caches registered. EXalReadError when the type
    // map or the lightmap cannot be read.
    virtual void CreateLightmapWorld(TXalArraySingle* heights, float origineX, float origineY, float worldSize,
                                     int32_t n, TXalGraphicScene_3D* scene, const std::string& heightFieldFileName,
                                     const std::string& errorFileName, int32_t nbMipMap, int32_t puissanceMax,
                                     TCalqueIMTerminal* calqueTerreTransition, TCalqueIMTerminal* calqueTerre,
                                     TCalqueIMTerminal* calqueFondTransition, TCalqueIMTerminal* calqueFond,
                                     const std::string& lightMapName, const TNewStringList& parquets,
                                     const std::string& typeMapFileName);
    virtual void RegisterCaches(TObjetARendreCacheList_NoDoublon* list);

    std::string GetDataVersion() const override { return TGameWorld_NewDalle3D_Concrete::GetDataVersion() + "2 QMR"; }
    void WriteDalleAdditionalData(TSuperNewDalle3D* tile, std::vector<uint8_t>& out) override;
    bool ReadDalleAdditionalData(TSuperNewDalle3D* tile, const uint8_t*& cursor, const uint8_t* end) override;
    void AfterCreateDalles() override;
    void LoadDisplayData() override;
    void AfterLoadDisplayData() override;
    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override;
    void RenderVisibleDalles() override;
    void ListSubObjects(TNewList* list) override;
    void ReleaseResources() override;

    // The lowest and highest samples of the tile's (samples per tile + 1)² samples.
    void SampleRange(const TSuperNewDalle3D* tile, float& lowest, float& highest) const;
    // Whether the lightmap looks its portions up through the texture groups.
    static bool UsesGroupedLightMap();

    bool GetUseTexDetail() const { return UseTexDetail; }
    const std::string& GetLightMapName() const { return LightMapName; }
    TGW_DescriptionTypeTerrain* GetGW_DescriptionTypeTerrain() const { return Description; }
    TLightMapOfGameWorldNewDalle3D* GetLightMap() const { return LightMap; }
    TObjetARendreCacheList_NoDoublon* GetCacheList() const { return CacheList; }
    TTransitionColorAlphaCalculator_Container* GetTransitions() const { return Transitions; }
    TNewDalle3DAffichorContainer_Set* GetPlainSet() const { return PlainSet; }
    TNewDalle3DAffichorContainer_Set* GetTransitionSet() const { return TransitionSet; }

    bool UseTexDetail = false;
    std::string LightMapName;

protected:
    TGW_DescriptionTypeTerrain* Description = nullptr;  // owned
    TLightMapOfGameWorldNewDalle3D* LightMap = nullptr;  // owned
    TObjetARendreCacheList_NoDoublon* CacheList = nullptr;  // owned
    TTransitionColorAlphaCalculator_Container* Transitions = nullptr;  // owned
    TNewDalle3DAffichorContainer_Set* PlainSet = nullptr;  // owned
    TNewDalle3DAffichorContainer_Set* TransitionSet = nullptr;  // owned
};

class TGameWorld_NewDalle3D_WithLightmap_MipMap : public TGameWorld_NewDalle3D_WithLightmap {
    XAL_CLASS(TGameWorld_NewDalle3D_WithLightmap_MipMap, TGameWorld_NewDalle3D_WithLightmap)
public:
    // The water height first, then the lightmap terrain's construction.
    virtual void CreateMipMapWorld(TXalArraySingle* heights, float origineX, float origineY, float worldSize,
                                   int32_t n, TXalGraphicScene_3D* scene, const std::string& heightFieldFileName,
                                   const std::string& errorFileName, int32_t nbMipMap, int32_t puissanceMax,
                                   TCalqueIMTerminal* calqueTerreTransition, TCalqueIMTerminal* calqueTerre,
                                   TCalqueIMTerminal* calqueFondTransition, TCalqueIMTerminal* calqueFond,
                                   const std::string& lightMapName, const TNewStringList& parquets,
                                   const std::string& typeMapFileName, float hauteurEau);

    std::string GetDataVersion() const override {
        return TGameWorld_NewDalle3D_WithLightmap::GetDataVersion() + "3 Rud";
    }
    void BeforeCreateDalles() override;
    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override;
    void ReleaseResources() override;

    void SetUseDebugLightMap_MipMap(bool value);
    bool GetUseDebugLightMap_MipMap() const { return UseDebugLightMap_MipMap; }
    float GetHauteurEau() const { return HauteurEau; }

    // Gives the nearest tile corner to the position the type (the tournament editor's brush):
    // the strategies of the tiles around the corner start again. The tile at the corner (nil
    // when there is none), or nil, with nothing changed, outside the type map or for an
    // unknown type.
    TSuperNewDalle3D* SetTerrainTypeAt(float x, float y, int32_t typeIndex);
    // The tile chooses its strategy again at its next display.
    static void ResetStrategy(TNewDalle3D_WithLightmap_MipMap* tile);

    TAffichorCalculRecorderPool* GetFondPool() const { return FondPool; }
    TAffichorCalculRecorderPool* GetSecondPool() const { return SecondPool; }
    TAffichorCalculRecorderPool* GetThirdPool() const { return ThirdPool; }
    TTrianglePlaneClipper* GetLandClipper() const { return LandClipper; }
    TTrianglePlaneClipper* GetSeabedClipper() const { return SeabedClipper; }
    TNewDalle3DCullingInfoCalculator* GetCullingInfo() const { return CullingInfo; }
    // The corner counter the strategy choice shares, made on first need.
    TStrategieAffichage_NewDalle3DHelper* GetHelper();

    float HauteurEau = 0;
    bool UseDebugLightMap_MipMap = false;
    // Passes the strategies ran, counted for tools and tests.
    int64_t PassCount = 0;

protected:
    TStrategieAffichage_NewDalle3DHelper* Helper = nullptr;  // owned
    TNewDalle3DCullingInfoCalculator* CullingInfo = nullptr;  // owned
    TAffichorCalculRecorderPool* FondPool = nullptr;  // owned
    TAffichorCalculRecorderPool* SecondPool = nullptr;  // owned
    TAffichorCalculRecorderPool* ThirdPool = nullptr;  // owned
    TTrianglePlaneClipper* LandClipper = nullptr;  // owned
    TTrianglePlaneClipper* SeabedClipper = nullptr;  // owned
};

// The map's principal ground: the terrain floors, plates and the arena scene read.
class TGameWorld_NewDalle3D_Kardun_Ver1 : public TGameWorld_NewDalle3D_WithLightmap_MipMap,
                                          public IIGameWorld_NewDalle3D_Principal {
    XAL_CLASS(TGameWorld_NewDalle3D_Kardun_Ver1, TGameWorld_NewDalle3D_WithLightmap_MipMap)
public:
    TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row) override;
    void RenderVisibleDalles() override;
    // Becomes the current terrain and lays its case aspect on the game world's floor.
    void AfterCreate() override;
    void ReleaseResources() override;

    // ---- the principal terrain's face ----
    TBoxTreeHead* GetBoxTreeHead() override;
    TSuperNewDalle3D* GetDalleAtSafe(float x, float y) override {
        return TGameWorld_NewDalle3D_WithLightmap_MipMap::GetDalleAtSafe(x, y);
    }
    float GetSizeNewDalle3D() const override { return SizeNewDalle3D; }
    int32_t GetNbCaseX() override;
    bool HasErrorAndAffichor() override { return true; }
    // The tournament's case grid over this terrain, one texel per case; nil when its picture
    // cannot be read (the map plays on without it).
    IIXalSceneGameWorld* CreateDebugCaseGrid(const std::string& texture, TCalqueIMTerminal* layer) override;

    // ---- what the floor's case aspect reads ----
    // Changes whenever the tiles are drawn again.
    int32_t GetStamp() const { return RenderCounter; }
    // The columns and rows of the tiles covering the rectangle, kept inside the grid.
    void GetCaseRange(float x0, float y0, float x1, float y1, int32_t& firstColumn, int32_t& firstRow,
                      int32_t& lastColumn, int32_t& lastRow) const;

    // The case aspect laid on the floor (the floor owns it).
    TSuperXalObject* Aspect = nullptr;
};

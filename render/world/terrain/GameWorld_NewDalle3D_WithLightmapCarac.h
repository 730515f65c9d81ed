#pragma once
// The data descriptions of a map's lightmapped ground: the terrain description's grid and field,
// plus the water height, the terrain types (their parquet textures and type map), the lightmap
// files from the finest quality to the coarsest, and the four layers the passes draw in. The
// variant builds the map's principal ground, the one the arena scene, floors and plates read.

#include <cstdint>
#include <string>

#include "render/scene/arena/ArenaSceneParts.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"

class TCalqueIMTerminal;
class TGameWorld_NewDalle3D_WithLightmap_MipMap;
class TNewStringList;

class TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac : public TSuperGameWorld_NewDalle3DCarac {
    XAL_CLASS(TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac, TSuperGameWorld_NewDalle3DCarac)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Builds the terrain; nil (reported) when the field, the type map or the lightmap cannot be
    // read, or when no lightmap is named.
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override;
    // The lightmap of the user's quality: LightMapIndex, at most the last entry (empty without any).
    std::string GetLightMapName() const;

    float HauteurEau = 0;
    std::string ErrorFileName;
    TNewStringList* ParquetList = nullptr;  // owned
    TNewStringList* LightMapList = nullptr;  // owned
    TCalqueIMTerminal* CalqueFond = nullptr;
    TCalqueIMTerminal* CalqueFondTransition = nullptr;
    TCalqueIMTerminal* CalqueTerre = nullptr;
    TCalqueIMTerminal* CalqueTerreTransition = nullptr;
    int32_t NbMipMap = 0;
    std::string TypeParquetFileName;

protected:
    virtual TGameWorld_NewDalle3D_WithLightmap_MipMap* NewWorld();
};

class TGameWorld_MipMapForUnitBalise_Carac : public TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac,
                                             public IIGameWorld_NewDalle3D_Principal {
    XAL_CLASS(TGameWorld_MipMapForUnitBalise_Carac, TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac)
public:
    // The map names the description: it answers for the terrain it built.
    TBoxTreeHead* GetBoxTreeHead() override;
    TSuperNewDalle3D* GetDalleAtSafe(float x, float y) override;
    float GetSizeNewDalle3D() const override;
    int32_t GetNbCaseX() override;
    bool HasErrorAndAffichor() override { return Principal() != nullptr; }
    IIXalSceneGameWorld* CreateDebugCaseGrid(const std::string& texture, TCalqueIMTerminal* layer) override;

protected:
    TGameWorld_NewDalle3D_WithLightmap_MipMap* NewWorld() override;

private:
    IIGameWorld_NewDalle3D_Principal* Principal() const;
};

#pragma once
// The land as the reflection scene draws it: a single-texture terrain on the land's heights,
// keeping only what stands at or above the water (a tile wholly under water adds nothing, a
// tile crossing it is cut by the water plane). The mirror camera makes the picture upside down.

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"

class TCalqueIMTerminal;
class TTrianglePlaneClipper;

class TGameWorld_NewDalle3D_Reflet : public TGameWorld_NewDalle3D_OneTexOnLand, public IIOBjetARendreFactory {
    XAL_CLASS(TGameWorld_NewDalle3D_Reflet, TGameWorld_NewDalle3D_OneTexOnLand)
public:
    virtual void CreateReflet(TXalArraySingle* heights, float hauteurEau, const std::string& texName,
                              TCalqueIMTerminal* layer, int32_t puissanceMax, int32_t nbMipMap,
                              const std::string& errorFileName, const std::string& highFieldFileName,
                              TXalGraphicScene_3D* scene, int32_t n, float worldSize, float origineY, float origineX);

    TBigTexOfGameWorldNewDalle3D* CreateBigTexture() override;
    void AfterCreateDalles() override;
    void RenderVisibleDalles() override;
    void ReleaseResources() override;

    // ---- the big texture's factory ----
    TObjetARendreCache* CreateObjetARendre(TDXSurfaceForTextureIm* texture) override;
    TObjetARendreCache* CreateSecondObjetARendre(TDXSurfaceForTextureIm*) override { return nullptr; }

    // The lowest and highest height samples of the tile.
    void DalleRange(const TSuperNewDalle3D* tile, float& lowest, float& highest) const;

    bool Enabled = false;
    float HauteurEau = 0;
    TCalqueIMTerminal* CalqueReflet = nullptr;  // not owned
    TTrianglePlaneClipper* PlaneClipper = nullptr;  // owned
    // Tiles handed over whole and cut in the last drawing.
    int32_t WholeDalles = 0, ClippedDalles = 0;

private:
    std::vector<float> FLowest, FHighest;  // per tile, column + row × n
};

class TGameWorld_NewDalle3D_Reflet_Carac : public TSuperGameWorld_NewDalle3DCarac {
    XAL_CLASS(TGameWorld_NewDalle3D_Reflet_Carac, TSuperGameWorld_NewDalle3DCarac)
public:
    // The reflected terrain; nil (reported) when the field gives no array or the terrain
    // cannot be built.
    TSuperGameWorld_NewDalle3D* CreateGameWorld() override;

    TCalqueIMTerminal* CalqueIM = nullptr;
    std::string TexName;
    float HauteurEau = 0;
    std::string ErrorFileName;
    int32_t NbMipMap = 0;
};

#pragma once
// Ground textures: a textured rectangle laid on the terrain under or around a game object (a
// selection ring, a dirt patch, a detail texture, a stain, a static shadow). The carac prepares
// up to three texture levels and builds, under the object's mobile, a plate on the terrain;
// the kinds differ by their render state and by the graphic option that allows them.

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/graphics/GraphicCarac.h"

class TMobileSonRectanglePlaqueSurTerrain;
class TMultiCalqueIMArray;
class TObjetARendreCacheMultiCalque;
class TTSEncaps;
class TXalD3DRenderStateUseSubMode;
class TXalGraphicScene_3D;

class TGraphicCaracTexOnGround : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracTexOnGround, TGraphicCaracAutoBuild)
public:
    void XalLoaded() override;
    void Prepare() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;
    TMobile* CreateMobile(TMobile* parent) override { return CreatePlate(parent); }

    // ---- overridable, in this order ----
    // The shared object drawing `texture` in the layers (nil when it cannot be drawn here).
    virtual TObjetARendreCacheMultiCalque* GetObjetARendre(const std::string& texture, TTSEncaps*& transform,
                                                           TMultiCalqueIMArray* layers);
    virtual void PrepareTextures();
    virtual TMobile* CreatePlate(TMobile* parent);
    // The class of the plate that turns with its father (UsePereMatrix).
    virtual TXalClassRef OrientedPlateClass() const;

    // The sizes, varied by the random factors.
    void GetSizes(float& x, float& y);
    uint32_t GetColour() const { return FColour; }
    const std::vector<float>& LevelDistances() const { return FDistances; }
    const std::vector<std::string>& LevelTextures() const { return FTextures; }

    float SizeX = 0, SizeY = 0, SizeZ = 0;
    float SizeRandomFactor = 0, SizeXRandomFactor = 0, SizeYRandomFactor = 0;
    float PropCentreX = 0, PropCentreY = 0;
    bool UsePereMatrix = false, UsePereScale = false, UseWClipping = false, ZFade = false;
    std::string TexLod0, TexLod1, TexLod2;
    float DistanceMaxLod0 = 0, DistanceMaxLod1 = 0, DistanceMaxLod2 = 0;
    int32_t NbTile = 0;
    int32_t R = 0, G = 0, B = 0, A = 0;
    int32_t CalqueIMLevel = 0;
    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    bool OptimizeForTriangleCount = false;
    bool IndependentVisibility = false;

protected:
    // Fills the plate common to every kind (sizes, colour, first level).
    void SetUpPlate(TMobileSonRectanglePlaqueSurTerrain* plate);
    void ReleaseLevels();

    bool FTexturesPrepared = false;
    uint32_t FColour = 0xFFFFFFFFu;
    std::vector<float> FDistances;
    std::vector<std::string> FTextures;
    std::vector<TObjetARendreCacheMultiCalque*> FObjects;  // one reference each
    std::vector<TTSEncaps*> FTransforms;                   // owned
};

class TConcreteGraphicCaracTexOnGround : public TGraphicCaracTexOnGround {
    XAL_CLASS(TConcreteGraphicCaracTexOnGround, TGraphicCaracTexOnGround)
public:
    virtual TXalD3DRenderStateUseSubMode* GetRenderState() { return nullptr; }
    // The graphic option that allows this kind (true when the kind needs none).
    virtual bool Allowed() { return true; }
    TObjetARendreCacheMultiCalque* GetObjetARendre(const std::string& texture, TTSEncaps*& transform,
                                                   TMultiCalqueIMArray* layers) override;
    TMobile* CreateMobile(TMobile* parent) override;
};

#define XAL_GROUND_TEX_KIND(Name)                                   \
    class Name : public TConcreteGraphicCaracTexOnGround {          \
        XAL_CLASS(Name, TConcreteGraphicCaracTexOnGround)           \
    public:                                                         \
        TXalD3DRenderStateUseSubMode* GetRenderState() override;    \
        bool Allowed() override;                                    \
    };
XAL_GROUND_TEX_KIND(TGraphicCaracTexOnGround_Detail)
XAL_GROUND_TEX_KIND(TGraphicCaracTexOnGround_AlphaDetail)
XAL_GROUND_TEX_KIND(TGraphicCaracTexOnGround_Ombre)
XAL_GROUND_TEX_KIND(TGraphicCaracTexOnGround_Blend)
#undef XAL_GROUND_TEX_KIND

// Takes the render state of another kind, named in data.
class TGraphicCaracTexOnGround_TypeParamatrable : public TConcreteGraphicCaracTexOnGround {
    XAL_CLASS(TGraphicCaracTexOnGround_TypeParamatrable, TConcreteGraphicCaracTexOnGround)
public:
    void XalLoaded() override;
    TXalD3DRenderStateUseSubMode* GetRenderState() override;

    std::string TypeOfGraphicCaracTexOnGround;
    // The named class when it is a concrete kind other than this one; nil otherwise.
    TXalClassRef GetTypeClass() const;
};

// A static shadow's ground texture: its own visibility and optional clipping of the shadow.
class TGraphicCaracTexOnGround_ShadowSpecific : public TConcreteGraphicCaracTexOnGround {
    XAL_CLASS(TGraphicCaracTexOnGround_ShadowSpecific, TConcreteGraphicCaracTexOnGround)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
    bool Allowed() override;
    TMobile* CreatePlate(TMobile* parent) override;
    TXalClassRef OrientedPlateClass() const override;

    bool ClipShadows = false, FadeShadow = false;
};

void AppendGroundTexClasses(std::vector<TXalClassRef>& list);

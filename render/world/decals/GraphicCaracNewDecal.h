#pragma once
// The decal characteristic: a textured, optionally animated quad (or, with UseParticule, a
// particle son) built under a mobile when a unit's graphics are built. It prepares its
// animations once: one frame per texture path, each the object to render of its texture in the
// chosen level of the layers, under the render state of its kind.

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/graphics/GraphicCarac.h"

class TMultiCalqueIMArray;
class TNewStringList;
class TObjetARendre;
class TObjetARendreCacheMultiCalque;
class TTextureAnimation;
class TTextureAnimationContainer;
class TTextureAnimationDescriptor;
class TTSEncaps;
class TXalD3DRenderStateUseSubMode;
class TXalGraphicScene_3D;

class TGraphicCaracNewDecal : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracNewDecal, TGraphicCaracAutoBuild)
public:
    // Size checks of particle decals, the line duration, then the preparation unless deferred.
    void XalLoaded() override;
    // The scene and layer defaults, the animations, the colour check.
    void Prepare() override;
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;
    // A decal son or a particle son under `parent`, by kind.
    TMobile* CreateMobile(TMobile* parent) override;

    // The render state of this kind (nil for the base class).
    virtual TXalD3DRenderStateUseSubMode* GetRenderState() { return nullptr; }
    // The object to render of the texture at CalqueLevel, and the texture's small-texture holder.
    TObjetARendre* GetObjetARendreForTexture(const std::string& path, TTSEncaps*& holder);
    // A new animation with one frame per path, in order (the caller takes its reference).
    TTextureAnimation* BuildAnimation(const std::vector<std::string>& paths);

    TTextureAnimationContainer* GetContainer() const { return FContainer; }
    uint32_t GetPackedColour() const { return FColour; }
    TXalGraphicScene_3D* GetScene() const { return Scene3D; }

    std::string Texture;
    TNewStringList* TextureList = nullptr;                // owned
    TTextureAnimationDescriptor* TextureAnimation = nullptr;  // owned
    bool UseTextureFor2D = false;
    bool UseUnreductableTexture = false;
    bool UseTriangleExportFilter = false;
    float TranslateX = 0, TranslateY = 0;
    float SizeX = 0, SizeY = 0;
    float PropCentreX = 0, PropCentreY = 0;
    int32_t R = 0, G = 0, B = 0, A = 0;
    bool Pure2D = false;
    bool NoZClipping = false;
    float ZBias = 0;
    bool UseLigneEpaisse = false;
    float DureePourLigneEpaisse = 0;
    bool LongueurConstantePourLigneEpaisse = false;
    bool UseParticule = false;
    bool UseParticuleInRepereLocal = false;
    int32_t NbSubDivision = 0;
    bool Decal3D = false;
    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    int32_t CalqueLevel = 0;

protected:
    void FillSceneDefaults();
    void CheckColour();
    // The object class of this decal's quads: world vertices for 3D, screen vertices for 2D.
    TXalClassRef ObjetARendreClass() const;

    uint32_t FColour = 0xFFFFFFFFu;
    TTextureAnimationContainer* FContainer = nullptr;  // owned
    std::vector<TObjetARendreCacheMultiCalque*> FCaches;  // counted
};

class TGraphicCaracNewDecal_Blend : public TGraphicCaracNewDecal {
    XAL_CLASS(TGraphicCaracNewDecal_Blend, TGraphicCaracNewDecal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
class TGraphicCaracNewDecal_AlphaDetail : public TGraphicCaracNewDecal {
    XAL_CLASS(TGraphicCaracNewDecal_AlphaDetail, TGraphicCaracNewDecal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
class TGraphicCaracNewDecal_Ombre : public TGraphicCaracNewDecal {
    XAL_CLASS(TGraphicCaracNewDecal_Ombre, TGraphicCaracNewDecal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
class TGraphicCaracNewDecal_Alpha : public TGraphicCaracNewDecal {
    XAL_CLASS(TGraphicCaracNewDecal_Alpha, TGraphicCaracNewDecal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
// Its kind named in the data: TypeOfGraphicCaracNewDecal is a class name.
class TGraphicCaracNewDecal_TypeParamatrable : public TGraphicCaracNewDecal {
    XAL_CLASS(TGraphicCaracNewDecal_TypeParamatrable, TGraphicCaracNewDecal)
public:
    // The named class is checked (missing, this class itself, not a decal kind) before the rest.
    void XalLoaded() override;
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
    TXalClassRef GetKind() const { return FKind; }

    std::string TypeOfGraphicCaracNewDecal;

private:
    TXalClassRef FKind = nullptr;
};

// The render state of a decal kind with or without depth test; nil for a class of no kind.
TXalD3DRenderStateUseSubMode* NewDecalRenderState(TXalClassRef kind, bool noZClipping);

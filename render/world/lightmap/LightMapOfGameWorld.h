#pragma once
// The lightmap: a big texture whose image is the terrain's light, drawn with the detail textures
// of the terrain types. Each portion keeps, per type, the four render-object caches the display
// strategies draw with. Generating it reads an opacity bitmap beside the source
// ("<source less extension>$Opacity.bmp"), made blank at the source's size when missing (and
// kept in the user's cache, never in the data tree).

#include <cstdint>
#include <string>
#include <vector>

#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/lightmap/TypeTerrain.h"

// A portion's four caches for one terrain type, one reference held on each.
class TDetailMipMapForPortionBigTex : public TSuperXalObject {
    XAL_CLASS(TDetailMipMapForPortionBigTex, TSuperXalObject)
public:
    // Made by the factory's four operations in order: land, land transition, seabed, seabed transition.
    static TDetailMipMapForPortionBigTex* Create(IIDetailMipMapForPortionBigTex_Factory& factory,
                                                 TDXSurfaceForTextureIm* portionTexture);
    void ReleaseResources() override;
    // Appends its caches (nil ones left out).
    void ListCaches(TNewList* caches) const;

    TObjetARendreCache* Land() const { return FCaches[0]; }
    TObjetARendreCache* LandTransition() const { return FCaches[1]; }
    TObjetARendreCache* Seabed() const { return FCaches[2]; }
    TObjetARendreCache* SeabedTransition() const { return FCaches[3]; }
    const std::string& FactoryName() const { return FName; }

private:
    TObjetARendreCache* FCaches[4] = {};
    std::string FName;
};

class TPortionLightMapOfGameWorldNewDalle3D : public TPortionBigTexOfGameWorldNewDalle3D {
    XAL_CLASS(TPortionLightMapOfGameWorldNewDalle3D, TPortionBigTexOfGameWorldNewDalle3D)
public:
    void InitPortion() override {}
    // Registers the four caches of every detail mipmap.
    void RegisterCaches(TNewList* caches) override;
    void ListResources(TRessourceList* resources) override;
    void ReleaseResources() override;

    int32_t DetailMipMapCount() const { return int32_t(FDetail.size()); }
    // Nil outside 0 ... count − 1.
    TDetailMipMapForPortionBigTex* GetDetailMipMap(int32_t typeIndex) const;
    void AddDetailMipMap(TDetailMipMapForPortionBigTex* d) { FDetail.push_back(d); }

    int32_t NbMipMap = 0;

private:
    std::vector<TDetailMipMapForPortionBigTex*> FDetail;  // owned
};

class TLightMapOfGameWorldNewDalle3D : public TBigTexOfGameWorldNewDalle3D {
    XAL_CLASS(TLightMapOfGameWorldNewDalle3D, TBigTexOfGameWorldNewDalle3D)
public:
    // `factories`: one per terrain type, in type order (a description's Factories()).
    static TLightMapOfGameWorldNewDalle3D* Create(const TBigTexTerrain& terrain, const std::string& name,
                                                  bool useGroupedTextures,
                                                  const std::vector<IIDetailMipMapForPortionBigTex_Factory*>& factories);
    void OpenBitmapSource(TBitmapImage* bitmap, TNewXalFileLoader* job) override;
    void ReservedBitmapStep(TBitmapImage*, TNewXalFileLoader*) override {}
    void CloseBitmapSource(TBitmapImage* bitmap, TNewXalFileLoader* job) override;
    TPortionBigTexOfGameWorldNewDalle3D* CreatePortion(TDXSurfaceForTextureIm* texture, float x0, float y0) override;
    void ReleaseResources() override;

    // The displayer sets of the lightmap world (plain and transition), kept, not owned.
    void SetDisplaySets(TSuperXalObject* plain, TSuperXalObject* transition);
    TSuperXalObject* PlainDisplaySet() const { return FPlainSet; }
    TSuperXalObject* TransitionDisplaySet() const { return FTransitionSet; }
    // The detail mipmap of type `typeIndex` in a portion (nil when it has none there).
    TDetailMipMapForPortionBigTex* GetDetailMipMap(int32_t typeIndex, const TPortionBigTexOfGameWorldNewDalle3D* portion) const;
    // "<source less extension>$Opacity.bmp".
    static std::string OpacityFileName(const std::string& sourceName);

private:
    std::vector<IIDetailMipMapForPortionBigTex_Factory*> FFactories;  // during the construction only
    TSuperXalObject* FPlainSet = nullptr;
    TSuperXalObject* FTransitionSet = nullptr;
    TBitmapImage* FOpacity = nullptr;
    bool FOpacityMadeHere = false;
    std::string FOpacityName;
};

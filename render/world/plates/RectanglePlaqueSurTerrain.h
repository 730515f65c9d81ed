#pragma once
// Plates: textured rectangles laid on the ground (ground textures under units, blob shadows,
// selection marks). A plate re-uses the triangles of the floor cases its rectangle covers,
// each case kept by a recorder of the floor: the case's triangles become plate vertices (texture
// coordinates from the world position, the plate's colour, lifted 10 units), clipped to the
// rectangle in texture space. The geometry is recorded once and drawn every frame; a move,
// a resize or a new texture re-records, a colour change only recolours, and a change of the
// floor's stamp re-records the cases that say they are outdated.

#include <cstdint>
#include <vector>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/XalScalable.h"
#include "render/world/plates/PlancherGraphicCaseAspect.h"
#include "world/mobiles/MobileSonLocal.h"

class TLodOfRectanglePlaqueSurTerrain;
class TMultiCalqueIMArray;
class TObjetARendreCacheMultiCalque;
class TPlancher;
class TSoftwareVertexShaderSingleStreamFadeShadow;
class TSuperCameraNavigator;
class TTSEncaps;
class TVirtualDrawer_Handler;
class TVirtualDrawer_IIXalDrawable;

// The colour capability of displayed mobiles that modificator orders drive.

class TSuperMobileSonRectanglePlaqueSurTerrain : public TMobileSonWithVisibilityManager,
                                                 public IIXalDrawable,
                                                 public IIXalScalable {
    XAL_CLASS(TSuperMobileSonRectanglePlaqueSurTerrain, TMobileSonWithVisibilityManager)
public:
    // ---- overridable, in this order ----
    virtual IIXalTriangleExportFilter* GetTarget() { return nullptr; }
    virtual void RefreshRecorder(TGraphicCaseRecorderForSticker* recorder) { (void)recorder; }
    virtual void RebuildRecorder(TGraphicCaseRecorderForSticker* recorder) { (void)recorder; }
    virtual void OnPlateMoved() {}
    virtual void ComputeRectangle(float& minX, float& minY, float& maxY, float& maxX);
    virtual void BeforeRefresh() {}
    virtual void BeforeRebuild() {}
    virtual void AfterRebuild() {}
    // The drawer's call, once per frame of the plate's layer while it is visible.
    virtual void Draw();

    void SetCamera(TSuperCameraNavigator* camera);
    void SetRectangle(float sizeX, float sizeY, float propCentreX, float propCentreY, float offsetX, float offsetY);
    void SetDrawerHandler(TVirtualDrawer_Handler* handler);

    // The scale capability: the rectangle's size (x, y); z reads 1. The mobile's own scale
    // stays what a const plate (or any mobile) answers.
    void SetScale(const TD3DVector& scale) override;
    TD3DVector GetScale() override { return {SizeX, SizeY, 1.0f}; }
    using TMobileSonWithVisibilityManager::GetScale;
    void Draw(IIGeometryCache* cache) override {
        (void)cache;
        Draw();
    }

    void InitSon() override;
    void OnVisibilityChanged() override;
    void OnPlancherChanged() override;
    void OnMoved() override;
    void OnKill() override;
    void ReleaseResources() override;

    TPlancher* GetPlancher() const { return FPlancher; }
    TPlancher_GraphicCaseAspect* GetAspect() const { return FAspect; }
    const std::vector<TGraphicCaseRecorderForSticker*>& Recorders() const { return FRecorders; }
    TVirtualDrawer_IIXalDrawable* GetDrawer() const { return FDrawer; }
    int32_t CaseCount() const { return FNi * FNj; }
    int32_t FirstCaseI() const { return FFirstI; }
    int32_t FirstCaseJ() const { return FFirstJ; }
    int32_t CaseCountI() const { return FNi; }
    int32_t CaseCountJ() const { return FNj; }
    bool NeedsGeometry() const { return FDirtyGeometry; }
    bool NeedsRebuild() const { return FDirtyRebuild; }
    bool NeedsRecolour() const { return FDirtyRecolour; }

    float SizeX = 0, SizeY = 0;
    float PropCentreX = 0, PropCentreY = 0;
    float OffsetX = 0, OffsetY = 0;
    float RectMinX = 0, RectMinY = 0, RectMaxY = 0, RectMaxX = 0;

protected:
    void ReleaseRecorders();
    void SetGeometryAndRebuild() { FDirtyGeometry = FDirtyRebuild = true; }
    // The floor the plate's position stands on now (nil once that floor died).
    TPlancher* CurrentPlancher() const;

    TSuperCameraNavigator* FCamera = nullptr;
    TPlancher* FPlancher = nullptr;
    TPlancher_GraphicCaseAspect* FAspect = nullptr;  // the floor's
    int32_t FLastStamp = 0;
    TVirtualDrawer_IIXalDrawable* FDrawer = nullptr;  // owned
    int32_t FFirstI = 0, FFirstJ = 0, FNi = 0, FNj = 0;
    std::vector<TGraphicCaseRecorderForSticker*> FRecorders;  // owned
    bool FDirtyGeometry = false, FDirtyRebuild = false, FDirtyRecolour = false;
};

class TMobileSonRectanglePlaqueSurTerrain : public TSuperMobileSonRectanglePlaqueSurTerrain,
                                            public IIXalColoriable,
                                            public IIStickerVertexMaker {
    XAL_CLASS(TMobileSonRectanglePlaqueSurTerrain, TSuperMobileSonRectanglePlaqueSurTerrain)
public:
    static constexpr float kLift = 10.0f;

    // ---- overridable, in this order ----
    virtual float GetScaleU(float a, float b);
    virtual float GetScaleV(float a, float b);
    virtual void MakeVertex(const TD3DVector& worldPoint, void* vertex) override;

    TXalTypeVertex* GetMadeTypeVertex() override;
    void SetColour(uint32_t colour);
    uint32_t GetColour() const { return Colour; }
    void SetXalColor(uint32_t argb) override { SetColour(argb); }
    uint32_t GetXalColor() override { return Colour; }
    void SetLevelOffset(int32_t n) { LevelOffset = RenderLevel = n; }
    // Draws through the cache's object of the plate's render level, in the array's drawers;
    // the holder gives the texture's rectangle (the whole texture when nil).
    void SetTexture(TObjetARendreCacheMultiCalque* cache, TMultiCalqueIMArray* layers, TTSEncaps* holder);
    void ClearTexture();
    void SetFadeDistance(float f);
    void SetUseFade(bool flag) { UseFade = flag; }

    IIXalTriangleExportFilter* GetTarget() override;
    void RebuildRecorder(TGraphicCaseRecorderForSticker* recorder) override;
    void RefreshRecorder(TGraphicCaseRecorderForSticker* recorder) override;
    void BeforeRebuild() override;
    void OnPlancherChanged() override;
    void InitSon() override;
    void OnKill() override;
    void ReleaseResources() override;

    TLodOfRectanglePlaqueSurTerrain* GetLod() const { return Lod; }
    TSoftwareVertexShaderSingleStreamFadeShadow* GetShader() const { return Shader; }

    int32_t LevelOffset = 0;
    int32_t RenderLevel = 0;
    bool HasLevel = false;
    uint32_t Colour = 0xFFFFFFFFu;
    float FadeDistance = 0;
    bool UseFade = false;

protected:
    TLodOfRectanglePlaqueSurTerrain* Lod = nullptr;  // owned
    TSoftwareVertexShaderSingleStreamFadeShadow* Shader = nullptr;  // owned
};

// The texture of a plate: the shared objects to render and the texture's rectangle in the
// group bitmap, with the scales from world units to it.
class TLodOfRectanglePlaqueSurTerrain : public TSuperXalObject {
    XAL_CLASS(TLodOfRectanglePlaqueSurTerrain, TSuperXalObject)
public:
    TLodOfRectanglePlaqueSurTerrain() = default;
    // Takes a reference on the cache.
    TLodOfRectanglePlaqueSurTerrain(TMobileSonRectanglePlaqueSurTerrain* plate, int32_t index, TTSEncaps* holder,
                                    TObjetARendreCacheMultiCalque* cache);
    void AfterConstruction() override;
    void ReleaseResources() override;
    void ComputeScales();

    TMobileSonRectanglePlaqueSurTerrain* Plate = nullptr;
    TObjetARendreCacheMultiCalque* Cache = nullptr;
    float minU = 0, minV = 0, maxU = 1, maxV = 1;
    int32_t Index = 0;
    float ScaleU = 0, ScaleV = 0;

private:
    TTSEncaps* FHolder = nullptr;
};

// The clippers plates and stickers share (1500 Small_L vertices each) and the Small_L colour
// setter; made once by the 3D start-up after the vertex types, released before them.
void CreatePlateGlobals();
void ReleasePlateGlobals();
// Swaps the plates' clipper between the quick one and the null one (made first when missing);
// true when the null one is now in use. Plates cut later are cut by the new one.
bool TogglePlateNullClipper();

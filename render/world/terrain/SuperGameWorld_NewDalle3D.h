#pragma once
// The tiled terrain: an N × N grid of tiles over a height array, built by a fixed sequence of
// overridable steps, and displayed each turn by its scene: the visible zone first, then the
// drawing of the visible tiles. Concrete terrains fill in the steps.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/world/terrain/NewDalle3D.h"

class TXalArraySingle;
class TSuperGameWorld_NewDalle3DCarac;
class TNewList;
class TSuperCameraNavigator;
class TSuperNewZoneVisible_Calculator;
class TXalGraphicScene_3D;
class TXalViewport;
class TBoxTreeNode;

class TSuperGameWorld_NewDalle3D : public TSuperXalObject, public IIXalSceneGameWorld {
    XAL_CLASS(TSuperGameWorld_NewDalle3D, TSuperXalObject)
public:
    // Tiles, calculator and pool go; the terrain stops being the current one.
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual void SetUseDebugBox(bool value);
    virtual void AfterCreate() { StepMarker = true; }
    virtual TSuperNewDalle3D* CreateDalle(int32_t column, int32_t row);
    virtual TSuperNewZoneVisible_Calculator* CreateZoneVisibleCalculator() { return nullptr; }
    virtual TAffichorCalculRecorderPool* CreateRecorderPool();
    virtual void AfterCalculatorCreated() { StepMarker = true; }
    virtual void RenderVisibleDalles() {}
    virtual void AfterRenderDalles() { StepMarker = true; }
    virtual void BeforeCreateDalles() { StepMarker = true; }
    virtual void AfterCreateDalles() { StepMarker = true; }
    virtual void BeforeVisibleZone() { StepMarker = true; }
    virtual void AfterVisibleZone() { StepMarker = true; }
    // The visible zone, then, when it changed and the terrain is not hidden, the drawing.
    void Display() override;
    void InitOnFirstFrame() override {
        StepMarker = true;
        FirstFrameDone = true;
    }
    // True when the tiles must be drawn again.
    virtual bool ComputeVisibleZone();
    virtual void SetViewport(TXalViewport* viewport);
    // Builds the terrain over the heights (not owned; they must outlive it). N below 1 or a
    // finest level outside 0..10 is refused (EXalError): the tile tables have no room for it.
    virtual void CreateTerrain(TXalArraySingle* heights, float origineX, float origineY, float worldSize,
                               int32_t n, TXalGraphicScene_3D* scene, int32_t puissanceMax);
    virtual void ListSubObjects(TNewList* list);

    // ---- the scene's face ----
    bool IsFirstFrameDone() const override { return FirstFrameDone; }
    void ClearDisplayReady() override { StepMarker = false; }
    // The scene's per-turn call: first-frame set-up once, then Display.
    void FrameUpdate();

    // ---- tiles ----
    TSuperNewDalle3D* GetDalle(int32_t column, int32_t row) const { return FDalles[size_t(column + row * FN)]; }
    TSuperNewDalle3D* GetDalleSafe(int32_t column, int32_t row) const;
    int32_t ColumnAt(float x) const { return int32_t((x - OrigineX) / SizeNewDalle3D); }
    int32_t RowAt(float y) const { return int32_t((y - OrigineY) / SizeNewDalle3D); }
    TSuperNewDalle3D* GetDalleAt(float x, float y) const { return GetDalle(ColumnAt(x), RowAt(y)); }
    TSuperNewDalle3D* GetDalleAtSafe(float x, float y) const;
    const std::vector<TSuperNewDalle3D*>& Dalles() const { return FDalles; }
    // The height at a sample, held inside the array.
    float SampleHeight(int32_t x, int32_t y) const;

    // Every later visible-zone computation reports a change.
    void ForceRefresh() { FForceRefresh = true; }
    bool IsForceRefresh() const { return FForceRefresh; }
    // The current terrain that floors and plates read.
    void SetAsCurrent();
    void ClearCurrent();
    static TSuperGameWorld_NewDalle3D* GetCurrentNewDalle3DWorld();
    // The calculator's box tree (nil without a box-tree calculator).
    TBoxTreeNode* GetBoxTreeRoot() const;

    // ---- published ----
    bool GetUseDebugBox() const { return UseDebugBox; }
    float GetOrigineX() const { return OrigineX; }
    float GetOrigineY() const { return OrigineY; }
    float GetZDistanceMaxVisible() const { return ZDistanceMaxVisible; }
    float GetZDistanceMinVisible() const { return ZDistanceMinVisible; }
    int32_t GetNbNewDalle3D() const { return FN; }
    float GetWorldSize() const { return WorldSize; }
    float GetSizeNewDalle3DValue() const { return SizeNewDalle3D; }
    int32_t GetPuissanceMax() const { return PuissanceMax; }
    TXalGraphicScene_3D* GetScene() const { return Scene; }
    TSuperCameraNavigator* GetSuperCamera() const { return SuperCamera; }
    TXalViewport* GetXalViewPort() const { return XalViewPort; }
    TSuperNewZoneVisible_Calculator* GetNewZoneVisible_Calculator() const { return NewZoneVisible_Calculator; }
    TAffichorCalculRecorderPool* GetRecorderPool() const { return FRecorderPool; }
    TXalArraySingle* GetHeights() const { return FHeights; }
    int32_t GetVisibleZoneCounter() const { return FVisibleZoneCounter; }
    int32_t GetDrawCounter() const { return FDrawCounter; }

    // Never moves: camera travel is measured from it.
    const TD3DVector ReferencePoint{};
    bool StepMarker = false;
    bool FirstFrameDone = false;
    float OrigineX = 0, OrigineY = 0;
    float WorldSize = 0;
    float SizeNewDalle3D = 0;
    float UnitsPerSample = 0;
    int32_t SamplesPerDalle = 0;
    TXalViewport* XalViewPort = nullptr;
    TSuperCameraNavigator* SuperCamera = nullptr;
    TXalGraphicScene_3D* Scene = nullptr;
    TSuperNewZoneVisible_Calculator* NewZoneVisible_Calculator = nullptr;  // owned
    int32_t PuissanceMax = 0;
    float ZDistanceMaxVisible = 0, ZDistanceMinVisible = 0;
    bool UseDebugBox = false;
    // Counted by the drawing worlds; read by their floor aspect.
    int32_t RenderCounter = 0;
    // The description that built it (told when the terrain goes first).
    TSuperGameWorld_NewDalle3DCarac* Carac = nullptr;

protected:
    void CreateDalles();

    int32_t FN = 0;
    std::vector<TSuperNewDalle3D*> FDalles;
    TXalArraySingle* FHeights = nullptr;  // the game world's
    int32_t FVisibleZoneCounter = 0;
    bool FForceRefresh = false;
    TAffichorCalculRecorderPool* FRecorderPool = nullptr;  // owned
    // How many times the visible tiles were handed to RenderVisibleDalles.
    int32_t FDrawCounter = 0;
};

// Render-object caches that receive terrain geometry, each registered once; those that began a
// frame are the frame's used ones, cleared at the start of the next drawing and committed at
// its end.
class TObjetARendreWithoutRepere;
class TObjetARendreCacheList_NoDoublon : public TSuperXalObject {
    XAL_CLASS(TObjetARendreCacheList_NoDoublon, TSuperXalObject)
public:
    void ReleaseResources() override;
    void Register(TObjetARendreWithoutRepere* cache);
    void MarkUsed(TObjetARendreWithoutRepere* cache);
    void ClearUsed();
    void CommitUsed();
    void ClearRegistered();
    const std::vector<TObjetARendreWithoutRepere*>& Registered() const { return FRegistered; }
    const std::vector<TObjetARendreWithoutRepere*>& Used() const { return FUsed; }

private:
    std::vector<TObjetARendreWithoutRepere*> FRegistered;
    std::vector<TObjetARendreWithoutRepere*> FUsed;
};

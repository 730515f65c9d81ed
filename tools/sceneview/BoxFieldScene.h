#pragma once
// The scene sceneview draws: a common 3D scene whose one game world is a seeded field of boxes
// standing on square tiles, each tile a leaf of a box tree. Each turn the world visits the tree
// with the scene's camera and pushes the boxes in view into the scene's layers, coloured by
// what the tree said: wholly in view, partly in view, or picked.

#include <cstdint>
#include <string>
#include <vector>

#include "render/scene/frame/XalGraphicScene_3D_Common.h"

class TBoxTreeHead;
class TBoxTreeNode;
class TBoxFieldWorld;
class TXalD3DRenderStateUseSubMode;
class TObjetARendreCache;

struct TFieldBox {
    TD3DVector Min, Max;
    bool Visible = false, Partial = false;
};

// What one turn's visit found.
struct TBoxFieldStats {
    int32_t Total = 0, Visible = 0, Wholly = 0, Partly = 0;
    int32_t Leaves = 0, LeavesVisible = 0, LeavesTested = 0;
};

class TBoxFieldScene : public TXalGraphicScene_3D_Common {
public:
    // `boxes` boxes from `seed` over a square field; the camera looks over it from one side.
    TBoxFieldScene(TSuperCameraNavigator* camera, TXalViewport* viewport, int32_t boxes, uint32_t seed);
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Builds the tree and the world over the field, and lets the scene render.
    void LoadWorld() override;
    // The world, the tree and the geometry go; the scene stops rendering.
    void UnloadWorld() override;
    // The base Render (target, viewport, clear, camera, fog), then the layers.
    void Render() override;

    // The field's side and where the camera stands to see it.
    float FieldSide() const { return FSide; }
    static void CameraFor(float side, TD3DVector& position, TD3DVector& direction);

    // The box under the pixel (x, y of the viewport), -1 when the ray meets none.
    int32_t Pick(float x, float y);
    void SetPicked(int32_t index) { FPicked = index; }
    int32_t Picked() const { return FPicked; }
    const std::vector<TFieldBox>& Boxes() const { return FBoxes; }
    const TBoxFieldStats& Stats() const { return FStats; }
    TBoxTreeHead* Tree() const { return FTree; }

private:
    friend class TBoxFieldWorld;
    void Generate(int32_t count, uint32_t seed);
    void BuildTree();
    // The visit, the boxes' flags and the geometry of the boxes in view.
    void DisplayStep();

    std::vector<TFieldBox> FBoxes;
    float FSide = 0;
    int32_t FPicked = -1;
    TBoxFieldStats FStats;
    TBoxTreeHead* FTree = nullptr;
    std::vector<TSuperXalObject*> FOwned;  // tiles, pickables, the factory, presets
    TXalD3DRenderStateUseSubMode* FPreset = nullptr;
    TObjetARendreCache* FCache = nullptr;  // drawn under FPreset: freed before it
    int32_t FTileCount = 0;
};

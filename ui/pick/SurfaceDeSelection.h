#pragma once
// The on-screen selection rectangle shared by the game and the editor: where it starts, where it
// is dragged to, how it is drawn, whether it counts as a click and which objects lie under it.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"

class TNewList;
class ZIDGroupRenderState;
class TSuperCameraNavigator;
class TXalViewport;
class TRectangleIM;

// The outline's four transformed vertices, as the line list draws them.
struct TRectangleIMVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t colour = 0;
};

// The outline's lines in screen pixels (transformed vertices), made anew each frame it is drawn.
class TRectangleIMLines : public TObjetARendreWithoutRepere_MAJToutLesTour {
    XAL_CLASS(TRectangleIMLines, TObjetARendreWithoutRepere_MAJToutLesTour)
public:
    TXalTypeVertex* GetTypeVertex() override;
    uint32_t GetPrimitiveType() override { return 2; }  // line list
};

// Writes the rectangle's geometry each time its layer draws.
class TRectangleIMDrawer : public TVirtualDrawer {
    XAL_CLASS(TRectangleIMDrawer, TVirtualDrawer)
public:
    void Draw() override;
    TRectangleIM* Rectangle = nullptr;
};

// A 2D line rectangle: two corners, a colour, shown or not.
class TRectangleIM : public TSuperXalObject {
    XAL_CLASS(TRectangleIM, TSuperXalObject)
public:
    // Drawn by `handler`'s layer (nil: kept but drawn by no layer).
    static TRectangleIM* Create(TVirtualDrawer_Handler* handler, uint32_t colour);
    // Drawn in `layer` as screen lines: while visible, each drawing of the layer writes the
    // outline into the lines' object (nil layer: as Create without a handler).
    static TRectangleIM* CreateInLayer(TCalqueIMTerminal* layer, uint32_t colour);
    void ReleaseResources() override;

    void SetCorners(const TD3DVector& a, const TD3DVector& b);
    void SetColour(uint32_t colour) { FColour = colour; }
    void SetVisible(bool on);
    bool IsVisible() const { return FVisible; }
    uint32_t GetColour() const { return FColour; }
    const TD3DVector& GetCorner1() const { return FCorner1; }
    const TD3DVector& GetCorner2() const { return FCorner2; }
    // Four vertices (x1, y1), (x2, y1), (x1, y2), (x2, y2) at z1; lines 0-1, 1-3, 3-2, 2-0.
    void BuildGeometry(TRectangleIMVertex (&vertices)[4], uint16_t (&indices)[8]) const;
    // How many times a layer drew it (the drawer's callback).
    int32_t GetDrawCount() const { return FDrawCount; }
    void OnDraw();
    TRectangleIMLines* GetLines() const { return FLines; }

private:
    TRectangleIMDrawer* FDrawer = nullptr;
    TRectangleIMLines* FLines = nullptr;
    ZIDGroupRenderState* FRenderState = nullptr;
    bool FVisible = false;
    TD3DVector FCorner1{0, 0, 0}, FCorner2{0, 0, 0};
    uint32_t FColour = 0xFF00FF00;
    int32_t FDrawCount = 0;
};

inline constexpr uint32_t kSelectionGreen = 0xFF00FF00;
inline constexpr uint32_t kSelectionRed = 0xFFFF0000;

class TSurfaceDeSelection : public TSuperXalObject {
    XAL_CLASS(TSurfaceDeSelection, TSuperXalObject)
public:
    // ---- overridable, in this order ----
    // The editor's Ctrl-held mode.
    virtual void SetRemoveMode(bool on) { FRemoveMode = on; }
    virtual bool IsClick() { return true; }
    virtual void Show() {}
    virtual void Hide() {}
    virtual void BeginAtCursor() {}
    virtual void UpdateToCursor() {}
    // Selectable units under the rectangle, on the whole screen; editable objects under the
    // rectangle (the one nearest the start point for a click).
    virtual void CollectInRectangle(TNewList* list) { (void)list; }
    virtual void CollectOnScreen(TNewList* list) { (void)list; }
    virtual void CollectSelectable(TNewList* list) { (void)list; }
    virtual bool IsAddModifier() { return false; }
    virtual bool ShouldTrack() { return false; }

    void CreateOn(TXalViewport* viewport) { FViewport = viewport; }
    TD3DVector ClampToViewport(const TD3DVector& p) const;
    TXalViewport* GetViewport() const { return FViewport; }
    bool GetRemoveMode() const { return FRemoveMode; }

protected:
    TXalViewport* FViewport = nullptr;
    bool FRemoveMode = false;
};

class TSurfaceDeSelectionKardun : public TSurfaceDeSelection {
    XAL_CLASS(TSurfaceDeSelectionKardun, TSurfaceDeSelection)
};

class TSurfaceDeSelectionRectangle2D : public TSurfaceDeSelectionKardun {
    XAL_CLASS(TSurfaceDeSelectionRectangle2D, TSurfaceDeSelectionKardun)
public:
    // Draws through `drawers` (the 2D layer's drawer handler at `level`; nil: not drawn).
    static TSurfaceDeSelectionRectangle2D* Create(TSuperCameraNavigator* camera, int32_t level,
                                                  TVirtualDrawer_Handler* drawers, TXalViewport* viewport);
    void ReleaseResources() override;

    void SetRemoveMode(bool on) override;
    // The rectangles are drawn as screen lines in that layer (made before the first Show).
    void DrawInLayer(TCalqueIMTerminal* layer) { FLayer = layer; }
    bool IsClick() override;
    void Show() override;
    void Hide() override;
    void BeginAtCursor() override;
    void UpdateToCursor() override;
    void CollectInRectangle(TNewList* list) override;
    void CollectOnScreen(TNewList* list) override;
    void CollectSelectable(TNewList* list) override;
    bool IsAddModifier() override;
    bool ShouldTrack() override;

    // Every visible selectable unit whose box overlaps the rectangle (the shared helper's).
    static void CollectVisibleUnitsInRect(const TD3DVector& c1, const TD3DVector& c2, TNewList* list);

    // One hundredth of the screen width: the device's resolution, else the viewport's width. Read
    // afresh each time, so a device reset never leaves a stale threshold.
    float GetClickThreshold() const;
    bool GetDebugMode() const { return FDebugRectangle != nullptr; }
    void SetDebugMode(bool on);
    bool IsShown() const { return FShown; }
    const TD3DVector& GetStart() const { return FStart; }
    const TD3DVector& GetCurrent() const { return FCurrent; }
    TD3DVector GetMinCorner() const { return TD3DVector{FMinX, FMinY, 0}; }
    TD3DVector GetMaxCorner() const { return TD3DVector{FMaxX, FMaxY, 0}; }
    TRectangleIM* GetRectangle() const { return FRectangle; }
    TRectangleIM* GetDebugRectangle() const { return FDebugRectangle; }
    int32_t GetLayerLevel() const { return FLevel; }

private:
    TD3DVector MouseClamped() const;
    TSuperCameraNavigator* FCamera = nullptr;
    TD3DVector FStart{0, 0, 0}, FCurrent{0, 0, 0};
    float FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
    TRectangleIM* FRectangle = nullptr;
    TRectangleIM* FDebugRectangle = nullptr;
    bool FShown = false;
    TVirtualDrawer_Handler* FDrawers = nullptr;
    TCalqueIMTerminal* FLayer = nullptr;
    int32_t FLevel = 0;
    TRectangleIM* MakeRectangle(uint32_t colour) const;
};

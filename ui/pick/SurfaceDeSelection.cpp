/*
 * Keeps the selection rectangle in screen pixels, draws its outline and gathers the units under
 * it. BeginAtCursor fixes the start, UpdateToCursor moves the other corner, and both take the
 * mouse clamped to the viewport. The surface keeps the corners twice: as dragged, for the outline
 * and the click test, and sorted into minimum and maximum, for the collecting methods. The outline
 * is made at the first Show; when its layer draws, the drawer calls OnDraw, which writes four
 * vertices and eight indices into the line object.
 */
#include "ui/pick/SurfaceDeSelection.h"

#include <algorithm>
#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "app/graphics/XalDirectXResolution.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/renderstate/Presets.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/camera/XalViewport.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/TourInfoPick.h"
#include "world/units/Editable.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TRectangleIMLines)
XAL_MARK_INTERNAL(TRectangleIMLines)
XAL_IMPLEMENT_CLASS(TRectangleIMDrawer)
XAL_IMPLEMENT_CLASS(TRectangleIM)
XAL_IMPLEMENT_CLASS(TSurfaceDeSelection)
XAL_IMPLEMENT_CLASS(TSurfaceDeSelectionKardun)
XAL_IMPLEMENT_CLASS(TSurfaceDeSelectionRectangle2D)

// ---- the drawn rectangle ----

TXalTypeVertex* TRectangleIMLines::GetTypeVertex() { return TypeVertex(TVertexTypeKind::T_L_LineList_Vertex); }

void TRectangleIMDrawer::Draw() {
    if (Rectangle) Rectangle->OnDraw();
}

TRectangleIM* TRectangleIM::Create(TVirtualDrawer_Handler* handler, uint32_t colour) {
    auto* r = XalNew<TRectangleIM>();
    r->FColour = colour;
    r->FDrawer = XalNew<TRectangleIMDrawer>();
    r->FDrawer->Rectangle = r;
    r->FDrawer->SetHandler(handler);
    return r;
}

TRectangleIM* TRectangleIM::CreateInLayer(TCalqueIMTerminal* layer, uint32_t colour) {
    TRectangleIM* r = Create(layer ? layer->DrawerHandler() : nullptr, colour);
    // Without a layer there is no line object, so OnDraw counts the call and writes nothing.
    if (!layer) return r;
    // Untextured, unlit lines over whatever the layer drew (the bounding boxes' state).
    if (RenderCore().SubModeGrouper) r->FRenderState = CreatePreset<TXalD3DRenderState_BoundingBox>();
    r->FLines = XalNew<TRectangleIMLines>();
    r->FLines->Create(layer, nullptr, nullptr, r->FRenderState);
    return r;
}

void TRectangleIM::OnDraw() {
    // Counted before the tests below, so the count also covers calls where nothing is written.
    ++FDrawCount;
    if (!FLines || !FVisible) return;
    TXalTypeVertex* type = FLines->GetTypeVertex();
    const int32_t size = type ? type->GetVertexSize() : 0;
    // x, y, z, rhw, then the diffuse colour: a layout without them cannot take the outline.
    if (size < 20) return;
    TRectangleIMVertex v[4];
    uint16_t lines[8];
    BuildGeometry(v, lines);
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    if (!FLines->AllocGeometry(4, 8, first, ix, vx)) return;
    for (int i = 0; i < 4; ++i) {
        uint8_t* out = vx + size_t(i) * size_t(size);
        // The layout may be longer than the 20 bytes written below; zeroing the whole vertex keeps
        // leftover buffer contents out of its other fields.
        std::fill(out, out + size, uint8_t(0));
        WriteF(out, 0, v[i].x);
        WriteF(out, 4, v[i].y);
        WriteF(out, 8, v[i].z);
        WriteF(out, 12, v[i].rhw);
        WriteU(out, 16, v[i].colour);
    }
    for (int i = 0; i < 8; ++i) ix[i] = uint16_t(lines[i] + first);
}

void TRectangleIM::ReleaseResources() {
    if (FDrawer) {
        FDrawer->SetActive(false);
        // The drawer holds a plain pointer back to this rectangle; it is cut before the drawer is
        // freed, so that a late Draw would do nothing.
        FDrawer->Rectangle = nullptr;
        XalFree(FDrawer);
        FDrawer = nullptr;
    }
    // The lines first: they refer to the render state.
    XalFreeAndNil(FLines);
    XalFreeAndNil(FRenderState);
    TSuperXalObject::ReleaseResources();
}

void TRectangleIM::SetCorners(const TD3DVector& a, const TD3DVector& b) {
    FCorner1 = a;
    FCorner2 = b;
}

void TRectangleIM::SetVisible(bool on) {
    // OnDraw tests this flag too, so a hidden outline writes no geometry even if its drawer is
    // called.
    FVisible = on;
    if (FDrawer) FDrawer->SetActive(on);
}

void TRectangleIM::BuildGeometry(TRectangleIMVertex (&vertices)[4], uint16_t (&indices)[8]) const {
    const float xs[2] = {FCorner1.x, FCorner2.x}, ys[2] = {FCorner1.y, FCorner2.y};
    // The low bit of i picks the x and the high bit the y: i = 2 gives xs[0] and ys[1], the point
    // (x1, y2). The corners need no sorting, as the outline is the same whichever way the drag
    // went.
    for (int i = 0; i < 4; ++i) vertices[i] = TRectangleIMVertex{xs[i & 1], ys[i >> 1], FCorner1.z, 1, FColour};
    // The path goes 0, 1, 3, 2 and back to 0 because vertices 1 and 2 are opposite corners;
    // joining them in numeric order would draw a diagonal.
    const uint16_t lines[8] = {0, 1, 1, 3, 3, 2, 2, 0};
    std::copy(std::begin(lines), std::end(lines), indices);
}

// ---- the base surface ----

TD3DVector TSurfaceDeSelection::ClampToViewport(const TD3DVector& p) const {
    if (!FViewport) return p;
    const float x0 = float(FViewport->dwX), y0 = float(FViewport->dwY);
    // Both edges are included: with dwX = 100 and dwWidth = 800, an x of 950 becomes 900 and an x
    // of 40 becomes 100. The z passes through unchanged.
    return TD3DVector{std::clamp(p.x, x0, x0 + float(FViewport->dwWidth)),
                      std::clamp(p.y, y0, y0 + float(FViewport->dwHeight)), p.z};
}

// ---- the 2D surface ----

TSurfaceDeSelectionRectangle2D* TSurfaceDeSelectionRectangle2D::Create(TSuperCameraNavigator* camera, int32_t level,
                                                                       TVirtualDrawer_Handler* drawers,
                                                                       TXalViewport* viewport) {
    auto* s = XalNew<TSurfaceDeSelectionRectangle2D>();
    s->CreateOn(viewport);
    s->FCamera = camera;
    s->FLevel = level;
    s->FDrawers = drawers;
    return s;
}

void TSurfaceDeSelectionRectangle2D::ReleaseResources() {
    if (FRectangle) XalFree(FRectangle);
    if (FDebugRectangle) XalFree(FDebugRectangle);
    FRectangle = FDebugRectangle = nullptr;
    TSurfaceDeSelectionKardun::ReleaseResources();
}

namespace {
// The device's resolution; false without a device.
bool SurfaceScreenSize(float& width, float& height) {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectXResolutionReadOnly* res = init ? init->GetResolution() : nullptr;
    // The outputs stay untouched on failure; callers load them with the viewport's size beforehand
    // and so keep it as the fallback.
    if (!res || res->Width() <= 0 || res->Height() <= 0) return false;
    width = float(res->Width());
    height = float(res->Height());
    return true;
}
}  // namespace

float TSurfaceDeSelectionRectangle2D::GetClickThreshold() const {
    float width = FViewport ? float(FViewport->dwWidth) : 0, height = 0;
    SurfaceScreenSize(width, height);
    // A width of 1920 gives 19.2 pixels. With neither device nor viewport the result is 0, and a
    // click then needs a mouse that did not move at all.
    return width / 100;
}

TD3DVector TSurfaceDeSelectionRectangle2D::MouseClamped() const {
    TD3DVector mouse{0, 0, 0};
    if (TVirtualUserInputState* state = CurrentUserInputState()) state->GetMousePosition(mouse);
    mouse.z = 0;
    return ClampToViewport(mouse);
}

TRectangleIM* TSurfaceDeSelectionRectangle2D::MakeRectangle(uint32_t colour) const {
    return FLayer ? TRectangleIM::CreateInLayer(FLayer, colour) : TRectangleIM::Create(FDrawers, colour);
}

void TSurfaceDeSelectionRectangle2D::SetRemoveMode(bool on) {
    TSurfaceDeSelectionKardun::SetRemoveMode(on);
    if (FRectangle) FRectangle->SetColour(on ? kSelectionRed : kSelectionGreen);
}

bool TSurfaceDeSelectionRectangle2D::IsClick() {
    const float t = GetClickThreshold();
    // Each axis is tested alone and the limit counts as a click: with a threshold of 10, a drag of
    // (10, 10) is still a click, while (11, 0) is not.
    return std::fabs(FStart.x - FCurrent.x) <= t && std::fabs(FStart.y - FCurrent.y) <= t;
}

void TSurfaceDeSelectionRectangle2D::Show() {
    FShown = true;
    // Made once and kept until ReleaseResources; Hide merely switches it off. The layer is read at
    // this moment, so one set later does not move an existing outline.
    if (!FRectangle) FRectangle = MakeRectangle(kSelectionGreen);
    if (FDebugRectangle) FDebugRectangle->SetVisible(true);
    FRectangle->SetCorners(FStart, FCurrent);
    FRectangle->SetVisible(true);
}

void TSurfaceDeSelectionRectangle2D::Hide() {
    FShown = false;
    if (FRectangle) FRectangle->SetVisible(false);
    if (FDebugRectangle) FDebugRectangle->SetVisible(false);
}

// Collapses the rectangle to one point, which IsClick accepts until the mouse is dragged past the
// threshold. The drawn outline is not touched here; Show or UpdateToCursor passes it the new
// corners.
void TSurfaceDeSelectionRectangle2D::BeginAtCursor() {
    FStart = MouseClamped();
    FCurrent = FStart;
    FMinX = FMaxX = FStart.x;
    FMinY = FMaxY = FStart.y;
}

void TSurfaceDeSelectionRectangle2D::UpdateToCursor() {
    FCurrent = MouseClamped();
    if (FRectangle) FRectangle->SetCorners(FStart, FCurrent);
    // Sorted so that a drag in any direction gives a proper range: from (300, 200) to (100, 250)
    // the minimum is (100, 200) and the maximum (300, 250).
    FMinX = std::min(FStart.x, FCurrent.x);
    FMaxX = std::max(FStart.x, FCurrent.x);
    FMinY = std::min(FStart.y, FCurrent.y);
    FMaxY = std::max(FStart.y, FCurrent.y);
    if (FDebugRectangle) FDebugRectangle->SetCorners(GetMinCorner(), GetMaxCorner());
}

void TSurfaceDeSelectionRectangle2D::CollectVisibleUnitsInRect(const TD3DVector& c1, const TD3DVector& c2,
                                                               TNewList* list) {
    if (THelperSelection* helper = THelperSelection::Global()) helper->CollectVisibleUnitsInRect(c1, c2, list);
}

void TSurfaceDeSelectionRectangle2D::CollectInRectangle(TNewList* list) {
    CollectVisibleUnitsInRect(ClampToViewport(GetMinCorner()), ClampToViewport(GetMaxCorner()), list);
}

void TSurfaceDeSelectionRectangle2D::CollectOnScreen(TNewList* list) {
    float w = FViewport ? float(FViewport->dwWidth) : 0, h = FViewport ? float(FViewport->dwHeight) : 0;
    SurfaceScreenSize(w, h);
    CollectVisibleUnitsInRect(TD3DVector{0, 0, 0}, TD3DVector{w, h, 0}, list);
}

void TSurfaceDeSelectionRectangle2D::CollectSelectable(TNewList* list) {
    if (!list) return;
    // Emptied before the helper and the unit list are looked up, so that a caller gets an empty
    // list and not an earlier result when either is absent.
    list->Clear();
    THelperSelection* helper = THelperSelection::Global();
    TUnitXalList* units = GetUnitXalList();
    if (!helper || !units) return;
    const TD3DVector low = GetMinCorner(), high = GetMaxCorner();
    // While the editor is open every editable object is taken, decors and markers among them:
    // their types carry no soldier's data.
    const TCFFlags* flags = CFFlags();
    const bool editorOpen = flags && flags->FEditor;
    for (TXalListNode* n = units->Head(); n; n = n->GetNext()) {
        auto* unit = dynamic_cast<TunitBalise*>(n->GetData());
        if (!unit || unit->IsXalDead() || !unit->IsVisible()) continue;
        auto* type = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
        // Outside the editor a type without SoldatCarac is passed over; with the editor open that
        // test is waived, but the unit must still be an IIEditable.
        if (!type || (!type->SoldatCarac && !editorOpen) || !dynamic_cast<IIEditable*>(unit)) continue;
        if (helper->IsInScreenRectangle(unit, low, high)) list->Add(unit);
    }
    // A click's rectangle can still cover several units, so the list is cut down to the one
    // nearest the point where the button went down. A real drag keeps them all.
    if (IsClick() && list->GetCount() > 0) {
        TunitBalise* nearest = helper->ClosestToScreenPoint(list, FStart);
        list->Clear();
        if (nearest) list->Add(nearest);
    }
}

bool TSurfaceDeSelectionRectangle2D::IsAddModifier() {
    TVirtualUserInputState* state = CurrentUserInputState();
    return state && state->IsShiftDown();
}

bool TSurfaceDeSelectionRectangle2D::ShouldTrack() {
    TVirtualUserInputState* state = CurrentUserInputState();
    if (!state || !state->GetIsLeftMouseButtonDown()) return false;
    // A drag has to start on the screen and off the 2D interface, but once the rectangle is shown
    // it goes on wherever the mouse moves, until the left button is released.
    return FShown || (state->GetIsMouseInScreen() && !state->GetIsMouseInInterface2D());
}

void TSurfaceDeSelectionRectangle2D::SetDebugMode(bool on) {
    // The debug rectangle's existence is the mode itself, so this test also prevents a second one
    // from being made over the first, or a null one from being freed.
    if (on == GetDebugMode()) return;
    if (on) {
        FDebugRectangle = MakeRectangle(kSelectionRed);
        // Given the present corners at once, since the mode may be switched on in mid-drag, before
        // the next UpdateToCursor.
        FDebugRectangle->SetCorners(GetMinCorner(), GetMaxCorner());
        FDebugRectangle->SetVisible(true);
    } else {
        XalFree(FDebugRectangle);
        FDebugRectangle = nullptr;
    }
}

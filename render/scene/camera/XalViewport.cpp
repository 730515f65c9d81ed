/*
 * Holds a drawing rectangle with its depth range, copies it into the device's record on Apply, and
 * answers point tests and corner queries from the same fields. The full-screen form takes its size
 * from the running resolution, at construction and again whenever device objects are restored.
 */
#include "render/scene/camera/XalViewport.h"

#include "app/graphics/XalDirectXResolution.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalViewport)
void TXalViewport::BindProperties(TPropertyBinder<TXalViewport>& b) {
    b.prop("dwX", &TXalViewport::dwX);
    b.prop("dwY", &TXalViewport::dwY);
    b.prop("dwWidth", &TXalViewport::dwWidth);
    b.prop("dwHeight", &TXalViewport::dwHeight);
    b.prop("dvMinZ", &TXalViewport::dvMinZ);
    b.prop("dvMaxZ", &TXalViewport::dvMaxZ).def(1.0);
}

XAL_IMPLEMENT_CLASS(TXalViewportFullScreen)

TXalViewport::TXalViewport(uint32_t width, uint32_t height) : dwWidth(width), dwHeight(height) {}

TXalViewport* TXalViewport::CreateFrom(const TXalViewport& from) {
    // The copy is a plain TXalViewport even when the source is a full-screen one, so it does not
    // follow later mode changes.
    auto* v = XalNew<TXalViewport>(from.dwWidth, from.dwHeight);
    v->dwX = from.dwX;
    v->dwY = from.dwY;
    v->dvMinZ = from.dvMinZ;
    v->dvMaxZ = from.dvMaxZ;
    return v;
}

void TXalViewport::Apply() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w) return;
    platform::TViewport vp;
    vp.X = dwX;
    vp.Y = dwY;
    vp.Width = dwWidth;
    vp.Height = dwHeight;
    vp.MinZ = dvMinZ;
    vp.MaxZ = dvMaxZ;
    w->SetViewport(vp);
}

// The margin widens the rectangle on every side: a width of 800 at x = 0 with margin 10 accepts
// −10 to 810. A negative margin shrinks it.
bool TXalViewport::ContainsPointXY(float x, float y, float margin) const {
    const float x0 = float(dwX), y0 = float(dwY);
    return x0 - margin <= x && x <= x0 + float(dwWidth) + margin && y0 - margin <= y &&
           y <= y0 + float(dwHeight) + margin;
}

TD3DVector TXalViewport::GetTopLeft() const { return {float(dwX), float(dwY), dvMinZ}; }

TD3DVector TXalViewport::GetCenter() const {
    return {float(dwX) + float(dwWidth) / 2, float(dwY) + float(dwHeight) / 2, (dvMinZ + dvMaxZ) / 2};
}

// Names the last pixel, not the edge: 0 + 800 − 1 = 799. The sums are made in int64_t, so a width
// of 0 at x = 0 gives −1 instead of wrapping round.
TD3DVector TXalViewport::GetBottomRight() const { return {float(GetRight()), float(GetBottom()), dvMaxZ}; }

void TXalViewportFullScreen::RestoreDeviceObjects() {
    TXalViewport::RestoreDeviceObjects();
    UpdateSize();
}

void TXalViewportFullScreen::UpdateSize() {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectXResolutionReadOnly* res = init ? init->GetResolution() : nullptr;
    // Keeps the last size when no usable mode is known; a negative value would turn into a huge
    // unsigned one below.
    if (!res || res->Width() <= 0 || res->Height() <= 0) return;
    dwWidth = uint32_t(res->Width());
    dwHeight = uint32_t(res->Height());
}

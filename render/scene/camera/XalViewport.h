#pragma once
// The rectangle of the render target a scene draws into, laid out and handed to the device as
// the device's own viewport record. The full-screen form follows every mode change.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "render/core/DirectXGraphicDependantObject.h"

class TXalViewport : public TDirectXGraphicDependantObject {
    XAL_CLASS(TXalViewport, TDirectXGraphicDependantObject)
public:
    TXalViewport() = default;
    // Origin 0, 0 and the depth range 0 to 1.
    TXalViewport(uint32_t width, uint32_t height);
    // A new viewport with the six fields of `from`.
    static TXalViewport* CreateFrom(const TXalViewport& from);

    uint32_t GetX() const { return dwX; }
    uint32_t GetY() const { return dwY; }
    int64_t GetRight() const { return int64_t(dwX) + dwWidth - 1; }
    int64_t GetBottom() const { return int64_t(dwY) + dwHeight - 1; }
    // Sets the viewport on the device through the wrapper (nothing without one).
    void Apply();
    // Both ends included, so x = dwX + dwWidth (one past the last pixel) is inside with margin 0.
    bool ContainsPointXY(float x, float y, float margin) const;
    bool ContainsPoint(const TD3DVector& p, float margin) const { return ContainsPointXY(p.x, p.y, margin); }
    bool ContainsProjectedPoint(const TD3DVector& p) const { return ContainsPoint(p, 0) && p.z >= dvMinZ; }
    TD3DVector GetTopLeft() const;
    TD3DVector GetCenter() const;
    TD3DVector GetBottomRight() const;

    uint32_t dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
    float dvMinZ = 0, dvMaxZ = 1;
};

// Always the device's current resolution.
class TXalViewportFullScreen : public TXalViewport {
    XAL_CLASS(TXalViewportFullScreen, TXalViewport)
public:
    TXalViewportFullScreen() { UpdateSize(); }
    void RestoreDeviceObjects() override;
    // Takes the running mode's width and height (unchanged while no device runs).
    void UpdateSize();
};

#pragma once
// Decal sons: a textured, optionally animated quad hung under a mobile, drawn every frame while
// visible through its decal support into the render layer of its animation's texture. A 2D decal
// is a sprite at its father's projected position; a 3D decal lies in its father's frame.
// Effects drive its position on the animation, its translation, its size and its colour.

#include <cstdint>

#include "effects/transform/EffetModificatorClasses.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/XalScalable.h"
#include "world/mobiles/Mobile.h"

class TSuperSupportForDecal;
class TTextureAnimation;
class TVirtualDrawer_IIXalDrawable;
class TXalGraphicScene_3D;

class TMobileSonNewDecal : public TMobileSon,
                           public IIXalTranslatable,
                           public IIXalDrawable,
                           public IIXalCursorableValue,
                           public IIXalScalable,
                           public IIXalColoriable {
    XAL_CLASS(TMobileSonNewDecal, TMobileSon)
public:
    // The largest animation position an effect may set.
    static constexpr float kMaxCursor = 1000000.0f;

    // Drawing belongs to the subclasses.
    void Draw(IIGeometryCache* cache) override { (void)cache; }

    void InitSupport(TXalGraphicScene_3D* scene, float sizeX, float sizeY, float propCentreX, float propCentreY);
    // Takes a reference on the new animation and releases the old; the drawer joins the layer of
    // the animation's texture.
    void SetAnimation(TTextureAnimation* animation);
    // The nearest ancestor that filters the triangles it is given, for the support.
    void FindTriangleExportFilter();

    void SetXalPosition(const TD3DVector& position) override;
    TD3DVector GetXalPosition() override;
    float GetCursor() override { return FAnimationPosition; }
    // Kept within 0 … kMaxCursor; its fractional part picks the frame.
    void SetCursor(float value) override;
    float GetCursorLength() override { return kMaxCursor; }
    void SetScale(const TD3DVector& scale) override;
    TD3DVector GetScale() override;
    using TMobileSon::GetScale;
    void SetXalColor(uint32_t argb) override { FColour = argb; }
    uint32_t GetXalColor() override { return FColour; }

    void InitSon() override;
    void OnVisibilityChanged() override;
    void OnKill() override;
    void ReleaseResources() override;

    TSuperSupportForDecal* GetSupport() const { return FSupport; }
    TTextureAnimation* GetAnimation() const { return FAnimation; }
    TVirtualDrawer_IIXalDrawable* GetDrawer() const { return FDrawer; }
    float GetPhase() const { return FPhase; }
    void SetSubdivisions(int32_t n) { FSubdivisions = n; }
    int32_t GetSubdivisions() const { return FSubdivisions; }

protected:
    void ReleaseDecal();

    TSuperSupportForDecal* FSupport = nullptr;  // owned
    float FAnimationPosition = 0;
    float FPhase = 0;
    uint32_t FColour = 0xFFFFFFFFu;
    TVirtualDrawer_IIXalDrawable* FDrawer = nullptr;  // owned
    TTextureAnimation* FAnimation = nullptr;        // counted
    int32_t FSubdivisions = 0;
    IIXalTriangleExportFilterWithOutput* FFilter = nullptr;
};

// A screen sprite at the father's projected position.
class TMobileSonNewDecal2D : public TMobileSonNewDecal {
    XAL_CLASS(TMobileSonNewDecal2D, TMobileSonNewDecal)
public:
    void Draw(IIGeometryCache* cache) override;
    bool Pure2D = false;
    bool NoZClipping = false;
    float ZBias = 0;
};

// A quad lying in the father's frame.
class TMobileSonNewDecal3D : public TMobileSonNewDecal {
    XAL_CLASS(TMobileSonNewDecal3D, TMobileSonNewDecal)
public:
    void Draw(IIGeometryCache* cache) override;
    TD3DVector LocalAnchor{};
};

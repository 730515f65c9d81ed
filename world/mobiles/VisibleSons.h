#pragma once
// The drawn sons whose visibility the scene's box tree decides: the son with a box of its own
// size and offset, and the son that carries a point light. Also how a mobile gets its manager
// from the main arena scene.

#include <cstdint>

#include "render/scene/arena/ZIDLight.h"
#include "world/mobiles/MobileSonLocal.h"

class TBoundingVolume;

// A manager for the mobile whose proxy sits in the main arena scene's box tree, seen by its
// camera, with `volume` (owned by the proxy). Without a main arena scene: nil, and the volume
// is freed.
TVisibilityManager* CreateSceneVisibilityManager(TMobile* mobile, TBoundingVolume* volume);

class TMobileSonVisibilityBoundingBox : public TMobileSonWithVisibilityManager {
    XAL_CLASS(TMobileSonVisibilityBoundingBox, TMobileSonWithVisibilityManager)
public:
    // The box's extents; the box is rebuilt.
    virtual void SetBoxSize(const TD3DVector& size);
    TD3DVector GetBoxSize() const { return FSize; }
    // The box's centre relative to the son; the box is rebuilt.
    virtual void SetTranslation(const TD3DVector& offset);
    TD3DVector GetTranslation() const { return FOffset; }
    // A cube of side 2r.
    void SetRadius(float r) { SetBoxSize({2 * r, 2 * r, 2 * r}); }
    float GetRadius() const { return FSize.x / 2; }
    // Between the two, changes only note that a rebuild is due; EndUpdate rebuilds once.
    void BeginUpdate() { FSuspended = true; }
    void EndUpdate();
    // The son's position plus the offset.
    void GetPosition(TD3DVector& out) override;
    bool IsBoxRegistered() const { return FRegistered; }
    int GetRebuildCount() const { return FRebuilds; }

protected:
    void Rebuild();

    TD3DVector FSize{};
    TD3DVector FOffset{};
    bool FSuspended = false;
    bool FPending = false;
    bool FRegistered = false;
    int FRebuilds = 0;
};

// Carries a point light that follows it; its range is the box's radius.
class TMobileSonLight : public TMobileSonVisibilityBoundingBox, public IIXalLightOwner {
    XAL_CLASS(TMobileSonLight, TMobileSonVisibilityBoundingBox)
public:
    // The light is the son's from now on.
    void AttachLight(ZIDLightPoint* light);
    void SetBoxSize(const TD3DVector& size) override;
    void SetTranslation(const TD3DVector& offset) override;
    void OnMoved() override;
    void OnKill() override;
    void ReleaseResources() override;
    // Diffuse half the colour, specular 0.15 of it.
    void SetColor(uint32_t c);
    uint32_t GetColor() const;
    TXalTypeFunctionalBounder* GetFunctionalBounder() const override;
    ZIDLight* GetPointLight() override { return FLight; }
    ZIDLightPoint* GetLight() const { return FLight; }

    // Live light sons.
    static int LiveCount();

private:
    void PlaceLight();
    void FreeLight();
    ZIDLightPoint* FLight = nullptr;
};

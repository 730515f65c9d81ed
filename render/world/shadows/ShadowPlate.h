#pragma once
// The ground plate that shows a real-time shadow: the terrain's triangles under the shadow's
// box, textured from the requester's block through the shadow's own projection (world → the
// model's light-space unit cube → the block), so the shadow falls along the sun, not straight down.

#include <cstdint>

#include "foundation/services/MicroTimer.h"
#include "render/world/plates/RectanglePlaqueSurTerrain.h"

class TDXSurfaceForTextureIM_RenderTarget;
class TObjetARendreCacheMultiCalque;
class TRealTimeShadowRequester;
class TXalGraphicScene3D_ForShadow;

class TMobileSonRectanglePlaqueSurTerrain_ShadowNew : public TMobileSonRectanglePlaqueSurTerrain {
    XAL_CLASS(TMobileSonRectanglePlaqueSurTerrain_ShadowNew, TMobileSonRectanglePlaqueSurTerrain)
public:
    // Height of the shadow volume above the base depth, in the unit cube of the shadow.
    static constexpr float kTopDepth = 3.0f;

    void SetRequester(TRealTimeShadowRequester* requester);
    TRealTimeShadowRequester* GetRequester() const { return FRequester; }
    void SetRaised(bool raised) { FRaised = raised; }
    // Follows the requester: its projection, its block; re-records the cases when either moved.
    void UpdateFromRequester();

    void Draw() override;
    void MakeVertex(const TD3DVector& worldPoint, void* vertex) override;
    void ComputeRectangle(float& minX, float& minY, float& maxY, float& maxX) override;
    void BeforeRebuild() override;

    const TD3DMatrix& GetWorldToUnit() const { return FWorldToUnit; }
    const TD3DMatrix& GetTextureMatrix() const { return FTexture; }
    float MinZ = 0, MaxZ = kTopDepth;

private:
    TRealTimeShadowRequester* FRequester = nullptr;  // not owned
    TD3DMatrix FC = kIdentityMatrix, FWorldToUnit = kIdentityMatrix, FTexture = kIdentityMatrix;
    TD3DVector FBlockMin{0, 0, 0}, FBlockMax{1, 1, 1};
    bool FRaised = false;
};

// The real-time shadow of a model, as a unit's shadow carac makes it: while the plate is
// visible and its father (the model's son) has a mesh, it keeps a requester on that mesh in the
// shadow scene, follows the father's matrix and animation phase, and draws from the block the
// requester was given.
class TMobileSonForShadow : public TMobileSonRectanglePlaqueSurTerrain_ShadowNew, public IIOnTimer {
    XAL_CLASS(TMobileSonForShadow, TMobileSonRectanglePlaqueSurTerrain_ShadowNew)
public:
    void SetShadowScene(TXalGraphicScene3D_ForShadow* scene) { FScene = scene; }
    TXalGraphicScene3D_ForShadow* GetShadowScene() const { return FScene; }
    void SetLayerIndex(int32_t index) { FLayerIndex = index; }
    // What the plate's visibility, moves, initialisation and timer run (see the class comment).
    void UpdateRequester();
    void OnTimer() override;
    void OnVisibilityChanged() override;
    void OnMoved() override;
    void OnKill() override;
    void ReleaseResources() override;
    bool HasTimer() const { return FTimer != nullptr; }
    // The requester this plate made (nil while it has none).
    TRealTimeShadowRequester* GetOwnRequester() const { return FOwnRequester; }

private:
    void ReleaseRequester();
    void StopTimer();
    // The plate draws from the block's target once the requester has a block.
    void AttachObjetARendre();

    TXalGraphicScene3D_ForShadow* FScene = nullptr;
    TMicroTimer* FTimer = nullptr;
    TRealTimeShadowRequester* FOwnRequester = nullptr;  // owned
    TDXSurfaceForTextureIM_RenderTarget* FDrawnTarget = nullptr;
    int32_t FLayerIndex = 0;
    bool FFirstUpdateDone = false;
    bool FUpdating = false;
};

#pragma once
// The ground plate that shows a real-time shadow: the terrain's triangles under the shadow's
// box, textured from the requester's block through the shadow's own projection (world → the
// model's light-space unit cube → the block), so the shadow falls along the sun, not straight down.

#include <cstdint>

#include "render/world/plates/RectanglePlaqueSurTerrain.h"

class TRealTimeShadowRequester;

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

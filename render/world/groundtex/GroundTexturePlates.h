#pragma once
// Ground-texture plates that follow their father: the oriented plate turns its rectangle with
// the father's whole matrix (the texture maps through the inverse of that matrix), the scaled
// plate only grows with the father's scale.

#include "render/world/plates/RectanglePlaqueSurTerrain.h"

class TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix : public TMobileSonRectanglePlaqueSurTerrain {
    XAL_CLASS(TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix, TMobileSonRectanglePlaqueSurTerrain)
public:
    void ComputeRectangle(float& minX, float& minY, float& maxY, float& maxX) override;
    void BeforeRebuild() override;
    void MakeVertex(const TD3DVector& worldPoint, void* vertex) override;
    void OnPlateMoved() override { SetGeometryAndRebuild(); }

    // The father's matrix with the rectangle's offset in its translation.
    TD3DMatrix PlacementMatrix();
    const TD3DMatrix& GetWorldToTexture() const { return FWorldToTexture; }

    float HeightRange = 0;
    bool UseWClipping = false;
    float FifthClipValue = 0;
    bool Optimize = false;

protected:
    TD3DMatrix FWorldToTexture = kIdentityMatrix;
};

class TMobileSonRectanglePlaqueSurTerrain_UsePereScale : public TMobileSonRectanglePlaqueSurTerrain {
    XAL_CLASS(TMobileSonRectanglePlaqueSurTerrain_UsePereScale, TMobileSonRectanglePlaqueSurTerrain)
public:
    void ComputeRectangle(float& minX, float& minY, float& maxY, float& maxX) override;
    float GetScaleU(float a, float b) override;
    float GetScaleV(float a, float b) override;

private:
    TD3DVector FatherScale();
};

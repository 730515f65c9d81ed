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

class TSoftwareVertexShaderSingleStreamComputeBoundingBox;

// A static shadow's plate: lifted and faded only when it clips its height range; after a move
// the next fill measures the height of the terrain it covers, and its visibility box keeps the
// part of the shadow's height range the terrain really reaches.
class TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific
    : public TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix {
    XAL_CLASS(TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix_ShadowSpecific,
              TMobileSonRectanglePlaqueSurTerrain_UsePereMatrix)
public:
    void BeforeRebuild() override;
    void RebuildRecorder(TGraphicCaseRecorderForSticker* recorder) override;
    void AfterRebuild() override;
    void MakeVertex(const TD3DVector& worldPoint, void* vertex) override;
    void OnPlateMoved() override;
    void ReleaseResources() override;
    // The box is made again from the rectangle and its height measured at the next fill.
    void MeasureAgain();
    bool IsMeasured() const { return FMeasured; }
    // The world box of the plate: the rectangle's, its height narrowed to what was measured.
    const TD3DVector& GetVisibilityMin() const { return FBoxMin; }
    const TD3DVector& GetVisibilityMax() const { return FBoxMax; }

    bool ClipShadows = false;

private:
    TSoftwareVertexShaderSingleStreamComputeBoundingBox* FMeasure = nullptr;  // owned, during a measuring fill
    TD3DVector FBoxMin{}, FBoxMax{};
    bool FMeasured = false;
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

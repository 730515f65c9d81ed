#pragma once
// One request for a static shadow texture: the model, its heading and animation phase, where
// the picture goes and how large it may be. The generation scene renders it once from the sun;
// the generator then saves the picture and lays it on the ground under the unit.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TBoundingBox_Ajust_CameraIsoMetrique;
class TMultiCalqueIMArray;
class TNewXalXFile_LodContainer;
class TPorteXalRepereXFile_Independant;
class TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific;
class TTarga;
class TXalViewport;

class TGenerateurOmbreStatique : public TSuperXalObject {
    XAL_CLASS(TGenerateurOmbreStatique, TSuperXalObject)
public:
    void ReleaseResources() override;

    // The world size of a model whose box is (min, max) under the model matrix m: the box's
    // mean side, widened as the model leans away from upright, doubled.
    static float WorldSizeOf(const TD3DVector& min, const TD3DVector& max, const TD3DMatrix& m);
    // The model matrix of the heading: a turn about z by the whole-degree heading.
    static TD3DMatrix HeadingMatrix(float angleDeg);

    // Viewport, size and camera fit for a model box (min, max) seen by `fitter`; answers the
    // fitted model matrix the scene draws the model with.
    TD3DMatrix PrepareBox(TBoundingBox_Ajust_CameraIsoMetrique& fitter, const TD3DVector& min, const TD3DVector& max);

    // The generation scene's step: the model ModelASETest at phase ClefModelASE, turned by the
    // heading, fitted by `fitter` and shown in `layers` until ReleaseHolder. A model that does
    // not load is reported; the box is then empty and nothing is drawn.
    TD3DMatrix Prepare(TBoundingBox_Ajust_CameraIsoMetrique& fitter, TMultiCalqueIMArray* layers);
    // Takes the model out of the scene's layers (a request is drawn once).
    void ReleaseHolder();
    TPorteXalRepereXFile_Independant* GetHolder() const { return FHolder; }
    const TD3DVector& GetBoxMin() const { return FBoxMin; }
    const TD3DVector& GetBoxMax() const { return FBoxMax; }

    // The same seen by a camera at the origin with view matrix `view` (the viewport its whole
    // picture).
    TD3DMatrix PrepareBoxSeenFrom(const TD3DMatrix& view, const TD3DVector& min, const TD3DVector& max);
    // The view matrix of a camera at the origin looking along the sun, its up as near to +z as
    // the sun allows.
    static TD3DMatrix SunView(const TD3DVector& sun);

    // The side the saved texture will have for a rendered picture of `imageWidth` pixels.
    int32_t TextureSide(int32_t imageWidth) const;
    // Where the picture is written: the per-user data folder + the image name (with '/').
    std::string ImageFilePath() const;
    // Resizes a copy of the rendered picture and writes it. False when the user declined to
    // overwrite or the file could not be written (`error` says why then).
    bool SaveImage(const TTarga& rendered, std::string* error = nullptr);

    // The ground carac that lays the saved picture under a unit; one reference for the caller.
    TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific* BuildGroundCarac() const;

    const TD3DMatrix& GetPlacement() const { return FPlacement; }
    float GetWorldSize() const { return FWorldSize; }
    TXalViewport* GetViewport() const { return FViewport; }

    std::string ModelASETest;
    int32_t LodModelASE = 0;
    float ClefModelASE = 0;
    float AngleModelASE = 0;
    std::string ObjetQDLName, ImageOmbreFileName, QDLOmbreFileName;
    bool AskIfOverwrite = false;
    float UnitsPerTexel = 1;
    int32_t MinTextureWidth = 32, MaxTextureWidth = 256;
    int32_t ShadowTextureComputeSize = 256;
    int32_t OmbreR = 0, OmbreG = 0, OmbreB = 0, OmbreA = 0;
    bool OptimizeForTriangleCount = false;
    TSuperXalObject* Scene = nullptr;  // the generation scene, not owned

private:
    TD3DMatrix FPlacement = kIdentityMatrix;
    float FWorldSize = 0;
    TXalViewport* FViewport = nullptr;  // owned
    TPorteXalRepereXFile_Independant* FHolder = nullptr;  // owned, while the scene draws the model
    TNewXalXFile_LodContainer* FContainer = nullptr;      // one reference, with the holder
    TD3DVector FBoxMin{}, FBoxMax{};
};

void AppendStaticShadowClasses(std::vector<TXalClassRef>& list);

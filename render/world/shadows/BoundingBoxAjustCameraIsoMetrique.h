#pragma once
// Fits a model's box into a viewport of an isometric camera: the model matrix that makes the
// box fill the viewport's part of the reference viewport, centred at mid-depth, and the
// placement that lays the same rectangle on the ground across the camera's direction.

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TSuperCameraNavigator;
class TXalViewport;

class TBoundingBox_Ajust_CameraIsoMetrique : public TSuperXalObject {
    XAL_CLASS(TBoundingBox_Ajust_CameraIsoMetrique, TSuperXalObject)
public:
    TBoundingBox_Ajust_CameraIsoMetrique() = default;
    TBoundingBox_Ajust_CameraIsoMetrique(TSuperCameraNavigator* camera, TXalViewport* viewport)
        : FCamera(camera), FReference(viewport) {}
    void SetViewport(TXalViewport* viewport) { FReference = viewport; }

    // min, max: the box in model space; m: the model matrix. Out: the fitted model matrix and
    // the placement of the ground rectangle.
    void FitBox(TXalViewport* viewport, const TD3DVector& min, const TD3DVector& max, const TD3DMatrix& m,
                TD3DMatrix& fitted, TD3DMatrix& placement);

    // The same with the camera given by its view matrix and clipping planes, and the viewports
    // by their rectangles (x, y, width, height).
    struct TRect {
        float X = 0, Y = 0, Width = 1, Height = 1;
    };
    static void FitBoxWith(const TD3DMatrix& view, float front, float back, const TRect& reference, const TRect& viewport,
                           const TD3DVector& min, const TD3DVector& max, const TD3DMatrix& m, TD3DMatrix& fitted,
                           TD3DMatrix& placement);

    // The scale and translation that fit the box (min, max) under the model matrix m into a
    // viewport of width × height pixels seen by this camera: one scale on all axes when
    // `uniform`, else one per axis in x and y.
    void FitBoxInViewport(const TD3DVector& min, const TD3DVector& max, float width, float height, const TD3DMatrix& m,
                          TD3DVector& scale, TD3DVector& translation, bool uniform);
    static void FitBoxInViewportWith(const TD3DMatrix& view, float fieldOfView, float aspect, const TRect& reference,
                                     const TD3DVector& min, const TD3DVector& max, float width, float height,
                                     const TD3DMatrix& m, TD3DVector& scale, TD3DVector& translation, bool uniform);

private:
    TSuperCameraNavigator* FCamera = nullptr;  // not owned
    TXalViewport* FReference = nullptr;        // not owned
};

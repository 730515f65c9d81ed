#pragma once
// The reflection's sky: a mesh holder that stays around the camera it follows, scaled so that
// the mesh spans the camera's depth of view whatever its modelled size.

#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"

class TSuperCameraNavigator;

class TPorteXalRepereXFile_FollowPositionCamera : public TPorteXalRepereXFile_Independant {
    XAL_CLASS(TPorteXalRepereXFile_FollowPositionCamera, TPorteXalRepereXFile_Independant)
public:
    TPorteXalRepereXFile_FollowPositionCamera() = default;
    // The camera is not owned: it must outlive the holder.
    TPorteXalRepereXFile_FollowPositionCamera(TMultiCalqueIMArray* layers, TSuperCameraNavigator* camera)
        : TPorteXalRepereXFile_Independant(layers), Camera(camera) {}
    // The matrix becomes a scale s = (front + back clipping) / (2 (maxX - minX)) on the three axes
    // with the camera's position as translation; a mesh without width keeps the scale 1.
    void FollowCamera(float meshMinX, float meshMaxX);

    TSuperCameraNavigator* Camera = nullptr;
};

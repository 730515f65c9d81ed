#pragma once
// The camera of the reflection: the source camera mirrored in a plane, following it every
// turn. Its handedness is the opposite of the source's, so it culls the other way round.

#include "render/scene/camera/SuperCameraNavigator.h"

class TXalPlan3D;

class TSuperCameraNavigator_Miroir : public TSuperCameraNavigator {
    XAL_CLASS(TSuperCameraNavigator_Miroir, TSuperCameraNavigator)
public:
    TSuperCameraNavigator_Miroir() = default;
    // Neither the source nor the plane is owned; both must outlive the camera or be changed first.
    TSuperCameraNavigator_Miroir(TSuperCameraNavigator* source, TXalViewport* viewport, float fieldOfView,
                                 TXalPlan3D* plane);
    void AfterConstruction() override;

    // Up, direction and position mirrored; clipping, field of view and aspect copied.
    void UpdateFromSource();
    void BeforeRender() override;

    TSuperCameraNavigator* Source = nullptr;
    TXalPlan3D* Plane = nullptr;
};

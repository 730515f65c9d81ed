/*
 * Keeps a camera at the mirror image of its source. The constructor only copies the source's pose,
 * or fixed defaults when there is none; the mirrored pose comes from UpdateFromSource, which runs
 * once after construction and again before each render.
 */
#include "render/world/water/SuperCameraNavigator_Miroir.h"

#include "render/world/water/XalPlan3D.h"

XAL_IMPLEMENT_CLASS(TSuperCameraNavigator_Miroir)
XAL_MARK_INTERNAL(TSuperCameraNavigator_Miroir)

TSuperCameraNavigator_Miroir::TSuperCameraNavigator_Miroir(TSuperCameraNavigator* source, TXalViewport* viewport,
                                                           float fieldOfView, TXalPlan3D* plane)
    : TSuperCameraNavigator(source ? source->GetPosition() : kVecZero, source ? source->GetDirection() : kVecX,
                            source ? source->GetUp() : kVecZ, source ? source->GetFrontClipping() : 1.0f,
                            source ? source->GetBackClipping() : 1000.0f, fieldOfView, viewport),
      Source(source),
      Plane(plane) {}

void TSuperCameraNavigator_Miroir::AfterConstruction() {
    TSuperCameraNavigator::AfterConstruction();
    UpdateFromSource();
    // Set once here: UpdateFromSource leaves the handedness as it is.
    if (Source) SetCameraMiroir(!Source->GetCameraMiroir());
}

void TSuperCameraNavigator_Miroir::UpdateFromSource() {
    // Without a source or a plane the camera keeps its last pose.
    if (!Source || !Plane) return;
    SetUp(Plane->ReflectVector(Source->GetUp()));
    SetPositionAndDirection(Plane->ReflectPoint(Source->GetPosition()), Plane->ReflectVector(Source->GetDirection()));
    SetClippingPlanes(Source->GetFrontClipping(), Source->GetBackClipping());
    SetDirectXFOV(Source->GetDirectXFOV());
    SetAspect(Source->GetAspect());
}

void TSuperCameraNavigator_Miroir::BeforeRender() {
    // Mirrored first, so that the base works on this turn's pose.
    UpdateFromSource();
    TSuperCameraNavigator::BeforeRender();
}

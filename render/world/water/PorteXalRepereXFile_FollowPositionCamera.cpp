/*
 * Rebuilds a mesh holder's matrix from the followed camera: one scale on the diagonal and the
 * camera's position in the fourth row.
 */
#include "render/world/water/PorteXalRepereXFile_FollowPositionCamera.h"

#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/XalGraphicScene.h"

XAL_IMPLEMENT_CLASS(TPorteXalRepereXFile_FollowPositionCamera)
XAL_MARK_INTERNAL(TPorteXalRepereXFile_FollowPositionCamera)

void TPorteXalRepereXFile_FollowPositionCamera::FollowCamera(float meshMinX, float meshMaxX) {
    if (!Camera) return;
    const float width = meshMaxX - meshMinX;
    // Clippings of 1 and 999 with a mesh 250 wide give 1000 / 500 = 2.
    const float s = width > 0 ? (Camera->GetFrontClipping() + Camera->GetBackClipping()) / (2 * width) : 1.0f;
    TD3DMatrix m = kIdentityMatrix;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    const TD3DVector p = Camera->GetPosition();
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    SetMatrix(m);
}

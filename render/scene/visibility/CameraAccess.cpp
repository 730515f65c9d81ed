/*
 * Answers each query with a fixed value whatever camera is passed: an identity matrix, clipping
 * from 1 to 1000 and a null box tester.
 */
#include "render/scene/visibility/CameraAccess.h"

// STAND-IN until the camera navigator exists.
namespace visibility_camera {
TD3DVector Position(TSuperCameraNavigator*) { return {}; }
const TD3DMatrix& CombinedMatrix(TSuperCameraNavigator*) { return kIdentityMatrix; }
float FrontClipping(TSuperCameraNavigator*) { return 1; }
float BackClipping(TSuperCameraNavigator*) { return 1000; }
TCameraBoundingBoxTesteur* BoxTester(TSuperCameraNavigator*) { return nullptr; }
}  // namespace visibility_camera

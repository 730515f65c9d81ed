#pragma once
// What visibility reads of a camera navigator, in one place.

#include "foundation/math/D3DVector.h"

class TSuperCameraNavigator;
class TCameraBoundingBoxTesteur;

namespace visibility_camera {
TD3DVector Position(TSuperCameraNavigator* camera);
// View × projection.
const TD3DMatrix& CombinedMatrix(TSuperCameraNavigator* camera);
float FrontClipping(TSuperCameraNavigator* camera);
float BackClipping(TSuperCameraNavigator* camera);
TCameraBoundingBoxTesteur* BoxTester(TSuperCameraNavigator* camera);
}  // namespace visibility_camera

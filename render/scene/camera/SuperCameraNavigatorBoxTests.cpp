// The navigator's side of its camera box tester: made with the navigator, told of every
// projection change, asked by the box tests, freed with it. The tester belongs to the
// visibility code; until it is built here, no tester exists and every box counts as visible
// and partly so, which draws too much but never hides anything.

#include "render/scene/camera/SuperCameraNavigator.h"

void TSuperCameraNavigator::CreateBoxTesteur() { FBoxTesteur = nullptr; }

void TSuperCameraNavigator::ReleaseBoxTesteur() { FBoxTesteur = nullptr; }

void TSuperCameraNavigator::BoxTesteurProjectionChanged() {}

void TSuperCameraNavigator::TestBox(const TD3DVector& minimum, const TD3DVector& maximum, float margin,
                                    bool& visible, bool& partial) {
    (void)minimum, (void)maximum, (void)margin;
    visible = partial = true;
}

void TSuperCameraNavigator::TestBoxWithScreenRect(const TD3DVector& minimum, const TD3DVector& maximum,
                                                  const TD3DVector& windowMin, const TD3DVector& windowMax,
                                                  float margin, bool& visible, bool& partial) {
    (void)minimum, (void)maximum, (void)windowMin, (void)windowMax, (void)margin;
    visible = partial = true;
}

void TSuperCameraNavigator::TestOrientedBox(TOrientedBoundingBox* box, float margin, bool& visible, bool& partial) {
    (void)box, (void)margin;
    visible = partial = true;
}

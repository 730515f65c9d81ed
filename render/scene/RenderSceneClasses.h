#pragma once
// The classes of the 3D scene and meshes that data may name, in registration order (after the
// 3D engine core's), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& RenderSceneClassList();
const std::vector<TXalClassRef>& RenderSceneInternalClassList();
// Registers RenderSceneClassList; registering again adds nothing.
void RegisterRenderSceneClasses();

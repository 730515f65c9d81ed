#pragma once
// The classes of the 3D engine core that data names, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& RenderCoreClassList();
// Registers them with the data language.
void RegisterRenderCoreClasses();

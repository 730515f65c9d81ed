#pragma once
// The classes of the 3D engine core that data may name, in registration order (after the
// application framework's), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& RenderCoreClassList();
const std::vector<TXalClassRef>& RenderCoreInternalClassList();
// Registers RenderCoreClassList; registering again adds nothing.
void RegisterRenderCoreClasses();

#pragma once
// The classes of the terrain and the visual effects drawn on the arena that data may name, in registration order (after those of the libraries
// below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& RenderWorldClassList();
const std::vector<TXalClassRef>& RenderWorldInternalClassList();
// Registers RenderWorldClassList; registering again adds nothing.
void RegisterRenderWorldClasses();
// Registers the data language's classes and those of every library up to this one, in order.
void RegisterClassesUpToRenderWorld();

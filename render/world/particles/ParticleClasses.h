#pragma once
// The particle classes the data names, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

void AppendParticleClasses(std::vector<TXalClassRef>& list);

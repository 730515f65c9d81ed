#pragma once
// The decal classes the data names, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

void AppendNewDecalClasses(std::vector<TXalClassRef>& list);

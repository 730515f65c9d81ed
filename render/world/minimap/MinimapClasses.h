#pragma once
// The minimap classes the data names, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

void AppendMinimapClasses(std::vector<TXalClassRef>& list);

#pragma once
#include <vector>

#include "foundation/object/SuperXalObject.h"

// The ground-occupation classes, in registration order.
void AppendOccupationClasses(std::vector<TXalClassRef>& list);

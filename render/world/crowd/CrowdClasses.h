#pragma once
// The arena crowd's classes the data names, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

void AppendCrowdClasses(std::vector<TXalClassRef>& list);

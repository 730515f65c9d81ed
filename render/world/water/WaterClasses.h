#pragma once
#include <vector>

#include "foundation/object/XalClass.h"

// The water's classes that data names, in registration order.
void AppendWaterClasses(std::vector<TXalClassRef>& list);

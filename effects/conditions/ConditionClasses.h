#pragma once
#include <vector>

#include "foundation/object/XalClass.h"

// The condition classes in registration order.
void AppendConditionClasses(std::vector<TXalClassRef>& list);

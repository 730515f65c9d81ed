#pragma once
#include <vector>

#include "foundation/object/XalClass.h"

// The target selectors, camp selectors and contexts with targets, in registration order.
void AppendSelectorClasses(std::vector<TXalClassRef>& list);

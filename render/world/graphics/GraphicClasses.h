#pragma once
// The graphic characteristics' classes, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

void AppendGraphicClasses(std::vector<TXalClassRef>& list);

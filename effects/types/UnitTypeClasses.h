#pragma once
#include <vector>

#include "foundation/object/XalClass.h"

// The unit-type descriptor and helper classes in registration order (the type itself is
// registered with the effects that create units).
void AppendUnitTypeClasses(std::vector<TXalClassRef>& list);

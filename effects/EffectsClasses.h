#pragma once
// The classes of effects, orders and rules that data may name, in registration order (after those of the libraries
// below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& EffectsClassList();
const std::vector<TXalClassRef>& EffectsInternalClassList();
// Registers EffectsClassList; registering again adds nothing.
void RegisterEffectsClasses();

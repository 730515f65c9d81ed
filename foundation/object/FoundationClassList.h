#pragma once
// Every class of the foundation that data may name, in registration order (the order fixes
// the network class and property numbers). Add new classes here, after their base.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& FoundationClassList();

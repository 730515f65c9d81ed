#pragma once
// Every class of the foundation that data may name, in registration order (the order fixes
// the network class and property numbers). Add new classes here, after their base.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& FoundationClassList();

// Foundation classes that can be built and publish properties but that data never names
// (runtime lists, counters, profiling, services): no registration, and the registry
// self-test does not ask for them in the list above.
const std::vector<TXalClassRef>& FoundationInternalClassList();

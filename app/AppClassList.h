#pragma once
// Every class of the application framework that data may name, in registration order (the
// order fixes the network class and property numbers): the engine base registers them after
// the data language's, before the first configuration file is read. Add new classes here,
// after their base.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& AppClassList();

// Classes of the framework that can be built and publish properties but that data never names
// (the task controller, the load-spreading lists): no registration, and the registry
// self-test does not ask for them in the list above.
const std::vector<TXalClassRef>& AppInternalClassList();

// Registers AppClassList; registering again adds nothing.
void RegisterAppClasses();

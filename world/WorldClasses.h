#pragma once
// The classes of the game world, its floors, mobiles, orders and path finding that data may name, in registration order (after those of the libraries
// below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& WorldClassList();
const std::vector<TXalClassRef>& WorldInternalClassList();
// Registers WorldClassList; registering again adds nothing.
void RegisterWorldClasses();

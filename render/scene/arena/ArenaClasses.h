#pragma once
// The classes of the arena scene and its services that data may name, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& ArenaClassList();

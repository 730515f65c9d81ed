#pragma once
// The camera classes that data may name, in registration order.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& MoversClassList();

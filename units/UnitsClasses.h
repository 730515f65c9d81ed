#pragma once
// The classes of the units, their combat and their AI that data may name, in registration
// order (after those of the libraries below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& UnitsClassList();
const std::vector<TXalClassRef>& UnitsInternalClassList();
// Registers UnitsClassList; registering again adds nothing.
void RegisterUnitsClasses();

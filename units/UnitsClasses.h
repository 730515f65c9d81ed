#pragma once
// The classes of the units, their combat and their AI that data may name, in registration
// order (after those of the libraries below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& UnitsClassList();
const std::vector<TXalClassRef>& UnitsInternalClassList();
// Registers UnitsClassList; registering again adds nothing.
void RegisterUnitsClasses();
// Registers the classes of every library up to the units' own, in the order the game's start-up
// registers them: what a program or test that builds a world of units needs.
void RegisterClassesUpToUnits();

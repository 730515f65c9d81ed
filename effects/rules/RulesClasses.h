#pragma once
// The classes of the compiled-in script functions, the player statistics and the sound effects.

#include <vector>

#include "foundation/object/XalClass.h"

void AppendRulesClasses(std::vector<TXalClassRef>& list);

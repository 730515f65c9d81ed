#pragma once
// The network play's classes that data may name, in registration order (after those of the
// libraries below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& SessionClassList();
const std::vector<TXalClassRef>& SessionInternalClassList();
// Registers SessionClassList; registering again adds nothing.
void RegisterSessionClasses();

#pragma once
// The classes of the in-game interface and input that data may name, in registration order
// (after those of the libraries below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& UiClassList();
const std::vector<TXalClassRef>& UiInternalClassList();
// Registers UiClassList; registering again adds nothing.
void RegisterUiClasses();

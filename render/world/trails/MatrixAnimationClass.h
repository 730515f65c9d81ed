#pragma once
// The class of the animated model's node frame, for the class lists: its header reads the
// effects' cursor interface, which does not sit with the render core's colour helpers.

#include "foundation/object/XalClass.h"

TXalClassRef MobileSonGeometricMatrixAnimationClass();

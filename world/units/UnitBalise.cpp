#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TunitBalise)

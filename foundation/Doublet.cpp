/*
 * Defines the class record of TDoublet, which FoundationClassList lists through StaticClass().
 */
#include "foundation/Doublet.h"

XAL_IMPLEMENT_CLASS(TDoublet)

/*
 * Implements the class entry for TDoublet, whose members are all inline.
 */
#include "foundation/containers/Doublet.h"

XAL_IMPLEMENT_CLASS(TDoublet)

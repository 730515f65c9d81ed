/*
 * Supplies only the XAL class implementation of SSStack.
 */
#include "qdl/SSStack.h"

XAL_IMPLEMENT_CLASS(SSStack)

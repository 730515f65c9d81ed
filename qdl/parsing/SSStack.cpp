/*
 * Holds only SSStack's implementation macro; its methods are inline in the header.
 */
#include "qdl/parsing/SSStack.h"

XAL_IMPLEMENT_CLASS(SSStack)

/*
 * Supplies only the XAL class implementation of TParseResultInfo, whose outcome LoadQDLText reads.
 */
#include "qdl/ParseResultInfo.h"

XAL_IMPLEMENT_CLASS(TParseResultInfo)

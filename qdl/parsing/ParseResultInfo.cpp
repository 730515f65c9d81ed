#include "qdl/parsing/ParseResultInfo.h"

#include "qdl/parsing/QDLConstTable.h"

XAL_IMPLEMENT_CLASS(TParseResultInfo)

void TParseResultInfo::ReleaseResources() {
    // The constants of the parsed file live until its result is released.
    if (TQDLConstTable* t = TQDLConstTable::Global()) t->Clear();
    TSuperXalObject::ReleaseResources();
}

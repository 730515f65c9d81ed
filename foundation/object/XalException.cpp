/*
 * Throws the read and write errors from one place each.
 */
#include "foundation/object/XalException.h"

void XalRaiseReadError(const std::string& what) { throw EXalReadError(what); }
void XalRaiseWriteError(const std::string& what) { throw EXalWriteError(what); }

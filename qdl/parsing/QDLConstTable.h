#pragma once
// The constants of the file being parsed: names (without regard to the case of a to z) to
// their value nodes, which the table does not own. Emptied when a file's parse starts and
// when its result is released, so no constant outlives its file.

#include "foundation/containers/XalDico.h"

class TQDLConstTable : public TXalDico {
    XAL_CLASS(TQDLConstTable, TXalDico)
public:
    explicit TQDLConstTable(int hashSize = 2048);
    void ReleaseResources() override;

    // The global table; nil until the QDL parser makes it.
    static TQDLConstTable* Global();
    // Makes the global table when there is none yet.
    static TQDLConstTable* Ensure();
    // Whether `value` is the value of one of the constants (every use shares it).
    bool HoldsValue(const TSuperXalObject* value);
};

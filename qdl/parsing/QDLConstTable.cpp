/*
 * Keeps the one global constant table, made on demand by Ensure and forgotten when it is released.
 */
#include "qdl/parsing/QDLConstTable.h"

XAL_IMPLEMENT_CLASS(TQDLConstTable)

namespace {
TQDLConstTable* gConstTable = nullptr;
}

TQDLConstTable::TQDLConstTable(int hashSize) : TXalDico(hashSize) {}

void TQDLConstTable::ReleaseResources() {
    if (gConstTable == this) gConstTable = nullptr;
    TXalDico::ReleaseResources();
}

TQDLConstTable* TQDLConstTable::Global() { return gConstTable; }

TQDLConstTable* TQDLConstTable::Ensure() {
    if (!gConstTable) gConstTable = XalNew<TQDLConstTable>(2048);
    return gConstTable;
}

bool TQDLConstTable::HoldsValue(const TSuperXalObject* value) {
    if (!value) return false;
    // The callback returns false at the node whose data is this very pointer; a non-null node from
    // the walk means found.
    return ForEachNode([&](TStDictNode* n) { return n->Data != value; }) != nullptr;
}

#include "foundation/object/QDLDatabaseHook.h"

bool XalRegisterInQDLDatabase(TSuperXalObject* o, const std::string& fullName) {
    const TFoundationImports& i = FoundationImports();
    if (!i.QDLRegisterHook || !o) return false;
    i.QDLRegisterHook(o, fullName, i.QDLRegisterContext);
    return true;
}

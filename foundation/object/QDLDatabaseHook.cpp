#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/object/SuperXalObject.h"

bool XalRegisterInQDLDatabase(TSuperXalObject* o, const std::string& fullName) {
    const TFoundationImports& i = FoundationImports();
    if (!i.QDLRegisterHook || !o) return false;
    i.QDLRegisterHook(o, fullName, i.QDLRegisterContext);
    // The slot stays filled between databases: an object a database took is marked so.
    return o->IsInQDLDatabase();
}

#include "foundation/object/QDLDatabaseHook.h"

namespace {
TQDLRegisterHook gRegisterHook = nullptr;
void* gRegisterCtx = nullptr;
}  // namespace

void SetQDLRegisterHook(TQDLRegisterHook hook, void* ctx) {
    gRegisterHook = hook;
    gRegisterCtx = ctx;
}

bool XalRegisterInQDLDatabase(TSuperXalObject* o, const std::string& fullName) {
    if (!gRegisterHook || !o) return false;
    gRegisterHook(o, fullName, gRegisterCtx);
    return true;
}

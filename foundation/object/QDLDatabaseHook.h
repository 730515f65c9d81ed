#pragma once
// Lets foundation objects enter the object database, which lives in the data layer above:
// the database installs the hook when it is created. Without it, registration does nothing.

#include <string>

class TSuperXalObject;

// Registers `o` under its full name ("@COUNTER/Frames"); the newest registration wins.
using TQDLRegisterHook = void (*)(TSuperXalObject* o, const std::string& fullName, void* ctx);
void SetQDLRegisterHook(TQDLRegisterHook hook, void* ctx);
// False when no database is there to take the name.
bool XalRegisterInQDLDatabase(TSuperXalObject* o, const std::string& fullName);

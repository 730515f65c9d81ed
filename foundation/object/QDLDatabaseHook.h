#pragma once
// Lets foundation objects enter the object database, which lives in the data layer above,
// through the foundation's import table. Without a database, registration does nothing.

#include <string>

#include "foundation/services/FoundationImports.h"

class TSuperXalObject;

// False when no database is there to take the name.
bool XalRegisterInQDLDatabase(TSuperXalObject* o, const std::string& fullName);

#pragma once
// Lets foundation objects enter the object database, which lives in the data layer above:
// the database fills its import slot when it is created. Without it, registration does nothing.

#include <string>

#include "foundation/services/FoundationImports.h"

class TSuperXalObject;

// False when no database is there to take the name.
bool XalRegisterInQDLDatabase(TSuperXalObject* o, const std::string& fullName);

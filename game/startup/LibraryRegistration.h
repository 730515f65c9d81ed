#pragma once
// What every library brings to the program, gathered in library order: its start-up step
// routines and its class lists. A new library adds one line to each function here.

#include <string>
#include <vector>

#include "foundation/object/XalClass.h"

class TModuleStepRegistry;

// Binds every library's step routines; the root calls it before it builds its tree.
void RegisterLibrarySteps(TModuleStepRegistry& steps);

// The registry self-test over every library of the program: the data language's lists and
// the ones above it. One line per problem; empty when sound.
std::vector<std::string> ProgramRegistrySelfTest(bool (*exemptFromLists)(TXalClassRef) = nullptr);

#pragma once
// The tournament editor's and developer tools' classes that data may name, in registration order
// (after those of the libraries below), and those it never names.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& EditorClassList();
const std::vector<TXalClassRef>& EditorInternalClassList();
// Registers EditorClassList; registering again adds nothing.
void RegisterEditorClasses();

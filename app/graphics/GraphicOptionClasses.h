#pragma once
// The graphic-settings classes that data names, in registration order, and their start-up.

#include <vector>

#include "foundation/object/XalClass.h"

const std::vector<TXalClassRef>& GraphicOptionClassList();
// Registers the data language (once) and these classes, so their files load; also makes the
// pixel formats known to the database by their data names.
void RegisterGraphicOptionClasses();
// The quit stores the settings in use: worked (clean quit) or to ask at the next start.
void InstallGraphicSettingsQuitHook();

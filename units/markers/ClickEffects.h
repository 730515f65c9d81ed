#pragma once
// The feedback shown where the player clicked an order: ten effects loaded once from their own
// namespace, each kept in a launcher that the click markers ask for.
#include <string>
#include <vector>

#include "world/cohort/CohortContext.h"

class TSuperXalObject;

// Loads `files` into `ns` inside a load transaction, then makes a launcher for each effect
// found under the namespace; a missing effect gets none and a debug message. Runs once: later
// calls do nothing until ReleaseClickEffects.
void LoadClickEffects(const std::string& ns, const std::vector<std::string>& files);
// The effect's launcher, nil when it has none.
TSuperXalObject* GetClickEffetLauncher(TClickEffect effect);
// Frees the launchers and takes the markers' hook back.
void ReleaseClickEffects();

#pragma once
// The developer keys that reach the world, the scenes, the memory checks and the network
// session: hide the interface, land or sea, the debug interface, reload the texture groups, the
// heap report and the memory check, the preloader's list, the plates' null clipper, the render
// test, the high-resolution picture, units built and terrain types set under the mouse,
// replaying the map and the host's questions.

#include <string>
#include <vector>

void FillDeveloperKeyCommandHooks();
// The selected unit's debug texts in a text box at the top left of the interface (made on first
// use); no lines take the box away.
void ShowSelectedUnitDebugTexts(const std::vector<std::string>& lines);
// Empties the hooks; a memory check left off is switched on again.
void ClearDeveloperKeyCommandHooks();

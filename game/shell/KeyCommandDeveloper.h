#pragma once
// The developer keys that reach the world, the scenes, the memory census and the network
// session: hide the interface, land or sea, the debug interface, reload the texture groups, the heap report, the terrain types
// under the mouse and their save, replaying the map and the host's questions.

void FillDeveloperKeyCommandHooks();
void ClearDeveloperKeyCommandHooks();

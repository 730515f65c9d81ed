#pragma once
// The key commands' selection answers (group keys, Enter, Delete), from the global selection
// handler; filled with the selection services and emptied with them.

void FillSelectionKeyCommandHooks();
void ClearSelectionKeyCommandHooks();

#pragma once
// The key commands' camera answers (group keys twice, K, Scroll Lock, Ctrl+F, Ctrl+Shift+J),
// from the game navigator's movers and the player's selection.

void FillCameraKeyCommandHooks();
void ClearCameraKeyCommandHooks();

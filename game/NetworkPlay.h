#pragma once
// What the game gives network play: the way back to the menus after a failed network action.

void InstallNetworkPlayImports();
void UninstallNetworkPlayImports();

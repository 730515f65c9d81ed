#pragma once
// What the units offer the libraries below through their import tables: the order blocks'
// questions about units, the objects killed with a unit, a unit's named values and its sentinel
// mode. The program installs them at start-up.

void InstallUnitsImports();
// Empties the slots this filled (those still holding the units' answers).
void UninstallUnitsImports();

#pragma once
// The game's side of saved games: what the saves ask of the match (the map being played,
// which maps are installed), the save index the in-and-out-of-game loop and the quick-load key
// look saves up in, and the digest of the units that shows a loaded save matches its save.

#include <string>
#include <vector>

void InstallSavedGameImports();
void UninstallSavedGameImports();

// One line a live unit of a unit type, sorted: identifier, type, camp, place, heading, hit points and names.
// Two digests of the same world compare equal line for line.
std::vector<std::string> DigestUnits();
// Writes the digest into the file; false (and reported) when it cannot be written.
bool WriteUnitDigest(const std::string& file);

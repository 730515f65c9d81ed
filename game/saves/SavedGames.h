#pragma once
// The game's side of saved games: what the saves ask of the match (the map being played,
// which maps are installed), the save index the in-and-out-of-game loop and the quick-load key
// look saves up in, and the digest of the units that shows a loaded save matches its save.

#include <cstdint>
#include <string>
#include <vector>

// Whether a map is installed (the saves' answer).
bool IsInstalledMapName(const std::string& map);
// The turn and seconds of the match being played, for its save (false outside a match).
bool MatchClockToSave(int32_t& turn, double& seconds);
// The save index and the quick-load key.
void InstallSavedGameHooks();
void UninstallSavedGameHooks();

// One line a live unit of a unit type, sorted: identifier, type, camp, place, heading, hit points and names.
// Two digests of the same world compare equal line for line.
std::vector<std::string> DigestUnits();
// Writes the digest into the file; false (and reported) when it cannot be written.
bool WriteUnitDigest(const std::string& file);
// Appends "turn N" and the digest's lines to the file.
bool AppendTurnDigest(const std::string& file, int32_t turn);

// In a network game: the digest lines of one owner's units (those whose identifier carries his
// player id, his own and the copies of them elsewhere), each after "owner P | index N | ", where
// N is the index of his last guaranteed message sent or run here. Every machine writes them at
// the same points of that owner's messages, so tools/netdigest can set the files side by side.
std::vector<std::string> DigestOwnerUnits(int64_t owner, uint32_t index);
// Adds them at the end of the file; false (and reported) when it cannot be written.
bool AppendOwnerDigest(const std::string& file, int64_t owner, uint32_t index);

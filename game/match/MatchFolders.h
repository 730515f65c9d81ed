#pragma once
// Names that come from outside the data tree (interface data, the command line, the player's
// choices, the save index) stay inside their folders: each is one path component that names
// a folder that exists; a map must be an installed map.

#include <string>
#include <string_view>
#include <vector>

// One non-empty path component: no separator, no drive colon, no control character, no
// mask character ("*", "?": the name goes into the loaders' masks), not "." nor "..".
bool IsSingleNameComponent(std::string_view name);

// The folder of a map in the data tree: the maps path, "Map" and the name, ending with "\".
std::string MapFolder(const std::string& mapName);
// A single component whose map folder exists.
bool IsInstalledMap(const std::string& mapName);
// The installed map a name designates: the name itself, else the name without a leading
// "Map" (the folder's name given for the map's); empty when neither is installed.
std::string InstalledMapName(const std::string& name);

// The player's choices that select the starting point and effect maps of a map.
struct TMatchChoices {
    std::string StartingPoint;  // NomStartingPointDev
    std::string Ethnie;         // NomEthnieDev
    std::string Objectif;       // NomObjectifDev
    bool NetworkHost = false;
};

// One effect-map folder to load with the name it is loaded under.
struct TEffetMapFolder {
    std::string Folder;
    std::string Name;
};

// The checked choices: a name that is not a single component naming an existing folder
// below the map's "Reseau" folders is cleared, and a line saying so added to `rejected`.
TMatchChoices CheckMatchChoices(const std::string& mapFolder, const TMatchChoices& choices,
                                std::vector<std::string>* rejected);
// The starting-point objects folder of the checked choices; empty unless both the starting
// point and the ethnie are set.
std::string StartingPointObjectsFolder(const std::string& mapFolder, const TMatchChoices& checked);
// The effect-map folders of the checked choices, in load order, each only when the names it
// uses are set.
std::vector<TEffetMapFolder> EffetMapFolders(const std::string& mapFolder, const TMatchChoices& checked);

// The map to play: the match object's MapAJouer. The in-and-out-of-game module sets it only to
// installed maps.
const std::string& MapToPlay();
void SetMapToPlay(const std::string& name);
// MapFolder of the map to play.
std::string MapToPlayFolder();

// A file of the map that is missing or unreadable: named once (developer log and stderr) with
// what the match does without it; the match goes on.
void ReportMissingMapFile(const std::string& file, const std::string& consequence);

#pragma once
// The map's resources preloaded before play (the "-ressourceMap" switch): the lists that the
// resource-list generation wrote, so that the first frames of a match load nothing.

#include <string>

// From the map folder `mapFolder` (ending with "\"): each object of "RessourceMap.qdl" has its
// list "Data\RessourceList\Ressource<name>.QDL" preloaded, then every resource and list of the
// files "RessourceList_GameWorlds\*.QDL" is. Everything loaded for it is freed again. Answers
// the number of resources preloaded.
int PreloadMapResources(const std::string& mapFolder);
